// The meeting point with the photo library (library, develop and batch modes). The library
// registers a factory here; until it does, those modes have no host and the view works without
// them.
//
// The factory is called once, when the photo view is built:
//   factory(element /* #lrHost */, {
//     onSendToStudio(canvas, name, path|null),   // a developed image becomes a one-layer document
//     onSendToViewer(path, name, dataUrl?),      // a picture opened in the viewer
//     onTitleChange(text),                       // the text of the top status
//     showToast, backend, openInToolbox,
//   }) → host
// and the host may offer: setTab(mode), openExternalPath(path), handleKey(event) → boolean (true
// when it used the key), sendFocusedToStudio(), sendFocusedToViewer() (both → boolean: false when
// no photo is focused).

/** @type {((element: HTMLElement, callbacks: object) => object)|null} */
let factory = null;

/** @param {(element: HTMLElement, callbacks: object) => object} make */
function registerLibraryHost(make) {
  factory = make;
}

function libraryHostFactory() {
  return factory;
}

export { libraryHostFactory, registerLibraryHost };
