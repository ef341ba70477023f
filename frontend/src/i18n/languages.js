// The interface languages of the shell, in the order the language selects list them.

/**
 * @typedef {Object} Language
 * @property {string} code   the code stored in the settings and in local storage
 * @property {string} label  shown in the selects, the flag first
 * @property {"ltr"|"rtl"} dir
 */

/** @type {ReadonlyArray<Readonly<Language>>} */
const LANGUAGES = Object.freeze(
  [
    ["fr", "🇫🇷 Français", "ltr"],
    ["en", "🇬🇧 English", "ltr"],
    ["es", "🇪🇸 Español", "ltr"],
    ["de", "🇩🇪 Deutsch", "ltr"],
    ["it", "🇮🇹 Italiano", "ltr"],
    ["pt", "🇵🇹 Português", "ltr"],
    ["ar", "🇸🇦 العربية", "rtl"],
    ["ja", "🇯🇵 日本語", "ltr"],
    ["sv", "🇸🇪 Svenska", "ltr"],
    ["no", "🇳🇴 Norsk", "ltr"],
    ["da", "🇩🇰 Dansk", "ltr"],
    ["fi", "🇫🇮 Suomi", "ltr"],
    ["ru", "🇷🇺 Русский", "ltr"],
    ["uk", "🇺🇦 Українська", "ltr"],
    ["pl", "🇵🇱 Polski", "ltr"],
    ["cs", "🇨🇿 Čeština", "ltr"],
    ["ro", "🇷🇴 Română", "ltr"],
    ["hu", "🇭🇺 Magyar", "ltr"],
    ["tr", "🇹🇷 Türkçe", "ltr"],
    ["nl", "🇳🇱 Nederlands", "ltr"],
    ["zh", "🇨🇳 中文", "ltr"],
    ["ko", "🇰🇷 한국어", "ltr"],
    ["hi", "🇮🇳 हिन्दी", "ltr"],
    ["ln", "🇨🇩 Lingála", "ltr"],
    ["sg", "🇨🇫 Sängö", "ltr"],
    ["sw", "🇹🇿 Kiswahili", "ltr"],
    ["wo", "🇸🇳 Wolof", "ltr"],
    ["bm", "🇲🇱 Bamanankan", "ltr"],
    ["yo", "🇳🇬 Yorùbá", "ltr"],
    ["ha", "🇳🇪 Hausa", "ltr"],
    ["ht", "🇭🇹 Kreyòl ayisyen", "ltr"],
  ].map(([code, label, dir]) => Object.freeze({ code, label, dir })),
);

export { LANGUAGES };
