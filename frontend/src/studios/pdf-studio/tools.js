// The tools that create and change items: the tools bar and its modes, placing items with the
// pointer, drafts, moving and resizing, double-click editing, the style controls kept in agreement
// with the toolbar, and the item actions.

import { HIGHLIGHT_COLORS, PAGE_PX, STAMPS, getItemBounds, hitTest, pushUndo, uid } from "./core.js";
import {
  centredPosition, clampStyleSize, dragDraft, imageHeight, keepDraft, moveFields, normalizeLinkUrl, resizeFields,
  runContains, signatureSize, tablePosition,
} from "./tools-core.js";

export const TOOLS = Object.freeze([
  ["select", "✥ Sélection", "Cliquez un élément pour le déplacer ou tirez son coin vert pour le redimensionner. Double-clic sur un texte pour éditer."],
  ["edit-text", "✏ Modifier texte", "Cliquez directement sur n’importe quel mot existant du PDF pour le remplacer sur place."],
  ["text", "T Texte", "Cliquez n’importe où sur la page pour écrire un nouveau bloc de texte."],
  ["#psQuickTextBoxBtn", "+ Zone texte"],
  ["table", "▦ Tableau", "Cliquez sur la page pour insérer un tableau éditable (double-clic pour modifier les cellules)."],
  ["#psInsertChartBtn", "📊 Graphique"],
  ["sig", "✍ Signature", "Validez votre signature ci-dessus, puis cliquez sur la page PDF pour la poser."],
  ["#psParapheAllBtn", "✒️ Paraphe"],
  ["#psInsertDateBtn", "📅 Date"],
  ["image", "🖼 Image", "Importez une image/logo puis cliquez sur la page pour la placer."],
  ["stamp", "🏷 Tampon", "Choisissez un tampon à droite (et un nom optionnel) puis cliquez sur la page."],
  ["check", "✓ Coche", "Cliquez sur une case à cocher du PDF pour poser une coche ✓."],
  ["whiteout", "▭ Correcteur", "Glissez un rectangle blanc pour effacer du texte existant."],
  ["blackout", "■ Biffer", "Glissez un rectangle noir pour caviarder définitivement une information."],
  ["highlight", "🖍 Surligner", "Glissez sur une ligne pour la surligner."],
  ["shape", "▢ Forme", "Choisissez le type de forme à droite puis glissez sur la page."],
  ["draw", "✎ Stylo", "Dessinez librement au stylo sur la page."],
  ["note", "📝 Note", "Cliquez sur la page pour coller un post-it annoté."],
  ["link", "🔗 Lien", "Glissez une zone sur la page puis entrez une URL pour créer un vrai lien cliquable dans le PDF."],
  ["measure", "📏 Mesure", "Glissez entre deux points pour mesurer en mm/cm/m (réglez l’échelle 1:1 à 1:100 à droite)."],
  ["form-text", "⌨ Champ Form.", "Glissez un rectangle pour créer un vrai champ texte AcroForm remplissable."],
  ["form-check", "☑ Case Form.", "Cliquez sur la page pour créer une vraie case à cocher interactive AcroForm."],
].map(([key, label, hint]) => Object.freeze({ key, label, hint })));

const DRAG_TOOLS = new Set(["whiteout", "blackout", "highlight", "shape", "draw", "link", "measure", "form-text"]);

export const toolsBarHtml = () => `${TOOLS.map((t) => (t.key.startsWith("#")
  ? `<button type="button" id="${t.key.slice(1)}">${t.label}</button>`
  : `<button type="button" data-mode="${t.key}">${t.label}</button>`)).join("")}<span id="psToolHint" class="ps-hint"></span>`;

const today = () => new Date().toLocaleDateString("fr-FR");
const nowTime = () => new Date().toLocaleTimeString("fr-FR", { hour: "2-digit", minute: "2-digit" });

/**
 * @param {HTMLElement} root
 * @param {any} api  the studio's interface
 * @param {any} editors  the inline, table and chart editors and the signature drawer
 */
export function createTools(root, api, editors) {
  const { state } = api;
  const $ = (/** @type {string} */ sel) => /** @type {any} */ (root.querySelector(sel));
  const $$ = (/** @type {string} */ sel) => /** @type {any[]} */ ([...root.querySelectorAll(sel)]);
  const overlay = /** @type {HTMLCanvasElement} */ ($("#psOverlayCanvas"));
  const toast = api.toast;
  const page = () => state.pages[state.activePageIdx];
  const selected = () => page()?.items.find((it) => it.id === state.selectedId) ?? null;
  const style = () => state.styleState;
  /** @type {any} */ let drag = null;

  function setMode(mode) {
    state.mode = mode;
    const tool = TOOLS.find((t) => t.key === mode);
    $$("#psToolsBar [data-mode]").forEach((b) => b.classList.toggle("active", b.dataset.mode === mode));
    $("#psToolHint").textContent = tool?.hint ?? "";
    if (mode === "sig") editors.openSignatureDrawer(); else editors.closeSignatureDrawer();
    $("#psShapeOpts").hidden = mode !== "shape";
    $("#psHighlightOpts").hidden = mode !== "highlight";
    $("#psStampOpts").hidden = mode !== "stamp";
    overlay.style.cursor = mode === "select" ? "default" : mode === "text" || mode === "edit-text" ? "text" : "crosshair";
    if (mode === "image") $("#psInsertImgInput").click();
  }

  /** Adds an item after the page's undo snapshot, and selects it. */
  function addItem(item, targetPage = page()) {
    pushUndo(targetPage);
    targetPage.items.push(item);
    state.selectedId = item.id;
    api.redrawOverlay();
    syncSelection();
  }

  const pointOf = (event) => {
    const rect = overlay.getBoundingClientRect();
    const clamp01 = (v) => Math.min(1, Math.max(0, v));
    return { x: clamp01((event.clientX - rect.left) / rect.width), y: clamp01((event.clientY - rect.top) / rect.height) };
  };

  function textItem(fields) {
    const s = style();
    return {
      id: uid(), type: "text", color: s.color, fontFamily: s.fontFamily, bold: s.bold, italic: s.italic,
      underline: s.underline, align: s.align, rotDeg: 0, textBg: s.textBg, opacity: s.opacity, sizeNorm: s.size / PAGE_PX, ...fields,
    };
  }

  function openTextAt(point) {
    editors.openInlineTextEditor(point, "", (text) => {
      addItem(textItem({ x: point.x, y: point.y, text }));
      setMode("select");
    }, (style().size / PAGE_PX) * overlay.width);
  }

  function editTextAt(point) {
    const run = state.currentPageTextBoxes.find((box) => runContains(box, point));
    if (!run) {
      toast("Cliquez directement sur un mot du PDF pour le modifier.");
      return;
    }
    const target = page();
    editors.openInlineTextEditor({ x: run.x, y: run.y }, run.str, (text) => {
      pushUndo(target);
      target.items.push({ id: uid(), type: "whiteout", x: run.x - 0.003, y: run.y - 0.002, w: run.w + 0.008, h: run.h + 0.004, opacity: 1 });
      const s = style();
      const item = {
        id: uid(), type: "text", x: run.x, y: run.y, text, sizeNorm: run.fontSizeNorm, color: s.color, fontFamily: s.fontFamily,
        bold: s.bold, italic: s.italic, underline: s.underline, align: s.align, rotDeg: 0, textBg: false, opacity: 1,
      };
      target.items.push(item);
      state.selectedId = item.id;
      api.redrawOverlay();
      toast("Texte remplacé ! Passez en mode Sélection pour l’ajuster si besoin.");
    }, run.fontSizeNorm * overlay.width);
  }

  function placeTable(point) {
    const s = style();
    const item = {
      id: uid(), type: "table", ...tablePosition(point), w: 0.72, h: 0.22, sizeNorm: 0.017, opacity: s.opacity, fontFamily: s.fontFamily,
      headerBg: s.color === "#111827" ? "#1d4ed8" : s.color,
      rows: [["Désignation", "Quantité", "Montant"], ["Élément 1", "1", "100 €"], ["Élément 2", "2", "200 €"], ["Total", "3", "300 €"]],
    };
    addItem(item);
    setMode("select");
    editors.openTableEditorModal(item);
  }

  function placeSignature(point) {
    const sig = editors.currentSignature();
    if (!sig) {
      editors.openSignatureDrawer();
      toast("Créez d’abord votre signature dans le panneau ci-dessus.");
      return;
    }
    const { w, h } = signatureSize(style().size, overlay.width, overlay.height, sig.ratio);
    addItem({ id: uid(), type: "sig", img: sig.src, x: point.x - w / 2, y: point.y - h / 2, w, h, opacity: style().opacity });
    setMode("select");
  }

  function placeImage(src, ratio) {
    const target = page();
    if (!target) return;
    addItem({ id: uid(), type: "image", img: src, x: 0.32, y: 0.25, w: 0.36, h: imageHeight(overlay.width, overlay.height, ratio), opacity: 1 });
    setMode("select");
    toast("Image insérée ! Glissez-la ou tirez le coin vert pour la redimensionner.");
  }

  function placeStamp(point) {
    const s = style();
    addItem({
      id: uid(), type: "stamp", x: point.x - 0.14, y: point.y - 0.045, w: 0.28, h: 0.09, label: s.stampLabel, color: s.stampColor,
      author: String($("#psStampAuthor").value).trim(), date: `${today()} ${nowTime()}`, opacity: 0.88,
    });
    setMode("select");
  }

  function placeNote(point) {
    const target = page();
    editors.openInlineTextEditor(point, "", (text) => {
      addItem({ id: uid(), type: "note", x: point.x, y: point.y, w: 0.22, h: 0.11, text, opacity: 0.96 }, target);
    }, 14);
  }

  function placeFormCheck(point) {
    const proposal = `case_${page().items.length + 1}`;
    const answer = window.prompt("Nom de la case à cocher AcroForm :", proposal);
    if (answer === null) return;
    const w = 0.028;
    const h = 0.028 * (overlay.width / overlay.height);
    addItem({ id: uid(), type: "form-check", x: point.x - w / 2, y: point.y - h / 2, w, h, fieldName: answer.trim() || proposal, opacity: 1 });
    toast("Case à cocher AcroForm interactive ajoutée !");
  }

  function draftFor(mode, point) {
    const s = style();
    const base = { id: uid(), x: point.x, y: point.y, w: 0, h: 0 };
    const n = page().items.length + 1;
    switch (mode) {
      case "draw": return { id: base.id, type: "draw", x: point.x, y: point.y, points: [{ ...point }], widthNorm: Math.max(1.5, s.size / 6) / PAGE_PX, color: s.color, opacity: s.opacity };
      case "shape": return { ...base, type: "shape", shapeKind: s.shapeKind, fill: s.shapeFill, color: s.color, strokeNorm: Math.max(1.5, s.size / 6) / PAGE_PX, opacity: s.opacity };
      case "measure": return { ...base, type: "measure", color: "#2563eb", scale: Number($("#psMeasureScale").value) || 1, opacity: 1 };
      case "link": return { ...base, type: "link", url: "https://", opacity: 1 };
      case "form-text": return { ...base, type: "form-text", fieldName: `champ_${n}`, opacity: 1 };
      case "highlight": return { ...base, type: "highlight", hlColor: s.highlightColor, opacity: 1 };
      default: return { ...base, type: mode, hlColor: s.highlightColor, opacity: s.opacity };
    }
  }

  function finishDraft(item) {
    if (!keepDraft(item)) return;
    if (item.type === "link") {
      const url = normalizeLinkUrl(window.prompt("Adresse URL du lien hypertexte cliquable :", api.linkDefault));
      if (!url) return;
      item.url = url;
    } else if (item.type === "form-text") {
      const answer = window.prompt("Nom du champ texte AcroForm :", item.fieldName);
      if (answer === null) return;
      item.fieldName = answer.trim() || item.fieldName;
    }
    addItem(item);
    if (item.type === "link") toast("Lien hypertexte cliquable ajouté au PDF !");
    if (item.type === "form-text") toast("Champ texte AcroForm interactif créé !");
  }

  function onPointerDown(event) {
    const target = page();
    if (!target || event.button > 0) return;
    event.stopPropagation();
    const point = pointOf(event);
    const mode = state.mode;
    if (mode === "select") {
      const hit = hitTest(target, point, state.selectedId, overlay.width, overlay.height, overlay.getContext("2d"));
      state.selectedId = hit?.item.id ?? null;
      if (hit) {
        pushUndo(target);
        drag = { kind: hit.resize ? "resize" : "move", start: point, item: hit.item, orig: structuredClone(hit.item) };
        capture(event);
      }
      api.redrawOverlay();
      syncSelection();
      return;
    }
    if (DRAG_TOOLS.has(mode)) {
      drag = { kind: "draft", start: point, item: draftFor(mode, point) };
      capture(event);
      api.redrawOverlay(drag.item);
      return;
    }
    const actions = {
      "edit-text": () => editTextAt(point), text: () => openTextAt(point), table: () => placeTable(point),
      sig: () => placeSignature(point), image: () => $("#psInsertImgInput").click(), stamp: () => placeStamp(point),
      note: () => placeNote(point), "form-check": () => placeFormCheck(point),
      check: () => addItem({ id: uid(), type: "check", x: point.x, y: point.y, sizeNorm: (style().size + 6) / PAGE_PX, color: style().color, opacity: style().opacity }),
    };
    actions[mode]?.();
  }

  function capture(event) {
    try { overlay.setPointerCapture(event.pointerId); } catch { /* a synthetic pointer cannot be captured */ }
  }

  function onPointerMove(event) {
    if (!drag) return;
    const point = pointOf(event);
    const dx = point.x - drag.start.x;
    const dy = point.y - drag.start.y;
    if (drag.kind === "draft") {
      Object.assign(drag.item, dragDraft(drag.item, drag.start, point));
      api.redrawOverlay(drag.item);
      return;
    }
    Object.assign(drag.item, drag.kind === "move" ? moveFields(drag.orig, dx, dy) : resizeFields(drag.orig, dx, dy));
    api.redrawOverlay(null, true);
  }

  function onPointerUp() {
    const current = drag;
    drag = null;
    if (!current) return;
    if (current.kind === "draft") {
      api.redrawOverlay();
      finishDraft(current.item);
    } else api.redrawOverlay();
  }

  function onDoubleClick(event) {
    const target = page();
    if (!target) return;
    const point = pointOf(event);
    const hit = hitTest(target, point, null, overlay.width, overlay.height, overlay.getContext("2d"));
    if (!hit) return;
    const item = hit.item;
    if (item.type === "text" || item.type === "note") {
      editors.openInlineTextEditor({ x: item.x, y: item.y }, item.text ?? "", (text) => {
        pushUndo(target);
        item.text = text;
        api.redrawOverlay();
      }, (item.sizeNorm || 0.022) * overlay.width);
    } else if (item.type === "link") {
      const url = normalizeLinkUrl(window.prompt("Modifier l’URL du lien hypertexte :", item.url || "https://"));
      if (url) { pushUndo(target); item.url = url; api.redrawOverlay(); }
    } else if (item.type === "form-text" || item.type === "form-check") {
      const answer = window.prompt("Renommer ce champ AcroForm :", item.fieldName || "champ");
      if (answer !== null && answer.trim()) { pushUndo(target); item.fieldName = answer.trim(); api.redrawOverlay(); }
    } else if (item.type === "table") editors.openTableEditorModal(item);
    else if (item.type === "chart") editors.openChartEditorModal(item);
  }

  // ---- style controls -------------------------------------------------------------------------

  /** Applies a style change to styleState and the selected item, without an undo snapshot. */
  function applyStyle(key, value) {
    const s = style();
    s[key] = value;
    const item = selected();
    if (item) {
      if (key === "color") {
        item.color = value;
        if (item.type === "table") item.headerBg = value;
      } else if (key === "opacity") item.opacity = value;
      else if (item.type === "text" && ["fontFamily", "bold", "italic", "underline", "align", "textBg"].includes(key)) item[key] = value;
      else if (item.type === "text" && key === "size") item.sizeNorm = value / PAGE_PX;
      else if (item.type === "table" && key === "fontFamily") item.fontFamily = value;
      api.redrawOverlay();
    }
    syncStyleControls();
  }

  function syncStyleControls() {
    const s = style();
    $("#psTopFont").value = s.fontFamily;
    $("#psFontFamily").value = s.fontFamily;
    $("#psTopSizeVal").textContent = String(s.size);
    $("#psSize").value = String(s.size);
    $("#psSizeVal").textContent = String(s.size);
    $("#psTopColor").value = s.color;
    $("#psCustomColor").value = s.color;
    $("#psOpacity").value = String(Math.round(s.opacity * 100));
    $("#psOpacityVal").textContent = `${Math.round(s.opacity * 100)}%`;
    for (const [key, ids] of Object.entries({ bold: ["#psTopBoldBtn", "#psBoldBtn"], italic: ["#psTopItalicBtn", "#psItalicBtn"], underline: ["#psTopUnderlineBtn", "#psUnderlineBtn"], textBg: ["#psTopTextBgBtn", "#psTextBgBtn"] })) {
      ids.forEach((id) => $(id).classList.toggle("active", Boolean(s[key])));
    }
    $$("[data-talign], [data-align]").forEach((b) => b.classList.toggle("active", (b.dataset.talign || b.dataset.align) === s.align));
    $$("#psColorSwatches [data-color]").forEach((b) => b.classList.toggle("active", b.dataset.color === s.color));
  }

  function syncSelection() {
    const item = selected();
    $("#psSelectedActions").hidden = !item;
    $("#psEditTableBtn").hidden = item?.type !== "table";
    if (item) {
      $("#psItemRot").value = String(item.rotDeg ?? 0);
      $("#psItemRotVal").textContent = `${item.rotDeg ?? 0}°`;
    }
  }

  /** Runs an item action on the selected item after an undo snapshot. */
  function itemAction(action) {
    const item = selected();
    const target = page();
    if (!item || !target) return;
    const b = getItemBounds(item, overlay.width, overlay.height, overlay.getContext("2d"));
    if (action === "front") {
      if (target.items[target.items.length - 1] === item) return;
      pushUndo(target);
      target.items = [...target.items.filter((it) => it !== item), item];
    } else if (action === "back") {
      pushUndo(target);
      target.items = [item, ...target.items.filter((it) => it !== item)];
    } else if (action === "center-h" || action === "center-v") {
      if (item.type === "draw") return;
      pushUndo(target);
      if (action === "center-h") item.x = centredPosition(b.w, overlay.width);
      else item.y = centredPosition(b.h, overlay.height);
    } else if (action === "dup") {
      pushUndo(target);
      const copy = { ...structuredClone(item), id: uid(), ...moveFields(item, 0.025, 0.025) };
      target.items.push(copy);
      state.selectedId = copy.id;
    } else if (action === "del") {
      pushUndo(target);
      target.items = target.items.filter((it) => it !== item);
      state.selectedId = null;
    }
    api.redrawOverlay();
    syncSelection();
  }

  // ---- wiring ---------------------------------------------------------------------------------

  $("#psToolsBar").addEventListener("click", (event) => {
    const button = /** @type {HTMLElement} */ (event.target)?.closest?.("[data-mode]");
    if (button) setMode(button.dataset.mode);
  });
  $("#psQuickTextBoxBtn").addEventListener("click", () => openTextAt({ x: 0.12, y: 0.15 }));
  $("#psInsertChartBtn").addEventListener("click", () => editors.openChartEditorModal(null));
  $("#psParapheAllBtn").addEventListener("click", () => api.parapheAllPages());
  $("#psInsertDateBtn").addEventListener("click", () => api.insertTodayDate());
  $("#psInsertImgInput").addEventListener("change", async () => {
    const input = $("#psInsertImgInput");
    const file = input.files?.[0];
    input.value = "";
    if (!file) return;
    try {
      const src = await editors.readDataUrl(file);
      const img = await editors.decodeImage(src);
      placeImage(src, img.naturalWidth / img.naturalHeight);
    } catch {
      // An image that cannot be decoded is refused without a message.
    }
  });

  $("#psCanvasWrap").addEventListener("pointerdown", (event) => { if (event.target === overlay) onPointerDown(event); }, true);
  overlay.addEventListener("pointermove", onPointerMove);
  overlay.addEventListener("pointerup", onPointerUp);
  overlay.addEventListener("pointercancel", onPointerUp);
  overlay.addEventListener("dblclick", onDoubleClick);

  $$("#psColorSwatches [data-color]").forEach((b) => b.addEventListener("click", () => applyStyle("color", b.dataset.color)));
  $("#psCustomColor").addEventListener("input", () => applyStyle("color", $("#psCustomColor").value));
  $("#psFontFamily").addEventListener("change", () => applyStyle("fontFamily", $("#psFontFamily").value));
  for (const [id, key] of [["#psBoldBtn", "bold"], ["#psItalicBtn", "italic"], ["#psUnderlineBtn", "underline"], ["#psTextBgBtn", "textBg"]]) {
    $(id).addEventListener("click", () => applyStyle(key, !style()[key]));
  }
  $$("[data-align]").forEach((b) => b.addEventListener("click", () => applyStyle("align", b.dataset.align)));
  $("#psSize").addEventListener("input", () => applyStyle("size", clampStyleSize($("#psSize").value)));
  $("#psOpacity").addEventListener("input", () => applyStyle("opacity", Math.min(1, Math.max(0.15, Number($("#psOpacity").value) / 100))));
  $("#psItemRot").addEventListener("input", () => {
    const deg = Math.round(Number($("#psItemRot").value) || 0);
    $("#psItemRotVal").textContent = `${deg}°`;
    const item = selected();
    if (item) { item.rotDeg = deg; api.redrawOverlay(); }
  });
  $("#psMeasureScale").addEventListener("change", () => {
    const item = selected();
    if (item?.type === "measure") { item.scale = Number($("#psMeasureScale").value) || 1; api.redrawOverlay(); }
  });
  $("#psShapeKind").addEventListener("change", () => { style().shapeKind = $("#psShapeKind").value; });
  $("#psShapeFill").addEventListener("change", () => { style().shapeFill = $("#psShapeFill").checked; });
  $$("#psHighlightOpts [data-hl]").forEach((b) => b.addEventListener("click", () => {
    style().highlightColor = HIGHLIGHT_COLORS[Number(b.dataset.hl)].fill;
    $$("#psHighlightOpts [data-hl]").forEach((o) => o.classList.toggle("active", o === b));
  }));
  $$("#psStampGrid [data-stamp]").forEach((b) => b.addEventListener("click", () => {
    const stamp = STAMPS[Number(b.dataset.stamp)];
    style().stampLabel = stamp.label;
    style().stampColor = stamp.color;
    $$("#psStampGrid [data-stamp]").forEach((o) => o.classList.toggle("active", o === b));
  }));
  for (const [id, action] of [["#psBringFrontBtn", "front"], ["#psSendBackBtn", "back"], ["#psCenterHBtn", "center-h"], ["#psCenterVBtn", "center-v"], ["#psDupItemBtn", "dup"], ["#psDelItemBtn", "del"]]) {
    $(id).addEventListener("click", () => itemAction(action));
  }
  $("#psEditTableBtn").addEventListener("click", () => { const item = selected(); if (item?.type === "table") editors.openTableEditorModal(item); });

  syncStyleControls();
  setMode("select");
  return { setMode, applyStyle, syncStyleControls, syncSelection, itemAction, addItem, textItem };
}
