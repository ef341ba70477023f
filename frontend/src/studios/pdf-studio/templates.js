// The four starting templates: their file names and the items laid on their single A4 page.

import { DEFAULT_FONT, uid } from "./core.js";

export const TEMPLATE_NAMES = Object.freeze({
  letter: "lettre-officielle.pdf", contract: "contrat-accord.pdf", notes: "compte-rendu.pdf", table: "tableau-budget.pdf",
});

const text = (x, y, size, lines, extra = {}) => ({
  id: uid(), type: "text", x, y, text: lines.join("\n"), sizeNorm: size / 780, color: "#0f172a",
  fontFamily: DEFAULT_FONT, bold: false, italic: false, underline: false, align: "left", textBg: false, opacity: 1, rotDeg: 0, ...extra,
});

const table = (x, y, w, h, headerBg, sizeNorm, rows) => ({
  id: uid(), type: "table", x, y, w, h, headerBg, sizeNorm, rows, fontFamily: DEFAULT_FONT, opacity: 1, rotDeg: 0,
});

/** The page style and items of a template; `date` is today's date as the user reads it. */
export function templateItems(key, date) {
  if (key === "letter") {
    return { pageStyle: "blank", items: [
      text(0.08, 0.07, 14, ["Prénom NOM", "12 Rue de la Liberté, 75001 Paris", "prenom.nom@exemple.fr"]),
      text(0.58, 0.14, 14, ["Destinataire / Société", "Adresse du destinataire", `Le ${date}`]),
      text(0.08, 0.27, 17, ["Objet : Lettre officielle — À compléter"], { bold: true, underline: true, color: "#1d4ed8" }),
      text(0.08, 0.34, 15, ["Madame, Monsieur,", "", "Double-cliquez sur ce bloc pour rédiger votre lettre officielle.",
        "Vous pouvez modifier la police, la taille, l’alignement et ajouter", "votre signature manuscrite en un clic.", "",
        "Je vous prie d’agréer, Madame, Monsieur, mes salutations distinguées."]),
      text(0.62, 0.72, 14, ["Signature :"], { bold: true }),
    ] };
  }
  if (key === "contract") {
    return { pageStyle: "blank", items: [
      text(0.18, 0.06, 22, ["CONTRAT DE PRESTATION / ACCORD"], { bold: true, color: "#1d4ed8" }),
      text(0.08, 0.14, 14, [`Date : ${date} — Entre les soussignés :`, "• Partie A : [Nom / Société A]", "• Partie B : [Nom / Société B]"]),
      text(0.08, 0.26, 15, ["Article 1 — Objet de l’accord"], { bold: true, underline: true }),
      text(0.08, 0.30, 13, ["Double-cliquez pour détailler les prestations, délais et engagements convenus."]),
      table(0.08, 0.38, 0.84, 0.19, "#1e3a8a", 0.016, [
        ["Prestation / Lot", "Échéance", "Montant TTC"], ["Phase 1 — Conception", "15 jours", "1 200 €"],
        ["Phase 2 — Livraison", "30 jours", "1 800 €"], ["Total convenu", "", "3 000 €"]]),
      text(0.08, 0.72, 14, ["Bon pour accord — Partie A :"], { bold: true }),
      text(0.55, 0.72, 14, ["Bon pour accord — Partie B :"], { bold: true }),
    ] };
  }
  if (key === "notes") {
    return { pageStyle: "lined", items: [
      text(0.15, 0.04, 20, [`Compte-rendu de réunion — ${date}`], { bold: true, color: "#1d4ed8" }),
      text(0.15, 0.11, 15, ["Participants : …", "", "1. Points abordés :", "- …", "", "2. Décisions & prochaines étapes :", "- …"]),
    ] };
  }
  if (key === "table") {
    return { pageStyle: "blank", items: [
      text(0.08, 0.07, 21, [`Tableau Récapitulatif / Budget — ${date}`], { bold: true }),
      table(0.08, 0.15, 0.84, 0.28, "#059669", 0.017, [
        ["Poste / Désignation", "Catégorie", "Quantité", "Total"], ["Ligne 1", "Général", "1", "250 €"],
        ["Ligne 2", "Service", "2", "500 €"], ["Ligne 3", "Option", "1", "150 €"], ["TOTAL", "", "4", "900 €"]]),
      text(0.08, 0.47, 12, ["Astuce : double-cliquez sur le tableau ci-dessus pour modifier toutes les cellules, ajouter des lignes ou des colonnes."], { italic: true, color: "#64748b" }),
    ] };
  }
  return { pageStyle: "blank", items: [] };
}
