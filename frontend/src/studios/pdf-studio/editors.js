// The editors the tools open: the floating inline text editor, the table and chart editors on a
// modal backdrop, and the signature drawer with its saved signature. Texts typed by the user or read
// from items are set as input values and text, never as markup.

import { pushUndo, uid } from "./core.js";
import {
  chartAddDatum, chartRemoveDatum, editorPosition, tableAddColumn, tableAddRow, tableHeight, tableRemoveColumn, tableRemoveRow,
} from "./tools-core.js";

export const SIG_STORAGE_KEY = "quorvane_saved_signature_v1";
const SIG_FONT = "Brush Script MT, Segoe Script, Georgia, serif";

/** Creates an element with a class, a text and attributes. */
function el(tag, props = {}, children = []) {
  const node = document.createElement(tag);
  for (const [key, value] of Object.entries(props)) {
    if (key === "text") node.textContent = value;
    else if (key === "className") node.className = value;
    else node.setAttribute(key, value);
  }
  node.append(...children);
  return node;
}

/** The smallest PNG holding the canvas's pixels of alpha above 10, grown by 10 px; null when empty. */
export function cropCanvasToDataUrl(canvas) {
  const { width, height } = canvas;
  const data = canvas.getContext("2d").getImageData(0, 0, width, height).data;
  let x0 = width;
  let y0 = height;
  let x1 = -1;
  let y1 = -1;
  for (let y = 0; y < height; y += 1) {
    for (let x = 0; x < width; x += 1) {
      if (data[(y * width + x) * 4 + 3] > 10) {
        if (x < x0) x0 = x;
        if (x > x1) x1 = x;
        if (y < y0) y0 = y;
        if (y > y1) y1 = y;
      }
    }
  }
  if (x1 < 0) return null;
  x0 = Math.max(0, x0 - 10);
  y0 = Math.max(0, y0 - 10);
  x1 = Math.min(width - 1, x1 + 10);
  y1 = Math.min(height - 1, y1 + 10);
  const out = document.createElement("canvas");
  out.width = x1 - x0 + 1;
  out.height = y1 - y0 + 1;
  out.getContext("2d").drawImage(canvas, x0, y0, out.width, out.height, 0, 0, out.width, out.height);
  return out.toDataURL("image/png");
}

export const readDataUrl = (/** @type {Blob} */ file) => new Promise((resolve, reject) => {
  const reader = new FileReader();
  reader.onload = () => resolve(String(reader.result));
  reader.onerror = () => reject(reader.error);
  reader.readAsDataURL(file);
});

export function decodeImage(src) {
  return new Promise((resolve, reject) => {
    const img = new Image();
    img.onload = () => (img.naturalWidth && img.naturalHeight ? resolve(img) : reject(new Error("image")));
    img.onerror = () => reject(new Error("image"));
    img.src = src;
  });
}

/** @param {HTMLElement} root @param {any} api */
export function createEditors(root, api) {
  const { state } = api;
  const $ = (/** @type {string} */ sel) => /** @type {any} */ (root.querySelector(sel));
  const toast = api.toast;
  /** @type {{src: string, ratio: number} | null} */ let signature = null;
  /** @type {HTMLElement | null} */ let inlineBox = null;

  // ---- inline text editor --------------------------------------------------------------------

  function closeInline() {
    inlineBox?.remove();
    inlineBox = null;
  }

  function openInlineTextEditor(pos, initial, onCommit, fontPx) {
    closeInline();
    const s = state.styleState;
    const where = editorPosition(pos.x, pos.y);
    const area = el("textarea", { className: "ps-inline-text", rows: "2", cols: "26", placeholder: "Tapez votre texte ici…" });
    area.value = initial;
    Object.assign(area.style, {
      fontSize: `${Math.max(13, fontPx)}px`, color: s.color, fontFamily: s.fontFamily, fontWeight: s.bold ? "700" : "500",
      fontStyle: s.italic ? "italic" : "normal", textDecoration: s.underline ? "underline" : "none",
    });
    const ok = el("button", { type: "button", text: "✓ Valider" });
    const cancel = el("button", { type: "button", text: "✕" });
    const box = el("div", { className: "ps-inline-editor" }, [area, el("div", { className: "ps-inline-actions" }, [ok, cancel])]);
    box.style.left = `${where.left}%`;
    box.style.top = `${where.top}%`;
    inlineBox = box;
    const opened = Date.now();
    let done = false;
    const commit = () => {
      if (done) return;
      done = true;
      const text = area.value;
      closeInline();
      if (text.trim()) onCommit(text);
    };
    const abandon = () => { done = true; closeInline(); };
    ok.addEventListener("click", commit);
    cancel.addEventListener("click", abandon);
    area.addEventListener("keydown", (event) => {
      event.stopPropagation();
      if (event.key === "Escape") abandon();
      else if (event.key === "Enter" && (event.ctrlKey || event.metaKey || !event.shiftKey)) { event.preventDefault(); commit(); }
    });
    area.addEventListener("blur", () => {
      // The pointer-down that opened the editor can take the focus away at once: it is given back.
      if (Date.now() - opened < 350) { setTimeout(() => { if (!done) area.focus(); }, 20); return; }
      setTimeout(() => { if (!done && !box.contains(document.activeElement)) commit(); }, 120);
    });
    $("#psCanvasWrap").append(box);
    area.focus();
    return box;
  }

  // ---- modal backdrops -----------------------------------------------------------------------

  function modal(title, body, actions) {
    const backdrop = el("div", { className: "ps-modal-backdrop" });
    const dialog = el("div", { className: "ps-modal", role: "dialog" }, [el("h3", { text: title }), body, el("div", { className: "ps-modal-actions" }, actions)]);
    backdrop.append(dialog);
    backdrop.addEventListener("pointerdown", (event) => { if (event.target === backdrop) backdrop.remove(); });
    dialog.addEventListener("keydown", (event) => event.stopPropagation());
    root.append(backdrop);
    return backdrop;
  }

  function openTableEditorModal(item) {
    const target = state.pages[state.activePageIdx];
    let rows = (item.rows?.length ? item.rows : [["", ""], ["", ""]]).map((r) => [...r]);
    const grid = el("div", { className: "ps-table-grid" });
    const header = el("input", { type: "color", className: "ps-table-color" });
    header.value = item.headerBg || "#1d4ed8";
    const readInputs = () => {
      grid.querySelectorAll("input").forEach((input) => { rows[Number(input.dataset.r)][Number(input.dataset.c)] = input.value; });
    };
    const draw = () => {
      grid.replaceChildren(...rows.map((row, r) => el("div", { className: "ps-table-row" }, row.map((cell, c) => {
        const input = el("input", { className: `ps-input${r === 0 ? " ps-bold" : ""}`, "data-r": String(r), "data-c": String(c) });
        input.value = cell;
        return input;
      }))));
    };
    const step = (fn) => () => { readInputs(); rows = fn(rows); draw(); };
    const tools = el("div", { className: "ps-modal-tools" }, [
      el("label", { text: "Couleur d’en-tête " }, [header]),
      ...[["+ Ligne", tableAddRow], ["− Ligne", tableRemoveRow], ["+ Col.", tableAddColumn], ["− Col.", tableRemoveColumn]].map(([label, fn]) => {
        const b = el("button", { type: "button", text: label, "data-table-op": label });
        b.addEventListener("click", step(fn));
        return b;
      }),
    ]);
    const cancel = el("button", { type: "button", text: "Annuler" });
    const apply = el("button", { type: "button", className: "ps-primary", text: "✓ Appliquer au PDF" });
    const backdrop = modal("Éditer le tableau", el("div", {}, [tools, grid]), [cancel, apply]);
    backdrop.id = "psTableModal";
    cancel.addEventListener("click", () => backdrop.remove());
    apply.addEventListener("click", () => {
      readInputs();
      pushUndo(target);
      item.rows = rows;
      item.headerBg = header.value;
      item.h = tableHeight(rows.length);
      backdrop.remove();
      api.redrawOverlay();
      toast("Tableau mis à jour !");
    });
    draw();
  }

  function openChartEditorModal(item) {
    const target = state.pages[state.activePageIdx];
    let data = item ? item.data.map((d) => ({ ...d })) : [["Jan", 45], ["Fév", 72], ["Mar", 64], ["Avr", 95]].map(([label, val]) => ({ label, val }));
    const type = el("select", { className: "ps-select" }, [["bar", "Histogramme (Barres)"], ["line", "Courbe (Ligne)"], ["pie", "Camembert (Secteurs)"]].map(([v, l]) => el("option", { value: v, text: l })));
    type.value = item?.chartType ?? "bar";
    const title = el("input", { className: "ps-input" });
    title.value = item ? item.title ?? "" : "Ventes mensuelles 2026";
    const list = el("div", { className: "ps-chart-rows" });
    const read = () => {
      list.querySelectorAll(".ps-chart-row").forEach((row, i) => {
        const [label, val] = row.querySelectorAll("input");
        data[i] = { label: label.value, val: Number(val.value) || 0 };
      });
    };
    const draw = () => {
      list.replaceChildren(...data.map((d, i) => {
        const label = el("input", { className: "ps-input" });
        label.value = d.label;
        const val = el("input", { className: "ps-input", type: "number" });
        val.value = String(d.val);
        const del = el("button", { type: "button", text: "✕", title: "Supprimer" });
        del.addEventListener("click", () => { read(); data = chartRemoveDatum(data, i); draw(); });
        return el("div", { className: "ps-chart-row" }, [label, val, del]);
      }));
    };
    const add = el("button", { type: "button", text: "+ Donnée" });
    add.addEventListener("click", () => { read(); data = chartAddDatum(data); draw(); });
    const cancel = el("button", { type: "button", text: "Annuler" });
    const apply = el("button", { type: "button", className: "ps-primary", text: "✓ Insérer le graphique" });
    const backdrop = modal("Graphique", el("div", {}, [type, title, list, add]), [cancel, apply]);
    backdrop.id = "psChartModal";
    cancel.addEventListener("click", () => backdrop.remove());
    apply.addEventListener("click", () => {
      read();
      pushUndo(target);
      const fields = { chartType: type.value, title: title.value, data };
      if (item) Object.assign(item, fields);
      else {
        const chart = { id: uid(), type: "chart", x: 0.12, y: 0.22, w: 0.76, h: 0.34, opacity: 1, ...fields };
        target.items.push(chart);
        state.selectedId = chart.id;
      }
      backdrop.remove();
      api.setMode("select");
      api.redrawOverlay();
      toast("Graphique inséré ! Double-cliquez dessus pour modifier les valeurs.");
    });
    draw();
  }

  // ---- signature drawer ----------------------------------------------------------------------

  const drawer = $("#psSigDrawer");
  let sigTab = "draw";
  let padDirty = false;

  function renderTypedSignature() {
    const canvas = $("#psSigTypePreview");
    const ctx = canvas.getContext("2d");
    ctx.clearRect(0, 0, canvas.width, canvas.height);
    ctx.fillStyle = state.styleState.color;
    ctx.font = `italic 600 92px ${SIG_FONT}`;
    ctx.textAlign = "center";
    ctx.textBaseline = "middle";
    ctx.fillText($("#psSigTypeInput").value || "Signature", canvas.width / 2, canvas.height / 2);
  }

  function showSigTab(tab) {
    sigTab = tab;
    drawer.querySelectorAll("[data-stab]").forEach((b) => b.classList.toggle("active", b.dataset.stab === tab));
    drawer.querySelectorAll("[data-spane]").forEach((p) => { p.hidden = p.dataset.spane !== tab; });
    if (tab === "type") renderTypedSignature();
  }

  function useSignature(src, remember = true) {
    return decodeImage(src).then((img) => {
      signature = { src, ratio: img.naturalWidth / img.naturalHeight };
      if (remember) {
        try { localStorage.setItem(SIG_STORAGE_KEY, src); } catch { /* a full storage keeps the signature for this session */ }
      }
    });
  }

  async function applySignature() {
    let src = null;
    if (sigTab === "draw") src = padDirty ? cropCanvasToDataUrl($("#psSigPad")) : null;
    else if (sigTab === "type") { renderTypedSignature(); src = cropCanvasToDataUrl($("#psSigTypePreview")); }
    else src = drawer.dataset.uploaded || null;
    if (!src) {
      toast("Créez ou importez une signature d’abord.");
      return;
    }
    try {
      await useSignature(src);
    } catch {
      return;
    }
    closeSignatureDrawer();
    toast("Signature enregistrée ! Cliquez sur la page PDF pour la poser.");
  }

  const pad = $("#psSigPad");
  let stroking = false;
  const padPoint = (event) => {
    const r = pad.getBoundingClientRect();
    return { x: ((event.clientX - r.left) / r.width) * pad.width, y: ((event.clientY - r.top) / r.height) * pad.height };
  };
  pad.addEventListener("pointerdown", (event) => {
    stroking = true;
    const p = padPoint(event);
    const ctx = pad.getContext("2d");
    Object.assign(ctx, { strokeStyle: state.styleState.color, lineWidth: 5, lineCap: "round", lineJoin: "round" });
    ctx.beginPath();
    ctx.moveTo(p.x, p.y);
  });
  pad.addEventListener("pointermove", (event) => {
    if (!stroking) return;
    const p = padPoint(event);
    const ctx = pad.getContext("2d");
    ctx.lineTo(p.x, p.y);
    ctx.stroke();
    padDirty = true;
  });
  for (const type of ["pointerup", "pointerleave"]) pad.addEventListener(type, () => { stroking = false; });
  drawer.querySelectorAll("[data-stab]").forEach((b) => b.addEventListener("click", () => showSigTab(b.dataset.stab)));
  $("#psSigClear").addEventListener("click", () => {
    pad.getContext("2d").clearRect(0, 0, pad.width, pad.height);
    padDirty = false;
  });
  $("#psSigClose").addEventListener("click", () => closeSignatureDrawer());
  $("#psSigApply").addEventListener("click", () => applySignature());
  $("#psSigTypeInput").addEventListener("input", renderTypedSignature);
  $("#psSigFileInput").addEventListener("change", async () => {
    const input = $("#psSigFileInput");
    const file = input.files?.[0];
    input.value = "";
    if (!file) return;
    try {
      const src = await readDataUrl(file);
      await decodeImage(src);
      drawer.dataset.uploaded = src;
    } catch {
      // An image that cannot be decoded is refused without a message.
    }
  });

  function openSignatureDrawer() { drawer.hidden = false; showSigTab(sigTab); }
  function closeSignatureDrawer() { drawer.hidden = true; }

  try {
    const saved = localStorage.getItem(SIG_STORAGE_KEY);
    if (saved) useSignature(saved, false).catch(() => {});
  } catch {
    // No storage: no saved signature.
  }

  return {
    openInlineTextEditor, closeInline, openTableEditorModal, openChartEditorModal, openSignatureDrawer, closeSignatureDrawer,
    currentSignature: () => signature, readDataUrl, decodeImage,
  };
}

export const SIG_DRAWER_HTML = `
<div class="ps-sig-tabs"><button type="button" data-stab="draw">Dessiner</button><button type="button" data-stab="type">Taper</button><button type="button" data-stab="upload">Importer PNG</button>
  <span class="ps-sig-spacer"></span><button type="button" id="psSigClear">Effacer</button><button type="button" id="psSigClose" title="Fermer">✕</button><button type="button" id="psSigApply" class="ps-primary">Valider &amp; Placer</button></div>
<div data-spane="draw"><canvas id="psSigPad" class="ps-sig-canvas" width="920" height="280"></canvas></div>
<div data-spane="type" hidden><input id="psSigTypeInput" class="ps-input" placeholder="Tapez votre nom complet…" value="Camille Durand"><canvas id="psSigTypePreview" class="ps-sig-canvas" width="920" height="220"></canvas></div>
<div data-spane="upload" hidden><input id="psSigFileInput" type="file" accept="image/*"></div>`;
