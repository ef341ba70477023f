// The PC monitor and task manager: CPU and memory with their charts, graphics cards, disks and the
// processes, refreshed while its tab is on screen and not paused.
import { el } from "../../services/dom.js";
import { rejectionText } from "../../services/bridge.js";
import { button } from "./tool-ui.js";
import { toolboxSize } from "./toolbox-logic.js";
import {
  LISTED_PROCESSES, chartPoints, diskBarColour, nextRefreshDelay, normaliseSnapshot, pushHistory, uptimeParts,
  visibleProcesses,
} from "./monitor-logic.js";

const CHART_WIDTH = 260;
const CHART_HEIGHT = 58;
const CPU_CHART = { line: "#2563eb", fill: "rgba(37,99,235,0.16)" };
const MEM_CHART = { line: "#059669", fill: "rgba(5,150,105,0.16)" };
const SORTS = [["mem", "Trier par Mémoire (RAM)"], ["cpu", "Trier par Processeur (CPU)"], ["name", "Trier par Nom (A → Z)"]];

/** @param {HTMLCanvasElement} canvas @param {number[]} history @param {{line: string, fill: string}} colours */
function drawChart(canvas, history, colours) {
  const context = canvas.getContext("2d");
  if (!context || history.length === 0) return;
  const points = chartPoints(history, CHART_WIDTH, CHART_HEIGHT);
  context.clearRect(0, 0, CHART_WIDTH, CHART_HEIGHT);
  context.beginPath();
  points.forEach(([x, y], i) => (i === 0 ? context.moveTo(x, y) : context.lineTo(x, y)));
  context.lineWidth = 2;
  context.strokeStyle = colours.line;
  context.stroke();
  context.lineTo(points[points.length - 1][0], CHART_HEIGHT);
  context.lineTo(points[0][0], CHART_HEIGHT);
  context.closePath();
  context.fillStyle = colours.fill;
  context.fill();
}

/** A horizontal bar at a percentage. @param {number} pct @param {string} [colour] */
function bar(pct, colour = undefined) {
  const fill = el("span", { class: "tb-bar-fill" });
  fill.style.width = `${Math.min(100, Math.max(0, pct))}%`;
  if (colour) fill.style.background = colour;
  return el("span", { class: "tb-bar" }, fill);
}

class MonitorTool {
  #ctx;
  #isShown;
  /** @type {HTMLElement|null} */
  #pane = null;
  #cpu = [];
  #mem = [];
  #gpus = [];
  #paused = false;
  #search = "";
  #sort = "mem";
  #timer = 0;

  /**
   * @param {import("../../shell/shell.js").ViewContext} ctx
   * @param {() => boolean} isShown whether the monitor tab is on screen in the visible toolbox
   */
  constructor(ctx, isShown) {
    this.#ctx = ctx;
    this.#isShown = isShown;
  }

  /** Choosing the tab refreshes with the graphics cards. @param {HTMLElement} pane */
  draw(pane) {
    this.#pane = pane;
    return this.refresh(true);
  }

  /** @param {boolean} withGpu */
  async refresh(withGpu) {
    clearTimeout(this.#timer);
    const pane = this.#pane;
    if (!pane) return;
    if (!pane.firstChild) {
      pane.replaceChildren(el("section", { class: "vone-card tb-card" },
        el("h3", { class: "vone-card-title tb-title" }, "📊 Chargement du Moniteur PC…"),
        el("p", { class: "tb-lead" }, "Lecture des capteurs CPU, RAM, disques et processus en cours…")));
    }
    try {
      const snapshot = normaliseSnapshot(await this.#ctx.backend.getTaskManager(withGpu));
      if (withGpu && snapshot.gpus.length > 0) this.#gpus = snapshot.gpus;
      this.#cpu = pushHistory(this.#cpu, snapshot.cpuUsagePct);
      this.#mem = pushHistory(this.#mem, snapshot.memPct);
      this.#render(pane, snapshot, snapshot.gpus.length > 0 ? snapshot.gpus : this.#gpus);
    } catch (error) {
      pane.replaceChildren(el("p", { class: "tb-status tb-status-error" }, `Erreur moniteur : ${rejectionText(error)}`));
    }
    this.#plan();
  }

  #plan() {
    clearTimeout(this.#timer);
    if (this.#paused || !this.#isShown()) return;
    this.#timer = setTimeout(() => {
      if (!this.#paused && this.#isShown()) this.refresh(false);
    }, nextRefreshDelay(this.#cpu));
  }

  #render(pane, s, gpus) {
    const { hours, minutes } = uptimeParts(s.uptimeSec);
    const pause = button(this.#paused ? "▶ Reprendre" : "⏸ Pause", { id: "tbMonPause" }, () => {
      this.#paused = !this.#paused;
      this.refresh(false);
    });
    const all = button("🔄 Actualiser tout", { id: "tbMonRefresh" }, () => this.refresh(true));
    const head = el("div", { class: "tb-card-head" },
      el("div", {},
        el("h3", { class: "vone-card-title tb-title", id: "tbMonTitle" }, `📊 Moniteur PC & Gestionnaire des tâches (${String(s.hostname ?? "")})`),
        el("p", { class: "tb-lead" }, `${String(s.platform ?? "")} • Allumé depuis ${hours} h ${minutes} min • ${Number(s.processCount) || 0} programmes actifs`)),
      el("div", { class: "tb-actions" }, pause, all));

    const cpuChart = el("canvas", { width: String(CHART_WIDTH), height: String(CHART_HEIGHT), class: "tb-chart", id: "tbMonCpuChart" });
    const memChart = el("canvas", { width: String(CHART_WIDTH), height: String(CHART_HEIGHT), class: "tb-chart", id: "tbMonMemChart" });
    drawChart(/** @type {HTMLCanvasElement} */ (cpuChart), this.#cpu, CPU_CHART);
    drawChart(/** @type {HTMLCanvasElement} */ (memChart), this.#mem, MEM_CHART);
    const ghz = Number(s.cpuFreqMhz) > 0 ? ` • ${(Number(s.cpuFreqMhz) / 1000).toFixed(2)} GHz` : "";
    const cpuCard = el("section", { class: "vone-card tb-card tb-mon-card" },
      el("h4", { class: "tb-subtitle" }, "⚡ Processeur (CPU)"),
      el("div", { class: "tb-mon-big", id: "tbMonCpu" }, `${s.cpuUsagePct.toFixed(1)} %`),
      bar(s.cpuUsagePct),
      el("p", { class: "tb-muted" }, `${String(s.cpuModel ?? "")} • ${Number(s.cpuCores) || 0} cœurs${ghz}`),
      cpuChart);
    const total = Number(s.totalMem) || 0;
    const used = Number(s.usedMem) || 0;
    const memCard = el("section", { class: "vone-card tb-card tb-mon-card" },
      el("h4", { class: "tb-subtitle" }, "🧠 Mémoire (RAM)"),
      el("div", { class: "tb-mon-big", id: "tbMonMem" }, `${s.memPct} %`),
      bar(s.memPct),
      el("p", { class: "tb-muted" }, `Utilisée : ${toolboxSize(used)} / ${toolboxSize(total)} (${toolboxSize(Math.max(0, total - used))} libre)`),
      memChart);
    const hardware = el("section", { class: "vone-card tb-card tb-mon-card" },
      ...(gpus.length > 0 ? gpus.map((gpu) => this.#gpu(gpu)) : [el("p", { class: "tb-muted" }, "Carte graphique intégrée active")]),
      el("h4", { class: "tb-subtitle" }, "💾 Disques"),
      ...s.disks.slice(0, 3).map((disk) => el("div", { class: "tb-mon-disk" },
        el("div", { class: "tb-muted" }, `${String(disk.mount ?? "")} ${String(disk.name ?? "")}`),
        el("div", { class: "tb-muted" }, `${toolboxSize(disk.availBytes)} libres / ${toolboxSize(disk.totalBytes)}`),
        bar(Number(disk.usedPct) || 0, diskBarColour(Number(disk.usedPct) || 0)))));
    // A periodic redraw replaces the search field: one being typed in keeps the focus and its caret.
    const typing = /** @type {HTMLInputElement|null} */ (pane.querySelector("#tbMonSearch:focus"));
    const caret = typing ? [typing.selectionStart, typing.selectionEnd] : null;
    pane.replaceChildren(el("div", { class: "tb-monitor" },
      el("section", { class: "vone-card tb-card" }, head),
      el("div", { class: "tb-mon-cards" }, cpuCard, memCard, hardware),
      this.#table(s.processes)));
    const field = /** @type {HTMLInputElement|null} */ (pane.querySelector("#tbMonSearch"));
    if (caret && field) {
      field.focus();
      field.setSelectionRange(caret[0], caret[1]);
    }
  }

  #gpu(gpu) {
    const usage = typeof gpu.usagePct === "number" && Number.isFinite(gpu.usagePct) ? gpu.usagePct : null;
    const temp = typeof gpu.tempC === "number" && Number.isFinite(gpu.tempC) ? ` • ${gpu.tempC}°C` : "";
    let memory = "Carte graphique détectée";
    if (gpu.vramTotalMb != null && gpu.vramUsedMb != null) memory = `Mémoire vidéo : ${gpu.vramUsedMb} Mo / ${gpu.vramTotalMb} Mo`;
    else if (gpu.vramTotalMb != null) memory = `Mémoire vidéo : ${gpu.vramTotalMb} Mo`;
    return el("div", { class: "tb-mon-gpu" },
      el("h4", { class: "tb-subtitle" }, `🎮 ${String(gpu.name ?? "")}`),
      el("div", {}, `${usage === null ? "Active" : `${Math.round(usage)} %`}${temp}`),
      usage === null ? null : bar(usage),
      el("p", { class: "tb-muted" }, memory));
  }

  #table(processes) {
    const shown = visibleProcesses(processes, this.#search, this.#sort);
    const search = /** @type {HTMLInputElement} */ (el("input", { type: "search", class: "vone-input", id: "tbMonSearch", placeholder: "Rechercher un programme…" }));
    search.value = this.#search;
    search.addEventListener("input", async () => {
      this.#search = search.value;
      await this.refresh(false);
      // The redrawn field takes the focus back, the caret at the end.
      const again = /** @type {HTMLInputElement|null} */ (this.#pane?.querySelector("#tbMonSearch"));
      if (again) {
        again.focus();
        again.setSelectionRange(again.value.length, again.value.length);
      }
    });
    const sort = /** @type {HTMLSelectElement} */ (el("select", { class: "vone-select", id: "tbMonSort" },
      ...SORTS.map(([value, label]) => el("option", { value }, label))));
    sort.value = this.#sort;
    sort.addEventListener("change", () => {
      this.#sort = sort.value;
      this.refresh(false);
    });
    const rows = shown.slice(0, LISTED_PROCESSES).map((p) => {
      const cpu = Number(p.cpu) || 0;
      const cpuCell = el("td", { class: "tb-num" }, `${cpu.toFixed(1)} %`);
      if (cpu > 25) cpuCell.style.color = "var(--vone-danger)";
      if (cpu > 10) cpuCell.style.fontWeight = "700";
      const end = button("⛔ Terminer", { class: "vone-btn tb-mon-kill" }, () => this.#kill(p));
      return el("tr", { "data-pid": String(p.pid) },
        el("td", { class: "tb-proc-name" }, String(p.name ?? "")),
        el("td", { class: "tb-num" }, String(p.pid)),
        cpuCell,
        el("td", { class: "tb-num" }, toolboxSize(p.memoryBytes)),
        el("td", {}, end));
    });
    return el("section", { class: "vone-card tb-card" },
      el("div", { class: "tb-card-head" },
        el("h3", { class: "vone-card-title tb-title", id: "tbMonCount" }, `⚙️ Programmes & processus en cours (${shown.length})`),
        el("div", { class: "tb-actions" }, search, sort)),
      el("div", { class: "tb-table-wrap" },
        el("table", { class: "tb-table", id: "tbMonTable" },
          el("thead", {}, el("tr", {}, ...["Programme", "PID", "CPU", "Mémoire (RAM)", "Action"].map((name) => el("th", {}, name)))),
          el("tbody", {}, ...rows))));
  }

  async #kill(process) {
    const name = String(process.name ?? "");
    const question = `Voulez-vous vraiment arrêter « ${name} » (PID ${process.pid}) ?\nTout travail non enregistré dans ce programme sera perdu.`;
    if (!(await window.confirm(question))) return;
    try {
      await this.#ctx.backend.killProcess(process.pid);
    } catch (error) {
      this.#ctx.showToast(`Impossible d’arrêter ce programme : ${rejectionText(error)}`);
      return;
    }
    this.#ctx.showToast(`Programme « ${name} » arrêté.`);
    this.refresh(false);
  }
}

export { MonitorTool, drawChart };
