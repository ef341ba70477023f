// The offline QR code generator: a link or text, a guest Wi-Fi access or a vCard, previewed as it
// is typed and exported as PNG or SVG.
import { el } from "../../services/dom.js";
import { drawQr, makeQr, qrSvg } from "../../services/qr.js";
import { button, field, input, toolCard } from "./tool-ui.js";
import { PRODUCT_URL, contentNote, qrContent } from "./qr-logic.js";

const PREVIEW_SIZE = 260;
const MODES = [["text", "🔗 Lien / Texte"], ["wifi", "📶 Wi-Fi Invité"], ["vcard", "👤 Contact vCard"]];
const SECURITIES = [["WPA", "WPA / WPA2 / WPA3"], ["WEP", "WEP"], ["nopass", "Ouvert (sans mot de passe)"]];
const SIZES = [["256", "256 px"], ["512", "512 px (HD)"], ["1024", "1024 px (Impression)"]];

/** @param {string} id @param {string[][]} options @param {string} chosen */
function select(id, options, chosen) {
  const node = /** @type {HTMLSelectElement} */ (el("select", { class: "vone-select", id },
    ...options.map(([value, label]) => el("option", { value }, label))));
  node.value = chosen;
  return node;
}

class QrTool {
  #ctx;
  #built = false;

  /** @param {import("../../shell/shell.js").ViewContext} ctx */
  constructor(ctx) {
    this.#ctx = ctx;
  }

  /** Built once: the fields keep their values between visits. @param {HTMLElement} pane */
  draw(pane) {
    if (this.#built) return;
    this.#built = true;
    const { backend, showToast, downloadBlob } = this.#ctx;
    let mode = "text";
    const text = input({ id: "tbQrText" });
    text.value = PRODUCT_URL;
    const ssid = input({ id: "tbQrSsid", placeholder: "Ex : Maison_Invités" });
    const wifiPassword = input({ id: "tbQrWifiPassword", placeholder: "Ex : Bienvenue2026" });
    const security = select("tbQrSecurity", SECURITIES, "WPA");
    const name = input({ id: "tbQrName", placeholder: "Ex : Jeanne Dupont" });
    const phone = input({ id: "tbQrPhone", placeholder: "Ex : 06 12 34 56 78" });
    const email = input({ id: "tbQrEmail", placeholder: "Ex : jeanne.dupont@example.org" });
    const colour = input({ id: "tbQrColour", type: "color" });
    colour.value = "#1c1917";
    const background = input({ id: "tbQrBackground", type: "color" });
    background.value = "#ffffff";
    const size = select("tbQrSize", SIZES, "512");
    const groups = {
      text: el("div", { class: "tb-qr-fields", "data-mode": "text" }, field("URL ou texte à encoder", text)),
      wifi: el("div", { class: "tb-qr-fields", "data-mode": "wifi" },
        field("Nom du réseau Wi-Fi (SSID)", ssid), field("Mot de passe Wi-Fi", wifiPassword), field("Sécurité", security)),
      vcard: el("div", { class: "tb-qr-fields", "data-mode": "vcard" },
        field("Nom complet", name), field("Téléphone", phone), field("E-mail", email)),
    };
    const content = () => qrContent(mode, {
      text: text.value, ssid: ssid.value, password: wifiPassword.value, security: security.value,
      name: name.value, phone: phone.value, email: email.value,
    });
    const code = () => {
      const value = content();
      return makeQr(value || PRODUCT_URL);
    };
    const canvas = /** @type {HTMLCanvasElement} */ (el("canvas", { id: "tbQrCanvas", class: "tb-qr-canvas" }));
    const frame = el("div", { class: "tb-qr-frame" }, canvas);
    const note = el("p", { class: "tb-muted tb-qr-note", id: "tbQrNote" });
    const preview = () => {
      drawQr(canvas, code(), PREVIEW_SIZE, colour.value, background.value);
      frame.style.background = background.value;
      note.textContent = contentNote(content());
    };
    const modeButtons = MODES.map(([id, label]) => {
      const node = button(label, { class: "vone-btn tb-qr-mode", "data-mode": id }, () => {
        mode = id;
        showMode();
        preview();
      });
      return node;
    });
    const showMode = () => {
      for (const [id, group] of Object.entries(groups)) group.hidden = id !== mode;
      for (const node of modeButtons) node.classList.toggle("vone-btn-primary", node.dataset.mode === mode);
    };
    for (const control of [text, ssid, wifiPassword, name, phone, email, colour, background]) control.addEventListener("input", preview);
    for (const control of [security, size, colour, background]) control.addEventListener("change", preview);

    const exportPng = button("⬇ Exporter PNG HD", { id: "tbQrPng", class: "vone-btn vone-btn-primary" }, async () => {
      const qr = code();
      if (!qr) {
        showToast("Moteur QR indisponible.");
        return;
      }
      const pixels = Number(size.value);
      const big = /** @type {HTMLCanvasElement} */ (document.createElement("canvas"));
      drawQr(big, qr, pixels, colour.value, background.value);
      const blob = await new Promise((resolve) => big.toBlob(resolve, "image/png"));
      if (blob) await downloadBlob(blob, `qrcode-velmarix-${pixels}px.png`);
    });
    const exportSvg = button("⬇ Exporter SVG", { id: "tbQrSvg" }, async () => {
      const qr = code();
      if (!qr) {
        showToast("Moteur QR indisponible.");
        return;
      }
      const svg = qrSvg(qr, Number(size.value), colour.value, background.value);
      await downloadBlob(new Blob([svg], { type: "image/svg+xml;charset=utf-8" }), "qrcode-velmarix.svg");
    });
    const copy = button("📋 Copier le contenu", { id: "tbQrCopy" }, async () => {
      const value = content();
      try {
        await backend.copyText(value);
      } catch {
        await navigator.clipboard?.writeText(value).catch(() => {});
      }
      showToast("Contenu du QR code copié !");
    });
    showMode();
    preview();
    pane.replaceChildren(toolCard("📱 Générateur de QR Code Libre (Sans expiration)",
      "Créez des QR codes permanents 100 % hors-ligne pour un site web, un texte libre, un accès Wi-Fi invité ou une carte de visite vCard.",
      el("div", { class: "tb-qr" },
        el("div", { class: "tb-qr-form" },
          el("div", { class: "tb-actions" }, ...modeButtons),
          groups.text, groups.wifi, groups.vcard,
          el("div", { class: "tb-grid" }, field("Couleur", colour), field("Fond", background), field("Taille", size)),
          el("div", { class: "tb-actions" }, exportPng, exportSvg, copy)),
        el("div", { class: "tb-qr-preview" }, frame, note))));
  }
}

export { QrTool };
