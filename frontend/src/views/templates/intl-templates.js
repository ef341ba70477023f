// The international documents of the library and the countries of its filter.
import { EUROPE_WEST } from "./intl/europe-west.js";
import { EUROPE_WORLD } from "./intl/europe-world.js";
import { NORTH_AMERICA } from "./intl/north-america.js";
import { WORLD } from "./intl/world.js";

/** The country filter, in its order. */
const TEMPLATE_COUNTRIES = Object.freeze([
  { code: "US", label: "🇺🇸 États-Unis (USA)" },
  { code: "CA", label: "🇨🇦 Canada" },
  { code: "UK", label: "🇬🇧 Angleterre / Royaume-Uni" },
  { code: "ES", label: "🇪🇸 Espagne (España)" },
  { code: "DE", label: "🇩🇪 Allemagne (Deutschland)" },
  { code: "BE", label: "🇧🇪 Belgique" },
  { code: "CH", label: "🇨🇭 Suisse" },
  { code: "IT", label: "🇮🇹 Italie (Italia)" },
  { code: "PT", label: "🇵🇹 Portugal" },
  { code: "NL", label: "🇳🇱 Pays-Bas (Nederland)" },
  { code: "AT", label: "🇦🇹 Autriche (Österreich)" },
  { code: "IE", label: "🇮🇪 Irlande (Ireland)" },
  { code: "PL", label: "🇵🇱 Pologne (Polska)" },
  { code: "SE", label: "🇸🇪 Suède (Sverige)" },
  { code: "RO", label: "🇷🇴 Roumanie (România)" },
  { code: "CZ", label: "🇨🇿 Tchéquie (Česko)" },
  { code: "EU", label: "🇪🇺 Union Européenne" },
  { code: "AU", label: "🇦🇺 Australie (Australia)" },
  { code: "BR", label: "🇧🇷 Brésil (Brasil)" },
  { code: "MX", label: "🇲🇽 Mexique (México)" },
  { code: "AR", label: "🇦🇷 Argentine (Argentina)" },
  { code: "CO", label: "🇨🇴 Colombie (Colombia)" },
  { code: "MA", label: "🇲🇦 Maroc" },
  { code: "TN", label: "🇹🇳 Tunisie" },
  { code: "DZ", label: "🇩🇿 Algérie" },
  { code: "OHADA", label: "🌍 Afrique OHADA (CIV, SN, CM…)" },
  { code: "HT", label: "🇭🇹 Haïti" },
  { code: "TR", label: "🇹🇷 Turquie (Türkiye)" },
  { code: "AE", label: "🇦🇪 Émirats Arabes Unis (UAE)" },
  { code: "JP", label: "🇯🇵 Japon (日本)" },
  { code: "KR", label: "🇰🇷 Corée du Sud (대한민국)" },
  { code: "IN", label: "🇮🇳 Inde (India)" },
  { code: "SG", label: "🇸🇬 Singapour (Singapore)" },
]);

/** The international documents, in list order. */
const INTL_TEMPLATES = [...NORTH_AMERICA, ...EUROPE_WEST, ...EUROPE_WORLD, ...WORLD];

export { INTL_TEMPLATES, TEMPLATE_COUNTRIES };
