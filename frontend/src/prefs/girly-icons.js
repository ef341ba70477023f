// The rail and home-tile drawings of the Ultra Girly theme, one per app: each app's own object
// with a heart, a bow or a sparkle. Static markup of this file only; the colours come from the
// classes in prefs.css (gi-a soft pink, gi-b pale pink, gi-c white, gi-h the accent).

/** A small filled heart centred on (x, y). */
function heart(x, y, scale = 1) {
  return `<path class="gi-h" transform="translate(${x} ${y}) scale(${scale})" d="M0 3.4C-1.2 2.5-4 .8-4-1.3A2 2 0 0 1 0-1.9 2 2 0 0 1 4-1.3C4 .8 1.2 2.5 0 3.4z"/>`;
}

/** A four-pointed sparkle centred on (x, y). */
function sparkle(x, y, scale = 1) {
  return `<path class="gi-h" transform="translate(${x} ${y}) scale(${scale})" d="M0-3 .7-.7 3 0 .7.7 0 3-.7.7-3 0-.7-.7z"/>`;
}

/** A bow centred on (x, y). */
function bow(x, y, scale = 1) {
  return `<g transform="translate(${x} ${y}) scale(${scale})"><path class="gi-a" d="M0 0-3.6-2.4v4.8zM0 0l3.6-2.4v4.8z"/><circle class="gi-h" r="1.1"/></g>`;
}

function svg(body) {
  return `<svg class="vone-girly-icon" viewBox="0 0 24 24" aria-hidden="true">${body}</svg>`;
}

/** @type {Readonly<Record<string, string>>} app id → SVG markup */
const GIRLY_ICONS = Object.freeze({
  home: svg(`<path class="gi-b" d="M3.5 11 12 4l8.5 7v9.5h-17z"/>${heart(12, 14.6, 0.95)}`),
  mail: svg(`<rect class="gi-b" x="3" y="5.5" width="18" height="13" rx="2.5"/><path d="m3.5 7.5 8.5 6 8.5-6"/>${heart(12, 15.6, 0.7)}`),
  calendar: svg(`<rect class="gi-b" x="3.5" y="5" width="17" height="15.5" rx="2.5"/><path class="gi-a" d="M3.5 7.5a2.5 2.5 0 0 1 2.5-2.5h12a2.5 2.5 0 0 1 2.5 2.5V10h-17z"/><path d="M8 3v4M16 3v4"/>${heart(12, 14.6, 0.85)}`),
  contacts: svg(`<circle class="gi-b" cx="12" cy="9.5" r="3.8"/><path class="gi-b" d="M5 20.5c.6-3.8 3.5-6 7-6s6.4 2.2 7 6z"/>${bow(12, 5.2, 0.75)}`),
  notes: svg(`<rect class="gi-b" x="5" y="3.5" width="14" height="17" rx="2.5"/><path d="M8.5 8.5h7M8.5 11.5h5"/>${heart(12, 15.8, 0.75)}`),
  docs: svg(`<path class="gi-b" d="M14 3H7a2 2 0 0 0-2 2v14a2 2 0 0 0 2 2h10a2 2 0 0 0 2-2V8z"/><path d="M14 3v5h5M8.5 12h7"/>${heart(12, 16.2, 0.7)}`),
  sheets: svg(`<rect class="gi-b" x="3.5" y="3.5" width="17" height="17" rx="2.5"/><path d="M3.5 9.5h17M3.5 15h17M9.5 3.5v17"/>${heart(15, 12.3, 0.6)}`),
  slides: svg(`<rect class="gi-b" x="2.5" y="4" width="19" height="12.5" rx="2"/><path d="M12 16.5v4M8.5 20.5h7"/>${heart(12, 10, 0.85)}`),
  pdf: svg(`<path class="gi-b" d="M14 3H7a2 2 0 0 0-2 2v14a2 2 0 0 0 2 2h10a2 2 0 0 0 2-2V8z"/><path d="M14 3v5h5"/>${bow(12, 14, 0.9)}`),
  photos: svg(`<path class="gi-b" d="M4 8a2 2 0 0 1 2-2h2l1.5-2h5L16 6h2a2 2 0 0 1 2 2v10a2 2 0 0 1-2 2H6a2 2 0 0 1-2-2z"/><circle class="gi-c" cx="12" cy="13" r="4.2"/>${heart(12, 13.2, 0.6)}`),
  media: svg(`<rect class="gi-b" x="3" y="5" width="18" height="14" rx="3"/><path class="gi-a" d="m10 9 5 3-5 3z"/>${sparkle(18.2, 7.8, 0.7)}`),
  videoeditor: svg(`<rect class="gi-b" x="3.5" y="9" width="17" height="11.5" rx="2"/><path class="gi-a" d="m3.5 9 16-4.5.6 2.2-16 4.5z"/>${heart(12, 14.6, 0.8)}`),
  music: svg(`<path d="M9 17.5V6l10.5-2.5v11.5"/><circle class="gi-a" cx="6.6" cy="17.5" r="2.6"/><circle class="gi-a" cx="17" cy="15" r="2.6"/>${heart(14.2, 8.8, 0.55)}`),
  cloud: svg(`<path class="gi-b" d="M7 18.5a4.5 4.5 0 0 1-.4-9A6 6 0 0 1 18 9.9a4.3 4.3 0 0 1-.5 8.6z"/>${heart(12, 13.6, 0.75)}`),
  tvserver: svg(`<rect class="gi-b" x="3" y="7.5" width="18" height="12.5" rx="2.5"/><path d="m8.5 3 3.5 4.5L15.5 3"/>${heart(12, 13.4, 0.8)}`),
  drop: svg(`<rect class="gi-b" x="7" y="2.5" width="10" height="19" rx="2.5"/><path d="M11 18.5h2"/>${heart(12, 10.5, 0.7)}`),
  toolbox: svg(`<path class="gi-a" d="m4 20 10-10 1.5 1.5-10 10z"/>${sparkle(17, 7, 1.3)}${sparkle(8.5, 5.5, 0.6)}${sparkle(19.5, 15, 0.55)}`),
  settings: svg(`<path class="gi-b" d="m4 17 1.5-9 4 4L12 5l2.5 7 4-4L20 17z"/><path class="gi-a" d="M4 17h16v2.5H4z"/>${heart(12, 13.5, 0.55)}`),
});

export { GIRLY_ICONS };
