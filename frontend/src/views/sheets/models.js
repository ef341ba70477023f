// The five ready-made sheets of the model selector, as one data table. Formulas are repeated per
// row with that row's own number; amounts and marks are stored as texts, as a user would type them.

/** Fills `cells` from a row-major list starting at a cell: put(cells, "B2", [["1", "2"], ["3", "4"]]). */
function put(cells, start, rows) {
  const col0 = start.charCodeAt(0);
  const row0 = Number(start.slice(1));
  rows.forEach((row, r) => row.forEach((value, c) => {
    if (value !== "") cells[`${String.fromCharCode(col0 + c)}${row0 + r}`] = value;
  }));
  return cells;
}

/** One formula per row: perRow([2, 5], (n) => `=SOMME(B${n}:E${n})`). */
const perRow = ([first, last], make) => Array.from({ length: last - first + 1 }, (_, i) => [make(first + i)]);

function budgetCells() {
  const cells = {};
  put(cells, "A1", [["Catégorie", "Janvier", "Février", "Mars", "Avril", "Total", "Suivi"]]);
  put(cells, "A2", [["Courses & Alimentation", "420", "390", "410", "405"], ["Logement & Énergie", "780", "790", "760", "750"],
    ["Téléphone & Internet", "55", "55", "55", "55"], ["Loisirs & Sorties", "120", "95", "140", "110"]]);
  put(cells, "F2", perRow([2, 5], (n) => `=SOMME(B${n}:E${n})`));
  const limits = [1700, 3200, 250, 500];
  put(cells, "G2", perRow([2, 5], (n) => `=SI(F${n}>${limits[n - 2]};"Attention";"Normal")`));
  cells.A7 = "TOTAL";
  for (const col of ["B", "C", "D", "E", "F"]) cells[`${col}7`] = `=SOMME(${col}2:${col}5)`;
  cells.G7 = "=MOYENNE(F2:F5)";
  return cells;
}

function factureCells() {
  const cells = {};
  put(cells, "A1", [["Article / Prestation", "Quantité", "Prix Unit. HT", "Total HT", "TVA 20%", "Total TTC"]]);
  put(cells, "A2", [["Création graphique & maquette", "1", "650"], ["Développement & intégration", "8", "90"],
    ["Formation utilisateur", "2", "110"]]);
  for (let n = 2; n <= 4; n++) put(cells, `D${n}`, [[`=B${n}*C${n}`, `=D${n}*0.2`, `=D${n}+E${n}`]]);
  cells.A6 = "TOTAUX";
  for (const col of ["D", "E", "F"]) cells[`${col}6`] = `=SOMME(${col}2:${col}4)`;
  return cells;
}

function notesCells() {
  const cells = {};
  put(cells, "A1", [["Matière", "Note 1 /20", "Note 2 /20", "Note 3 /20", "Moyenne", "Appréciation"]]);
  put(cells, "A2", [["Français", "14", "15.5", "16"], ["Mathématiques", "13", "14.5", "15"], ["Histoire-Géo", "16", "15", "17"],
    ["Anglais", "17", "16.5", "18"]]);
  for (let n = 2; n <= 5; n++) put(cells, `E${n}`, [[`=MOYENNE(B${n}:D${n})`, `=SI(E${n}>=14;"Très bien";"À consolider")`]]);
  put(cells, "A7", [["MOYENNE GÉNÉRALE", "", "", "", "=MOYENNE(E2:E5)", '=SI(E7>=16;"Félicitations";"Tableau d’honneur")']]);
  return cells;
}

function planningCells() {
  return put({}, "A1", [
    ["Créneau", "Lundi", "Mardi", "Mercredi", "Jeudi", "Vendredi"],
    ["09h00 - 10h30", "Dossiers prioritaires", "Réunion équipe", "Production", "Rendez-vous client", "Bilan semaine"],
    ["10h45 - 12h15", "Messagerie & devis", "Avancement projet", "Révisions / cours", "Comptabilité", "Archivage & backup"],
    ["14h00 - 16h00", "Appels clients", "Design & création", "Libre / Sport", "Tests & qualité", "Planification S+1"],
    ["16h15 - 17h30", "Synthèse jour", "Synthèse jour", "Synthèse jour", "Synthèse jour", "Clôture hebdo"],
  ]);
}

function epargneCells() {
  const cells = {};
  put(cells, "A1", [["Mois", "Revenus", "Dépenses", "Épargne mois", "Objectif", "Statut"]]);
  put(cells, "A2", [["Janvier", "2200", "1650"], ["Février", "2200", "1720"], ["Mars", "2350", "1690"]]);
  for (let n = 2; n <= 4; n++) put(cells, `D${n}`, [[`=B${n}-C${n}`, "400", `=SI(D${n}>=E${n};"Atteint";"Sous objectif")`]]);
  cells.A6 = "TOTAL ÉPARGNÉ";
  for (const col of ["B", "C", "D"]) cells[`${col}6`] = `=SOMME(${col}2:${col}4)`;
  return cells;
}

/** The models in the selector's order: key, option label, workbook title, sheet name, cells. */
const SHEET_MODELS = Object.freeze([
  { key: "budget", label: "💰 Budget mensuel", title: "budget-mensuel", sheetName: "Budget", cells: budgetCells() },
  { key: "facture", label: "🧾 Facture + TVA 20 % auto", title: "facture-client", sheetName: "Facture", cells: factureCells() },
  { key: "notes", label: "🎓 Suivi de notes & moyennes", title: "suivi-notes-scolaires", sheetName: "Notes", cells: notesCells() },
  { key: "planning", label: "📅 Planning de semaine", title: "planning-semaine", sheetName: "Planning", cells: planningCells() },
  { key: "epargne", label: "🏦 Objectif d’épargne", title: "objectif-epargne", sheetName: "Épargne", cells: epargneCells() },
].map((model) => Object.freeze({ ...model, cells: Object.freeze(model.cells) })));

/** A model by key, or undefined. */
const findModel = (key) => SHEET_MODELS.find((model) => model.key === key);

export { SHEET_MODELS, findModel };
