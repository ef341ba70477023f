// The spreadsheet editor: tool bar, formula bar, chart card, grid and tabs, mounted into any
// element. The back end evaluates every formula: after each commit the active sheet's whole cells
// map goes to the sheet calculation, and the grid is rebuilt from the display values it returns.
// Replies may arrive later than the page asked; each one is applied when it arrives.
import { el } from "../../services/dom.js";
import { chartBars, chartRows } from "./chart.js";
import { SHEET_MODELS, findModel } from "./models.js";
import { exportCsv, gridRowCount, gridRowsHtml, gridTableHtml, importCsv, parseRef, statsLine } from "./sheet-logic.js";

const XLSX_FILTER = [{ name: "Classeur Excel (.xlsx)", extensions: ["xlsx"] }];
const CSV_FILTER = [{ name: "Fichier CSV", extensions: ["csv"] }];
const LABEL_Y = 248;
const SAVE_FAILED = "Impossible d’enregistrer le fichier : ";
// The grid's first rows are drawn at once and the others follow in slices, one slice after each
// frame: 250 rows of 16 cells built and laid out in one go kept the page from drawing for most of a
// second on a modest machine.
const FIRST_ROWS = 60;
const SLICE_ROWS = 95;
const FORMULA_PLACEHOLDER = "Saisissez un texte, un nombre ou une formule (=SOMME(B2:E2), =MOYENNE(…), =SI(…))";

/** Runs `work` once the page has drawn its next frame (at once where the page draws no frames). */
function afterNextFrame(work) {
  if (typeof requestAnimationFrame === "function") requestAnimationFrame(() => setTimeout(work, 0));
  else setTimeout(work, 0);
}

/** UTF-8 bytes of a text as Base64, without a byte order mark. */
function textToBase64(text) {
  const bytes = new TextEncoder().encode(text);
  let binary = "";
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(binary);
}

const errorText = (reason) => (typeof reason === "string" ? reason : reason?.message ?? String(reason));

/**
 * Mounts the editor into `root`.
 * @param {HTMLElement} root
 * @param {{backend: any, showToast: (text: string) => void, fillFontSelect?: (select: HTMLSelectElement, onReady: (family: string) => void) => unknown}} deps
 * @returns {{openXlsxPath: (path: string) => Promise<void>, openCsvText: (fileName: string, text: string) => void}}
 */
function mountSheetsEditor(root, { backend, showToast, fillFontSelect }) {
  const budget = findModel("budget");
  const state = {
    title: budget.title,
    sheets: [{ name: budget.sheetName, cells: { ...budget.cells } }],
    active: 0,
    selected: "A1",
    font: "Segoe UI",
    values: {},
    numbers: {},
  };
  const activeCells = () => state.sheets[state.active].cells;

  // Tool bar.
  const titleInput = el("input", { type: "text", class: "vone-input vs-title", "aria-label": "Nom du classeur" });
  titleInput.value = state.title;
  const modelSelect = el("select", { class: "vone-select vs-model", title: "Charger un modèle de tableau prêt à l'emploi" },
    el("option", { value: "" }, "📋 Modèles prêts…"),
    ...SHEET_MODELS.map((model) => el("option", { value: model.key }, model.label)));
  const openButton = el("button", { type: "button", class: "vone-btn vs-open" }, "📂 Ouvrir un fichier Excel");
  const saveButton = el("button", { type: "button", class: "vone-btn vone-btn-primary vs-save" }, "💾 Enregistrer (.xlsx)");
  const csvButton = el("button", { type: "button", class: "vone-btn vs-csv" }, "⬇ Exporter CSV");
  const chartButton = el("button", { type: "button", class: "vone-btn vs-chart-btn" }, "📊 Graphique");
  const fontSelect = el("select", { class: "vone-select vs-font", title: "Police du tableau" });
  const badge = el("span", { class: "vone-pill vs-status" }, "✓ Calculs à jour");
  const toolbar = el("div", { class: "vs-toolbar" }, titleInput, modelSelect, openButton, saveButton, csvButton, chartButton,
    fontSelect, badge);

  // Formula bar.
  const refBadge = el("span", { class: "vs-ref" }, "A1");
  const formulaInput = el("input", { type: "text", class: "vone-input vs-formula", placeholder: FORMULA_PLACEHOLDER,
    "aria-label": "Formule" });
  const inserts = [["Σ Somme", "=SOMME()"], ["Moyenne", "=MOYENNE()"], ["Condition SI", '=SI(A1>0;"Oui";"Non")']].map(
    ([label, text]) => {
      const button = el("button", { type: "button", class: "vone-btn vs-insert" }, label);
      button.addEventListener("click", () => {
        formulaInput.value = text;
        formulaInput.focus();
      });
      return button;
    });
  const formulaBar = el("div", { class: "vs-formula-bar" }, refBadge, el("span", { class: "vs-fx" }, "fx"), formulaInput,
    ...inserts);

  // Chart card, hidden until asked for.
  const canvas = el("canvas", { class: "vs-canvas", width: "760", height: "280" });
  const closeChart = el("button", { type: "button", class: "vone-btn vs-chart-close" }, "✕ Fermer");
  const chartCard = el("div", { class: "vone-card vs-chart", hidden: "" },
    el("div", { class: "vs-chart-head" }, el("h3", {}, "📊 Graphique du tableau"), closeChart), canvas);

  // A workbook's columns run from A rightwards in every language of the shell.
  const gridBox = el("div", { class: "vs-grid-box", dir: "ltr" });
  const tabs = el("div", { class: "vs-tabs" });
  const stats = el("span", { class: "vs-stats" });
  const tabBar = el("div", { class: "vs-tabbar" }, tabs, stats);
  root.replaceChildren(el("div", { class: "vs-sheets" }, toolbar, formulaBar, chartCard, gridBox, tabBar));

  /** The rows down to the bottom of what the grid box shows now, so that a redraw keeps its scrolling. */
  function rowsInSight() {
    const row = /** @type {HTMLElement|null} */ (gridBox.querySelector("tbody tr"));
    const height = row?.offsetHeight ?? 0;
    return height > 0 ? Math.ceil((gridBox.scrollTop + gridBox.clientHeight) / height) + 1 : 0;
  }

  // Each drawing has a number; the slices of a drawing that a later one replaced are dropped.
  let gridDrawing = 0;
  function drawGrid() {
    const drawing = ++gridDrawing;
    const cells = activeCells();
    const { values, numbers } = state;
    const rows = gridRowCount(cells);
    let drawn = Math.min(rows, Math.max(FIRST_ROWS, rowsInSight()));
    // The selection is read when each slice is made: a cell chosen meanwhile is marked in it.
    gridBox.innerHTML = gridTableHtml({ cells, values, numbers, selected: state.selected }, drawn);
    const table = /** @type {HTMLElement|null} */ (gridBox.firstElementChild);
    if (table) table.style.fontFamily = `"${state.font.replace(/["\\]/g, "")}", sans-serif`;
    const body = gridBox.querySelector("tbody");
    const drawSlice = () => {
      if (drawing !== gridDrawing || !body || drawn >= rows) return;
      const to = Math.min(rows, drawn + SLICE_ROWS);
      body.insertAdjacentHTML("beforeend", gridRowsHtml({ cells, values, numbers, selected: state.selected }, drawn + 1, to));
      drawn = to;
      afterNextFrame(drawSlice);
    };
    afterNextFrame(drawSlice);
  }

  function drawFormulaBar() {
    refBadge.textContent = state.selected;
    const cells = activeCells();
    formulaInput.value = Object.hasOwn(cells, state.selected) ? cells[state.selected] : "";
  }

  function drawTabs() {
    tabs.replaceChildren(...state.sheets.map((sheet, index) => {
      const button = el("button", { type: "button", class: `vs-tab${index === state.active ? " active" : ""}` }, String(sheet.name));
      button.addEventListener("click", () => {
        state.active = index;
        state.selected = "A1";
        recalculate();
      });
      return button;
    }), addSheetButton);
    stats.textContent = statsLine(state.numbers);
  }

  const addSheetButton = el("button", { type: "button", class: "vs-tab vs-add-sheet" }, "+ Nouvelle feuille");
  addSheetButton.addEventListener("click", () => {
    state.sheets.push({ name: `Feuille ${state.sheets.length + 1}`, cells: {} });
    state.active = state.sheets.length - 1;
    state.selected = "A1";
    recalculate();
  });

  /** Sends the active sheet; resolves to true when its reply was applied. */
  function recalculate() {
    return backend.calcSheetmaison(activeCells()).then((reply) => {
      state.values = reply?.values ?? {};
      state.numbers = reply?.numeric ?? {};
      badge.textContent = "✓ Calculs à jour";
      drawGrid();
      drawTabs();
      drawFormulaBar();
      return true;
    }, () => false);
  }

  // Committing the formula input: Enter, or leaving the input. Enter also blurs nothing, so a
  // commit by Enter is not repeated by the change that follows.
  let committedByEnter = false;
  function commit(moveDown) {
    const cells = activeCells();
    const ref = state.selected;
    if (formulaInput.value === "") delete cells[ref];
    else cells[ref] = formulaInput.value;
    recalculate().then((applied) => {
      if (!applied || !moveDown) return;
      const parsed = parseRef(ref);
      if (!parsed || state.selected !== ref) return;
      state.selected = ref.replace(/[0-9]+$/, String(parsed.row + 1));
      drawGrid();
      drawFormulaBar();
    });
  }
  formulaInput.addEventListener("keydown", (event) => {
    if (event.key !== "Enter") return;
    event.preventDefault();
    committedByEnter = true;
    commit(true);
  });
  formulaInput.addEventListener("input", () => { committedByEnter = false; });
  formulaInput.addEventListener("change", () => {
    if (committedByEnter) {
      committedByEnter = false;
      return;
    }
    commit(false);
  });

  function select(ref) {
    state.selected = ref;
    for (const cell of gridBox.querySelectorAll(".vs-selected")) cell.classList.remove("vs-selected");
    gridBox.querySelector(`[data-ref="${ref}"]`)?.classList.add("vs-selected");
    drawFormulaBar();
  }
  gridBox.addEventListener("click", (event) => {
    const cell = /** @type {HTMLElement} */ (event.target).closest?.("td[data-ref]");
    if (cell) select(cell.dataset.ref);
  });
  gridBox.addEventListener("dblclick", (event) => {
    const cell = /** @type {HTMLElement} */ (event.target).closest?.("td[data-ref]");
    if (!cell) return;
    select(cell.dataset.ref);
    formulaInput.focus();
    formulaInput.select();
  });

  function replaceWorkbook(title, sheets) {
    state.title = title;
    state.sheets = sheets;
    state.active = 0;
    titleInput.value = title;
  }

  modelSelect.addEventListener("change", () => {
    const model = findModel(modelSelect.value);
    if (!model) return;
    replaceWorkbook(model.title, [{ name: model.sheetName, cells: { ...model.cells } }]);
    state.selected = "A1";
    modelSelect.value = "";
    recalculate();
    showToast(`Modèle « ${model.sheetName} » chargé !`);
  });
  titleInput.addEventListener("input", () => { state.title = titleInput.value; });

  /** Disables a button while its command runs; a second click cannot start a second write. */
  async function whileRunning(button, work) {
    button.disabled = true;
    try {
      await work();
    } finally {
      button.disabled = false;
    }
  }

  async function openXlsxPath(path) {
    let reply;
    try {
      reply = await backend.readXlsxmaison(path);
    } catch (error) {
      showToast(`Impossible d’ouvrir ce fichier Excel : ${errorText(error)}`);
      return;
    }
    replaceWorkbook(String(reply.title), reply.sheets);
    state.selected = "A1";
    recalculate();
    showToast(`Classeur « ${reply.title} » ouvert !`);
  }

  openButton.addEventListener("click", () => whileRunning(openButton, async () => {
    const [path] = await backend.pickFile(XLSX_FILTER, false);
    if (path) await openXlsxPath(path);
  }));

  saveButton.addEventListener("click", () => whileRunning(saveButton, async () => {
    const title = titleInput.value.trim() || "classeur";
    state.title = title;
    const path = await backend.saveFilePath(`${title}.xlsx`, XLSX_FILTER);
    if (!path) return;
    try {
      await backend.writeXlsxmaison(path, state.sheets);
    } catch (error) {
      showToast(SAVE_FAILED + errorText(error));
      return;
    }
    showToast("Classeur Excel enregistré avec succès !");
  }));

  csvButton.addEventListener("click", () => whileRunning(csvButton, async () => {
    const path = await backend.saveFilePath(`${state.sheets[state.active].name}.csv`, CSV_FILTER);
    if (!path) return;
    try {
      await backend.writeBase64File(path, textToBase64(exportCsv(activeCells(), state.values)));
    } catch (error) {
      showToast(SAVE_FAILED + errorText(error));
      return;
    }
    showToast("Tableau exporté en CSV !");
  }));

  function drawChart() {
    chartCard.hidden = false;
    const context = canvas.getContext("2d");
    if (!context) return;
    context.fillStyle = "#ffffff";
    context.fillRect(0, 0, canvas.width, canvas.height);
    const rows = chartRows(state.values, state.numbers);
    if (rows.length === 0) {
      context.fillStyle = "#64748b";
      context.font = "15px Segoe UI";
      context.fillText("Ajoutez des libellés en colonne A et des montants en colonne B ou F.", 40, 140);
      return;
    }
    for (const bar of chartBars(rows, canvas.width)) {
      context.fillStyle = bar.color;
      context.fillRect(bar.x, bar.top, bar.width, bar.height);
      context.fillStyle = "#0f172a";
      context.font = "bold 12px Segoe UI";
      context.fillText(String(Math.round(bar.amount)), bar.x, bar.top - 6);
      context.fillStyle = "#475569";
      context.font = "11px Segoe UI";
      context.fillText(bar.label, bar.x, LABEL_Y);
    }
  }
  chartButton.addEventListener("click", drawChart);
  closeChart.addEventListener("click", () => { chartCard.hidden = true; });

  fillFontSelect?.(fontSelect, (family) => {
    state.font = String(family);
    const table = /** @type {HTMLElement|null} */ (gridBox.firstElementChild);
    if (table) table.style.fontFamily = `"${state.font.replace(/["\\]/g, "")}", sans-serif`;
  });

  function openCsvText(fileName, text) {
    const imported = importCsv(fileName, text);
    replaceWorkbook(imported.title, [{ name: "Tableau importé", cells: imported.cells }]);
    recalculate();
  }

  recalculate();
  return { openXlsxPath, openCsvText };
}

export { mountSheetsEditor, textToBase64 };
