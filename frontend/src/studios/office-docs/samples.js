// The five sample documents of the "Modèles" menu, dated with the day the module was loaded.

import { frenchDate } from "./rules.js";

const TH = 'style="background:#1d4ed8;color:#ffffff;border:1px solid #cbd5e1;padding:8px;text-align:left"';
const TD = 'style="border:1px solid #cbd5e1;padding:8px"';
const TABLE = 'style="width:100%;border-collapse:collapse"';

/** @param {string} today */
function makeSamples(today) {
  return {
    blank: {
      name: "document-sans-titre",
      html: "<h1>Nouveau document</h1><p>Commencez à écrire ici. La barre d’outils met en forme le texte (titres, gras, listes, tableaux, liens) ; le menu Fichier exporte le document en Word (.docx) ou en PDF.</p>",
    },
    letter: {
      name: "lettre-officielle",
      html: `<p><strong>[Prénom Nom]</strong><br>[Adresse]<br>[Code postal, Ville]<br>[adresse@e-mail.fr]<br>[Téléphone]</p>
<p style="text-align:right">[Nom du destinataire]<br>[Service / Organisme]<br>[Adresse]<br>[Code postal, Ville]<br><br>Le ${today}</p>
<h2>Objet : Demande / Candidature officielle</h2>
<p>Madame, Monsieur,</p>
<p>Je me permets de vous adresser la présente afin de vous faire part de ma demande. Vous trouverez ci-dessous les éléments qui en précisent l’objet et le contexte.</p>
<p>Je reste à votre disposition pour tout renseignement complémentaire et pour convenir d’un entretien à la date qui vous conviendra.</p>
<p>Je vous prie d’agréer, Madame, Monsieur, l’expression de mes salutations distinguées.</p>
<p style="text-align:right"><strong>[Prénom Nom]</strong><br>[Signature]</p>`,
    },
    report: {
      name: "rapport-professionnel",
      html: `<h1>Rapport de Projet — Synthèse 2026</h1>
<p><em>Auteur : [Nom] • Date : ${today}</em></p>
<hr>
<h2>1. Résumé exécutif</h2>
<p>Ce rapport présente l’avancement du projet, les résultats obtenus et les prochaines étapes.</p>
<h2>2. Indicateurs clés</h2>
<table ${TABLE}><tbody><tr><th ${TH}>Indicateur</th><th ${TH}>Objectif</th><th ${TH}>Réalisé</th></tr>
<tr><td ${TD}>Satisfaction client</td><td ${TD}>90 %</td><td ${TD}>92 %</td></tr>
<tr><td ${TD}>Délais respectés</td><td ${TD}>95 %</td><td ${TD}>88 %</td></tr></tbody></table>
<h2>3. Prochaines étapes</h2>
<ul><li>Valider le budget du prochain trimestre</li><li>Recruter deux profils techniques</li><li>Présenter les résultats au comité de direction</li></ul>`,
    },
    meeting: {
      name: "compte-rendu-reunion",
      html: `<h1>Compte-rendu de réunion</h1>
<p><strong>Date :</strong> ${today} • <strong>Participants :</strong> [Noms des participants]</p>
<h2>Ordre du jour</h2>
<ol><li>Point sur l’avancement</li><li>Budget et ressources</li><li>Questions diverses</li></ol>
<h2>Décisions &amp; Actions</h2>
<ul><li>☑ Valider le planning — [Responsable]</li><li>☐ Envoyer le compte-rendu — [Responsable]</li><li>☐ Préparer la prochaine réunion — [Responsable]</li></ul>`,
    },
    contract: {
      name: "contrat-prestation",
      html: `<h1 style="text-align:center">CONTRAT DE PRESTATION DE SERVICES</h1>
<p>Entre les soussignés :</p>
<p><strong>[Nom du Prestataire]</strong>, [forme juridique], dont le siège est situé [adresse], ci-après « le Prestataire »,</p>
<p>et <strong>[Nom du Client]</strong>, [forme juridique], dont le siège est situé [adresse], ci-après « le Client ».</p>
<h2>Article 1 — Objet</h2>
<p>Le présent contrat a pour objet de définir les conditions dans lesquelles le Prestataire réalise pour le Client les prestations suivantes : [description des prestations].</p>
<h2>Article 2 — Rémunération &amp; Délais</h2>
<p>En contrepartie, le Client verse au Prestataire la somme de [montant] € HT, payable à 30 jours. Les prestations sont réalisées au plus tard le [date].</p>
<h2>Article 3 — Signatures</h2>
<p>Fait en deux exemplaires, le ${today}.</p>
<table ${TABLE}><tbody><tr><td ${TD}><strong>Le Prestataire</strong><br><br>[Signature]</td><td ${TD}><strong>Le Client</strong><br><br>[Signature]</td></tr></tbody></table>`,
    },
  };
}

const TEMPLATES = Object.freeze(makeSamples(frenchDate()));

export { TEMPLATES, makeSamples };
