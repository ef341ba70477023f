// The chart's geometry: which rows become bars and where each bar stands on the 760 × 280 canvas.

const CHART_COLORS = ["#2563eb", "#4f46e5", "#059669", "#d97706", "#dc2626", "#0891b2"];
const BASELINE_Y = 225;
const MAX_BAR_HEIGHT = 180;

/**
 * The rows 2 to 20 that are drawn: a label in column A (cut to 18 characters) that does not hold
 * "TOTAL" in any case, and an amount from column F, else from column B.
 */
function chartRows(values, numbers) {
  const rows = [];
  for (let row = 2; row <= 20; row++) {
    const label = String(values[`A${row}`] ?? "");
    const amount = typeof numbers[`F${row}`] === "number" ? numbers[`F${row}`] : numbers[`B${row}`];
    if (label === "" || typeof amount !== "number" || label.toUpperCase().includes("TOTAL")) continue;
    rows.push({ label: Array.from(label).slice(0, 18).join(""), amount });
  }
  return rows;
}

/** Each bar's x, width, height, top and colour; negative amounts stand as positive bars. */
function chartBars(rows, canvasWidth) {
  const scale = Math.max(1, ...rows.map((r) => Math.abs(r.amount)));
  const width = Math.min(72, Math.floor((canvasWidth - 100) / rows.length) - 18);
  return rows.map((r, i) => {
    const height = Math.round((Math.abs(r.amount) / scale) * MAX_BAR_HEIGHT);
    return {
      label: r.label,
      amount: r.amount,
      x: 60 + i * (width + 24),
      width,
      height,
      top: BASELINE_Y - height,
      color: CHART_COLORS[i % CHART_COLORS.length],
    };
  });
}

export { BASELINE_Y, CHART_COLORS, chartBars, chartRows };
