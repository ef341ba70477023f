// The window event that follows every change of the interface language, with {lang} as its
// detail. Kept apart so that the editor modules can listen for it without the language tables.
const LANGUAGE_EVENT = "vone-languagechange";

export { LANGUAGE_EVENT };
