// Pure rules of the toolbox frame: its tabs, in order, and the size text its tools share.
import { sizeLabel } from "../../services/format.js";

/** The twelve tabs, in the order of the tab row; each pane's id is "tbPane-" + the tab id. */
const TABS = Object.freeze([
  { id: "sysmon", label: "📊 Moniteur PC" },
  { id: "vault", label: "🔐 Mots de passe" },
  { id: "crypto", label: "🛡️ Protéger un fichier" },
  { id: "dups", label: "👯 Doublons" },
  { id: "disk", label: "💾 Radar Disque" },
  { id: "shred", label: "🔥 Broyeur Secret" },
  { id: "rename", label: "🏷️ Renommer" },
  { id: "hash", label: "🔎 Vérifier un fichier" },
  { id: "clip", label: "📋 Copier-coller" },
  { id: "qrcode", label: "📱 QR Code Libre" },
  { id: "exif", label: "🧹 Infos photo / vidéo" },
  { id: "idphoto", label: "🪪 Photo d’identité" },
]);

const FIRST_TAB = "sysmon";

// The toolbox counts up to terabytes (disks, whole folders); the rest of the suite stops at Go.
const TOOLBOX_UNITS = Object.freeze(["o", "Ko", "Mo", "Go", "To"]);

/** "0 o", "149 o", "1.5 Ko" … "2.0 To". @param {unknown} bytes */
function toolboxSize(bytes) {
  return sizeLabel(bytes, TOOLBOX_UNITS);
}

/** @param {unknown} id */
function isTabId(id) {
  return TABS.some((tab) => tab.id === id);
}

export { FIRST_TAB, TABS, isTabId, toolboxSize };
