// The sixteen classic French documents of the library. Each body is an HTML fragment with inline
// styles (the editor keeps them when it saves to .docx or PDF) and {{placeholders}} for its fields.
import { frenchLongDate } from "./library-logic.js";

const TODAY = frenchLongDate(new Date());

const field = (id, label, placeholder, type) => (type ? { id, label, placeholder, type } : { id, label, placeholder });
const FULL_NAME = field("fullName", "Prénom et nom", "Camille Durand");
const EMAIL = field("email", "Adresse e-mail", "camille.durand@email.fr", "email");
const PHONE = field("phone", "Téléphone", "06 12 34 56 78", "tel");

const H = "font-family:Georgia,serif;";
const SECTION = "margin:18px 0 6px;padding-bottom:4px;border-bottom:2px solid #1e3a8a;color:#1e3a8a;font-size:15px;letter-spacing:1px;text-transform:uppercase;";

/** @type {import("./library-logic.js").DocTemplate[]} */
const CLASSIC_TEMPLATES = [
  {
    id: "cv-moderne",
    title: "CV Moderne 2 colonnes — Complet & Professionnel",
    category: "cv",
    categoryLabel: "CV & Candidature",
    badge: "CV Pro",
    shortDesc: "Un CV en deux colonnes, compétences et langues à gauche, expériences détaillées à droite.",
    fields: [FULL_NAME, field("jobTitle", "Poste visé", "Cheffe de projet digital"), EMAIL, PHONE,
      field("city", "Ville", "Lyon (69)")],
    html: `<table style="width:100%;border-collapse:collapse;font-family:Arial,sans-serif;font-size:13px;">
<tr><td colspan="2" style="padding:18px 20px;background:#1e3a8a;color:#ffffff;">
<h1 style="margin:0;font-size:26px;">{{fullName}}</h1>
<p style="margin:4px 0 0;font-size:15px;">{{jobTitle}}</p></td></tr>
<tr><td style="width:34%;vertical-align:top;padding:14px 16px;background:#eef2ff;">
<h3 style="margin:0 0 6px;color:#1e3a8a;">Contact</h3>
<p style="margin:0;">✉ {{email}}<br>☎ {{phone}}<br>⌂ {{city}}</p>
<h3 style="margin:16px 0 6px;color:#1e3a8a;">Compétences</h3>
<ul style="margin:0;padding-left:18px;"><li>Pilotage de projets (budget, planning, risques)</li><li>Méthodes agiles : Scrum, Kanban</li><li>Analyse de données : Excel avancé, SQL</li><li>Rédaction de cahiers des charges</li></ul>
<h3 style="margin:16px 0 6px;color:#1e3a8a;">Langues</h3>
<p style="margin:0;">Anglais : courant (C1)<br>Espagnol : intermédiaire (B1)</p>
<h3 style="margin:16px 0 6px;color:#1e3a8a;">Centres d’intérêt</h3>
<p style="margin:0;">Course à pied, photographie, bénévolat dans une association de quartier.</p></td>
<td style="vertical-align:top;padding:14px 18px;">
<h3 style="margin:0 0 6px;color:#1e3a8a;">Profil</h3>
<p style="margin:0;">Professionnelle organisée et orientée résultats, habituée à coordonner des équipes pluridisciplinaires et à livrer des projets dans les délais et le budget prévus.</p>
<h3 style="margin:16px 0 6px;color:#1e3a8a;">Expériences professionnelles</h3>
<p style="margin:0;"><strong>Cheffe de projet</strong> — Agence Horizon Numérique, Lyon<br><em>Mars 2021 – aujourd’hui</em></p>
<ul style="margin:4px 0 10px;padding-left:18px;"><li>Conduite de 12 projets web par an pour des clients du commerce et de la santé</li><li>Encadrement d’une équipe de 5 développeurs et 2 graphistes</li><li>Réduction de 20 % des délais de livraison grâce à un nouveau suivi des tâches</li></ul>
<p style="margin:0;"><strong>Chargée de communication</strong> — Mairie de Villeurbanne<br><em>Septembre 2017 – février 2021</em></p>
<ul style="margin:4px 0 10px;padding-left:18px;"><li>Gestion du site et des réseaux sociaux de la ville</li><li>Organisation de 30 événements publics par an</li></ul>
<h3 style="margin:16px 0 6px;color:#1e3a8a;">Formation</h3>
<p style="margin:0;"><strong>Master Communication et projets numériques</strong> — Université Lumière Lyon 2, 2017<br><strong>Licence Information-Communication</strong> — Université Lumière Lyon 2, 2015</p></td></tr></table>`,
  },
  {
    id: "cv-classique-ats",
    title: "CV Classique Sobre (Compatible ATS Recruteurs)",
    category: "cv",
    categoryLabel: "CV & Candidature",
    badge: "CV ATS",
    shortDesc: "Une seule colonne, des titres standards et aucun tableau : lisible par les logiciels de tri des recruteurs.",
    fields: [field("fullName", "Prénom et nom", "Julien Martin"), field("jobTitle", "Poste visé", "Comptable confirmé"),
      field("email", "Adresse e-mail", "julien.martin@email.fr", "email"), field("phone", "Téléphone", "07 98 76 54 32", "tel"),
      field("city", "Ville", "Nantes (44)")],
    html: `<div style="font-family:Arial,sans-serif;font-size:13px;line-height:1.45;">
<h1 style="margin:0;font-size:24px;">{{fullName}}</h1>
<p style="margin:2px 0 0;font-size:15px;"><strong>{{jobTitle}}</strong></p>
<p style="margin:2px 0 12px;">{{city}} | {{phone}} | {{email}}</p>
<h2 style="${SECTION}">Résumé professionnel</h2>
<p>Comptable avec huit ans d’expérience en cabinet et en entreprise : tenue complète de la comptabilité, déclarations fiscales, clôtures mensuelles et annuelles, relation avec les commissaires aux comptes.</p>
<h2 style="${SECTION}">Expérience professionnelle</h2>
<p><strong>Comptable unique</strong>, Transports Ligérien SAS, Nantes — janvier 2020 à aujourd’hui</p>
<ul><li>Tenue de la comptabilité générale et auxiliaire d’une société de 45 salariés</li><li>Établissement des déclarations de TVA mensuelles et de la liasse fiscale</li><li>Préparation du bilan avec l’expert-comptable, délai de clôture ramené de 60 à 35 jours</li></ul>
<p><strong>Assistant comptable</strong>, Cabinet Audit Atlantique, Saint-Nazaire — septembre 2016 à décembre 2019</p>
<ul><li>Suivi d’un portefeuille de 40 dossiers d’artisans et de commerçants</li><li>Saisie, rapprochements bancaires et révision des comptes</li></ul>
<h2 style="${SECTION}">Formation</h2>
<p>Diplôme de comptabilité et de gestion (DCG), Nantes, 2016<br>BTS Comptabilité et gestion, Lycée Livet, Nantes, 2014</p>
<h2 style="${SECTION}">Compétences</h2>
<p>Comptabilité générale, fiscalité des entreprises, TVA, paie (notions), Sage 100, Cegid, Excel (tableaux croisés dynamiques, RECHERCHEV)</p>
<h2 style="${SECTION}">Langues</h2>
<p>Anglais : professionnel (B2)</p></div>`,
  },
  {
    id: "cv-etudiant",
    title: "CV Étudiant / Stage / Alternance / Premier Emploi",
    category: "cv",
    categoryLabel: "CV & Candidature",
    badge: "Étudiant / Stage",
    shortDesc: "Met en avant la formation, les projets et les jobs d’été quand l’expérience est encore courte.",
    fields: [field("fullName", "Prénom et nom", "Inès Benali"), field("jobTitle", "Stage ou alternance recherché", "Alternance en marketing digital — 24 mois"),
      field("email", "Adresse e-mail", "ines.benali@etu.univ.fr", "email"), field("phone", "Téléphone", "06 45 67 89 01", "tel"),
      field("school", "École ou université", "IUT de Bordeaux — BUT Techniques de commercialisation")],
    html: `<div style="font-family:Verdana,sans-serif;font-size:12.5px;line-height:1.5;">
<div style="padding:14px 16px;border-left:6px solid #0ea5e9;background:#f0f9ff;">
<h1 style="margin:0;font-size:23px;color:#0c4a6e;">{{fullName}}</h1>
<p style="margin:4px 0 0;font-size:14px;"><strong>{{jobTitle}}</strong></p>
<p style="margin:4px 0 0;">{{email}} • {{phone}} • Permis B</p></div>
<h2 style="margin:16px 0 4px;font-size:15px;color:#0369a1;">🎓 Formation</h2>
<p><strong>{{school}}</strong> — en cours (2e année)<br>Matières principales : marketing digital, études de marché, négociation, anglais commercial.</p>
<p><strong>Baccalauréat général</strong>, spécialités SES et mathématiques, mention bien — 2024</p>
<h2 style="margin:16px 0 4px;font-size:15px;color:#0369a1;">🚀 Projets</h2>
<ul><li>Campagne Instagram pour une association étudiante : +1 200 abonnés en trois mois</li><li>Étude de satisfaction auprès de 300 clients d’une boulangerie locale, restituée au gérant</li></ul>
<h2 style="margin:16px 0 4px;font-size:15px;color:#0369a1;">💼 Expériences</h2>
<p><strong>Équipière polyvalente</strong>, supermarché, Mérignac — étés 2023 et 2024<br>Mise en rayon, caisse, accueil des clients, inventaires.</p>
<p><strong>Stage d’observation</strong>, agence de communication, Bordeaux — 6 semaines, 2025<br>Préparation de visuels, veille concurrentielle, rédaction de publications.</p>
<h2 style="margin:16px 0 4px;font-size:15px;color:#0369a1;">🛠 Compétences</h2>
<p>Canva, suite bureautique, Google Analytics (certificat), bases de HTML · Anglais B2, espagnol A2</p>
<h2 style="margin:16px 0 4px;font-size:15px;color:#0369a1;">⭐ Qualités</h2>
<p>Curieuse, fiable, à l’aise à l’oral, goût du travail en équipe.</p></div>`,
  },
  {
    id: "cv-creatif-rose",
    title: "CV Créatif Pastel & Élégant (Communication / Design / Média)",
    category: "cv",
    categoryLabel: "CV & Candidature",
    badge: "Créatif & Pastel",
    shortDesc: "Des tons pastel et une mise en page aérée pour les métiers de la création et des médias.",
    fields: [field("fullName", "Prénom et nom", "Léa Moreau"), field("jobTitle", "Métier", "Graphiste & directrice artistique junior"),
      field("email", "Adresse e-mail", "bonjour@leamoreau.fr", "email"), field("phone", "Téléphone", "06 22 33 44 55", "tel")],
    html: `<div style="font-family:'Trebuchet MS',sans-serif;font-size:13px;line-height:1.5;color:#4a2c3a;">
<div style="padding:22px;border-radius:16px;background:#fce7f3;text-align:center;">
<h1 style="margin:0;font-size:28px;letter-spacing:2px;color:#9d174d;">{{fullName}}</h1>
<p style="margin:6px 0 0;font-size:15px;">{{jobTitle}}</p>
<p style="margin:6px 0 0;">{{email}} — {{phone}} — portfolio sur demande</p></div>
<table style="width:100%;margin-top:14px;border-collapse:separate;border-spacing:10px;"><tr>
<td style="width:50%;vertical-align:top;padding:12px;border-radius:12px;background:#f5f3ff;">
<h3 style="margin:0 0 6px;color:#6d28d9;">✿ Expériences</h3>
<p><strong>Graphiste</strong> — Studio Pivoine, Paris, 2022 – aujourd’hui<br>Identités visuelles de 15 marques, affiches, packagings et déclinaisons pour les réseaux sociaux.</p>
<p><strong>Assistante de direction artistique</strong> — magazine culturel, Paris, 2020 – 2022<br>Mise en page mensuelle de 80 pages, choix des photographies, suivi d’impression.</p></td>
<td style="vertical-align:top;padding:12px;border-radius:12px;background:#ecfeff;">
<h3 style="margin:0 0 6px;color:#0e7490;">✿ Formation</h3>
<p>DN MADE Graphisme, Lycée Auguste Renoir, Paris — 2020</p>
<h3 style="margin:10px 0 6px;color:#0e7490;">✿ Outils</h3>
<p>Illustrator · Photoshop · InDesign · Figma · Procreate · notions de motion design</p>
<h3 style="margin:10px 0 6px;color:#0e7490;">✿ Ce qui m’anime</h3>
<p>La typographie, les expositions de design, la céramique et les carnets de voyage illustrés.</p></td></tr></table></div>`,
  },
  {
    id: "lettre-motivation",
    title: "Lettre de Motivation Classique & Convaincante",
    category: "cv",
    categoryLabel: "CV & Candidature",
    badge: "Candidature",
    shortDesc: "Une lettre en trois temps — vous, eux, nous — à adapter à l’offre et à l’entreprise.",
    fields: [field("senderName", "Vos prénom et nom", "Thomas Petit"), field("senderContact", "Vos coordonnées", "12 rue des Lilas, 31000 Toulouse — 06 11 22 33 44"),
      field("companyName", "Entreprise", "Société Occitanie Énergies"), field("jobTitle", "Poste visé", "technicien de maintenance")],
    html: `<div style="${H}font-size:14px;line-height:1.6;">
<p><strong>{{senderName}}</strong><br>{{senderContact}}</p>
<p style="text-align:right;">À l’attention du service des ressources humaines<br><strong>{{companyName}}</strong></p>
<p style="text-align:right;"><em>Le ${TODAY}</em></p>
<p><strong>Objet : candidature au poste de {{jobTitle}}</strong></p>
<p>Madame, Monsieur,</p>
<p>Votre annonce pour le poste de {{jobTitle}} a retenu toute mon attention : elle correspond précisément au métier que j’exerce depuis cinq ans et au type d’entreprise dans laquelle je souhaite m’investir durablement.</p>
<p>Au sein de mon poste actuel, j’assure la maintenance préventive et corrective d’équipements électriques et thermiques, je rédige les rapports d’intervention et je forme les nouveaux arrivants aux règles de sécurité. Ces missions m’ont appris la rigueur, le sens du diagnostic et le souci constant de la continuité de service.</p>
<p>Rejoindre {{companyName}}, c’est pour moi l’occasion de mettre ces compétences au service d’un acteur reconnu de la transition énergétique, dont je suis les projets avec intérêt. Je suis convaincu de pouvoir contribuer rapidement à la fiabilité de vos installations.</p>
<p>Je serais heureux de vous présenter ma motivation lors d’un entretien, à la date qui vous conviendra.</p>
<p>Je vous prie d’agréer, Madame, Monsieur, l’expression de mes salutations distinguées.</p>
<p style="text-align:right;"><strong>{{senderName}}</strong></p></div>`,
  },
  {
    id: "facture-pro",
    title: "Facture Commerciale Professionnelle (HT / TVA / TTC)",
    category: "business",
    categoryLabel: "Gestion & Entreprise",
    badge: "Comptabilité",
    shortDesc: "Une facture avec toutes les mentions obligatoires, le détail HT, la TVA et le total TTC.",
    fields: [field("sellerName", "Votre entreprise", "Atelier Bois & Design SARL"), field("sellerMeta", "SIRET, adresse et n° de TVA", "SIRET 812 345 678 00021 — 5 rue du Port, 56100 Lorient — TVA FR12812345678"),
      field("clientName", "Client", "Restaurant Le Phare, 2 quai de Rohan, 56100 Lorient"), field("invoiceNum", "Numéro de facture", "F-2026-0142")],
    html: `<div style="font-family:Arial,sans-serif;font-size:13px;">
<table style="width:100%;border-collapse:collapse;"><tr>
<td style="vertical-align:top;"><h2 style="margin:0;color:#0f766e;">{{sellerName}}</h2><p style="margin:4px 0;color:#475569;">{{sellerMeta}}</p></td>
<td style="vertical-align:top;text-align:right;"><h1 style="margin:0;color:#0f766e;">FACTURE</h1><p style="margin:4px 0;">N° <strong>{{invoiceNum}}</strong><br>Date d’émission : ${TODAY}<br>Date de la prestation : ${TODAY}</p></td></tr></table>
<div style="margin:16px 0;padding:10px 14px;border:1px solid #cbd5e1;border-radius:8px;"><strong>Facturé à :</strong><br>{{clientName}}</div>
<table style="width:100%;border-collapse:collapse;">
<tr style="background:#0f766e;color:#ffffff;"><th style="padding:8px;text-align:left;">Désignation</th><th style="padding:8px;">Qté</th><th style="padding:8px;text-align:right;">Prix unitaire HT</th><th style="padding:8px;text-align:right;">Total HT</th></tr>
<tr><td style="padding:8px;border-bottom:1px solid #e2e8f0;">Table en chêne massif 180 × 90 cm</td><td style="padding:8px;text-align:center;border-bottom:1px solid #e2e8f0;">4</td><td style="padding:8px;text-align:right;border-bottom:1px solid #e2e8f0;">850,00 €</td><td style="padding:8px;text-align:right;border-bottom:1px solid #e2e8f0;">3 400,00 €</td></tr>
<tr><td style="padding:8px;border-bottom:1px solid #e2e8f0;">Banc assorti 160 cm</td><td style="padding:8px;text-align:center;border-bottom:1px solid #e2e8f0;">8</td><td style="padding:8px;text-align:right;border-bottom:1px solid #e2e8f0;">210,00 €</td><td style="padding:8px;text-align:right;border-bottom:1px solid #e2e8f0;">1 680,00 €</td></tr>
<tr><td style="padding:8px;border-bottom:1px solid #e2e8f0;">Livraison et montage sur site</td><td style="padding:8px;text-align:center;border-bottom:1px solid #e2e8f0;">1</td><td style="padding:8px;text-align:right;border-bottom:1px solid #e2e8f0;">320,00 €</td><td style="padding:8px;text-align:right;border-bottom:1px solid #e2e8f0;">320,00 €</td></tr></table>
<table style="width:45%;margin:12px 0 0 auto;border-collapse:collapse;">
<tr><td style="padding:6px;">Total HT</td><td style="padding:6px;text-align:right;">5 400,00 €</td></tr>
<tr><td style="padding:6px;">TVA 20 %</td><td style="padding:6px;text-align:right;">1 080,00 €</td></tr>
<tr style="background:#ccfbf1;font-weight:bold;"><td style="padding:8px;">Total TTC</td><td style="padding:8px;text-align:right;">6 480,00 €</td></tr></table>
<p style="margin-top:18px;font-size:11.5px;color:#475569;">Paiement à 30 jours date de facture, par virement (IBAN FR76 1234 5678 9012 3456 7890 123). Pas d’escompte pour paiement anticipé. En cas de retard de paiement, des pénalités au taux de trois fois le taux d’intérêt légal sont exigibles, ainsi qu’une indemnité forfaitaire de 40 € pour frais de recouvrement (articles L441-10 et D441-5 du Code de commerce).</p></div>`,
  },
  {
    id: "devis-commercial",
    title: "Devis Commercial Détaillé (avec Bon pour Accord)",
    category: "business",
    categoryLabel: "Gestion & Entreprise",
    badge: "Devis Client",
    shortDesc: "Un devis chiffré ligne à ligne, avec sa durée de validité et la zone « Bon pour accord » à signer.",
    fields: [field("sellerName", "Votre entreprise", "Peinture Rénov’ 33 — EI Karim Haddad"), field("clientName", "Client", "M. et Mme Lefèvre, 8 allée des Pins, 33600 Pessac"),
      field("quoteNum", "Numéro du devis", "D-2026-087")],
    html: `<div style="font-family:Arial,sans-serif;font-size:13px;">
<h1 style="margin:0;color:#b45309;">DEVIS N° {{quoteNum}}</h1>
<p style="margin:4px 0 14px;">Établi le ${TODAY} — valable 30 jours</p>
<table style="width:100%;border-collapse:collapse;"><tr>
<td style="width:50%;vertical-align:top;padding:10px;background:#fffbeb;"><strong>Entreprise</strong><br>{{sellerName}}</td>
<td style="vertical-align:top;padding:10px;background:#f8fafc;"><strong>Client</strong><br>{{clientName}}</td></tr></table>
<p style="margin:14px 0 6px;"><strong>Objet :</strong> réfection des peintures du séjour et du couloir (45 m² de murs, 28 m² de plafonds).</p>
<table style="width:100%;border-collapse:collapse;">
<tr style="background:#b45309;color:#ffffff;"><th style="padding:7px;text-align:left;">Prestation</th><th style="padding:7px;">Quantité</th><th style="padding:7px;text-align:right;">PU HT</th><th style="padding:7px;text-align:right;">Montant HT</th></tr>
<tr><td style="padding:7px;border-bottom:1px solid #e5e7eb;">Protection des sols et des meubles</td><td style="padding:7px;text-align:center;border-bottom:1px solid #e5e7eb;">forfait</td><td style="padding:7px;text-align:right;border-bottom:1px solid #e5e7eb;">120,00 €</td><td style="padding:7px;text-align:right;border-bottom:1px solid #e5e7eb;">120,00 €</td></tr>
<tr><td style="padding:7px;border-bottom:1px solid #e5e7eb;">Rebouchage, ponçage et sous-couche des murs</td><td style="padding:7px;text-align:center;border-bottom:1px solid #e5e7eb;">45 m²</td><td style="padding:7px;text-align:right;border-bottom:1px solid #e5e7eb;">9,00 €</td><td style="padding:7px;text-align:right;border-bottom:1px solid #e5e7eb;">405,00 €</td></tr>
<tr><td style="padding:7px;border-bottom:1px solid #e5e7eb;">Deux couches de peinture velours, murs</td><td style="padding:7px;text-align:center;border-bottom:1px solid #e5e7eb;">45 m²</td><td style="padding:7px;text-align:right;border-bottom:1px solid #e5e7eb;">16,00 €</td><td style="padding:7px;text-align:right;border-bottom:1px solid #e5e7eb;">720,00 €</td></tr>
<tr><td style="padding:7px;border-bottom:1px solid #e5e7eb;">Deux couches de peinture mate, plafonds</td><td style="padding:7px;text-align:center;border-bottom:1px solid #e5e7eb;">28 m²</td><td style="padding:7px;text-align:right;border-bottom:1px solid #e5e7eb;">18,00 €</td><td style="padding:7px;text-align:right;border-bottom:1px solid #e5e7eb;">504,00 €</td></tr></table>
<table style="width:45%;margin:10px 0 0 auto;border-collapse:collapse;">
<tr><td style="padding:5px;">Total HT</td><td style="padding:5px;text-align:right;">1 749,00 €</td></tr>
<tr><td style="padding:5px;">TVA 10 % (travaux dans un logement de plus de deux ans)</td><td style="padding:5px;text-align:right;">174,90 €</td></tr>
<tr style="font-weight:bold;background:#fef3c7;"><td style="padding:7px;">Total TTC</td><td style="padding:7px;text-align:right;">1 923,90 €</td></tr></table>
<p style="font-size:12px;">Acompte de 30 % à la signature, solde à la fin du chantier. Début des travaux sous trois semaines après acceptation ; durée estimée : quatre jours.</p>
<div style="margin-top:18px;padding:12px;border:2px dashed #b45309;border-radius:8px;"><strong>Bon pour accord</strong><br>Date, nom et signature du client, précédés de la mention manuscrite « Devis reçu avant l’exécution des travaux, bon pour accord » :<br><br><br></div></div>`,
  },
  {
    id: "quittance-loyer",
    title: "Quittance de Loyer Officielle (Bailleur → Locataire)",
    category: "admin",
    categoryLabel: "Courriers & Administratif",
    badge: "Logement",
    shortDesc: "La quittance que le bailleur remet au locataire qui a payé, avec le détail loyer et charges.",
    fields: [field("landlordName", "Bailleur", "Mme Nathalie Roux, 4 place Carnot, 21000 Dijon"), field("tenantName", "Locataire", "M. Hugo Garnier"),
      field("propertyAddress", "Adresse du logement loué", "17 rue Monge, appartement 3B, 21000 Dijon"), field("period", "Période payée", "novembre 2026")],
    html: `<div style="${H}font-size:14px;line-height:1.6;">
<h1 style="text-align:center;margin:0 0 4px;letter-spacing:2px;">QUITTANCE DE LOYER</h1>
<p style="text-align:center;margin:0 0 18px;">Période : <strong>{{period}}</strong></p>
<p><strong>Bailleur :</strong> {{landlordName}}<br><strong>Locataire :</strong> {{tenantName}}<br><strong>Logement :</strong> {{propertyAddress}}</p>
<p>Je soussigné(e), {{landlordName}}, propriétaire du logement désigné ci-dessus, déclare avoir reçu de {{tenantName}} la somme détaillée ci-dessous au titre du loyer et des charges de la période de {{period}}, et lui en donne quittance, sous réserve de tous mes droits.</p>
<table style="width:70%;margin:10px auto;border-collapse:collapse;">
<tr><td style="padding:6px;border:1px solid #94a3b8;">Loyer principal</td><td style="padding:6px;border:1px solid #94a3b8;text-align:right;">620,00 €</td></tr>
<tr><td style="padding:6px;border:1px solid #94a3b8;">Provision pour charges</td><td style="padding:6px;border:1px solid #94a3b8;text-align:right;">55,00 €</td></tr>
<tr style="font-weight:bold;"><td style="padding:6px;border:1px solid #94a3b8;">Total payé</td><td style="padding:6px;border:1px solid #94a3b8;text-align:right;">675,00 €</td></tr></table>
<p>Payé le ${TODAY}, par virement bancaire.</p>
<p style="font-size:12px;color:#475569;">Cette quittance annule tous les reçus qui auraient pu être donnés pour acompte sur la présente période. Le bailleur est tenu de la transmettre gratuitement au locataire qui en fait la demande (article 21 de la loi n° 89-462 du 6 juillet 1989).</p>
<p style="text-align:right;">Fait le ${TODAY}<br>Signature du bailleur :<br><br></p></div>`,
  },
  {
    id: "attestation-honneur",
    title: "Attestation sur l’Honneur (Modèle Officiel)",
    category: "admin",
    categoryLabel: "Courriers & Administratif",
    badge: "Officiel",
    shortDesc: "Déclarer par écrit un fait exact sous sa propre responsabilité, avec le rappel des sanctions.",
    fields: [field("fullName", "Prénom et nom", "Sophie Lambert"), field("birthInfo", "Date et lieu de naissance", "12 mars 1988 à Rennes (35)"),
      field("address", "Adresse", "9 boulevard de la Liberté, 35000 Rennes"), field("statement", "Ce que vous attestez", "ne pas avoir perçu d’allocation de la CAF au titre de l’année 2025")],
    html: `<div style="${H}font-size:14px;line-height:1.7;">
<h1 style="text-align:center;margin:0 0 24px;letter-spacing:2px;">ATTESTATION SUR L’HONNEUR</h1>
<p>Je soussigné(e) <strong>{{fullName}}</strong>,<br>né(e) le {{birthInfo}},<br>demeurant {{address}},</p>
<p>atteste sur l’honneur {{statement}}.</p>
<p>Je certifie que les informations ci-dessus sont exactes et complètes. Je suis informé(e) que l’établissement d’une attestation faisant état de faits matériellement inexacts, ou l’usage d’une telle attestation, est puni d’un an d’emprisonnement et de 15 000 € d’amende (article 441-7 du Code pénal).</p>
<p>Attestation établie pour servir et valoir ce que de droit.</p>
<p style="text-align:right;">Fait à ……………………, le ${TODAY}<br><br>Signature :<br><br></p></div>`,
  },
  {
    id: "attestation-hebergement",
    title: "Attestation d’Hébergement (Justificatif de Domicile)",
    category: "admin",
    categoryLabel: "Courriers & Administratif",
    badge: "Préfecture / CAF",
    shortDesc: "L’hébergeant certifie loger une personne à son domicile ; à joindre avec sa pièce d’identité et un justificatif.",
    fields: [field("hostName", "Hébergeant (prénom et nom)", "Marc Fontaine"), field("hostAddress", "Adresse de l’hébergeant", "23 rue Pasteur, 59000 Lille"),
      field("guestName", "Personne hébergée", "Amina Diallo, née le 5 juillet 1999 à Dakar (Sénégal)"), field("sinceDate", "Hébergée depuis le", "1er septembre 2026")],
    html: `<div style="${H}font-size:14px;line-height:1.7;">
<h1 style="text-align:center;margin:0 0 24px;letter-spacing:2px;">ATTESTATION D’HÉBERGEMENT</h1>
<p>Je soussigné(e) <strong>{{hostName}}</strong>, demeurant {{hostAddress}},</p>
<p>certifie sur l’honneur héberger à mon domicile, à titre gratuit et de façon continue, <strong>{{guestName}}</strong>, depuis le {{sinceDate}}.</p>
<p>Je joins à la présente attestation une copie de ma pièce d’identité et un justificatif de domicile à mon nom de moins de trois mois (facture d’énergie, avis d’imposition ou quittance de loyer).</p>
<p>Je suis informé(e) que la production d’une fausse attestation est punie d’un an d’emprisonnement et de 15 000 € d’amende (article 441-7 du Code pénal).</p>
<p>Fait pour servir et valoir ce que de droit.</p>
<p style="text-align:right;">Fait à ……………………, le ${TODAY}<br><br>Signature de l’hébergeant :<br><br></p></div>`,
  },
  {
    id: "demission",
    title: "Lettre de Démission (CDI / Période d’essai)",
    category: "travail-classic",
    categoryLabel: "Vie Professionnelle",
    badge: "Emploi",
    shortDesc: "Informer l’employeur de sa démission, sans motif, en précisant le point de départ du préavis.",
    fields: [field("senderName", "Vos prénom et nom", "Antoine Mercier"), field("jobTitle", "Votre poste", "conseiller de vente"),
      field("companyName", "Employeur", "Maison Bricolage Centre, Direction des ressources humaines")],
    html: `<div style="${H}font-size:14px;line-height:1.6;">
<p><strong>{{senderName}}</strong><br>Adresse : ……………………………………</p>
<p style="text-align:right;">{{companyName}}</p>
<p style="text-align:right;"><em>Le ${TODAY}</em></p>
<p><strong>Lettre recommandée avec accusé de réception ou remise en main propre contre décharge</strong></p>
<p><strong>Objet : démission</strong></p>
<p>Madame, Monsieur,</p>
<p>Par la présente, je vous informe de ma décision de démissionner du poste de {{jobTitle}} que j’occupe au sein de votre entreprise.</p>
<p>Mon préavis débutera à la date de première présentation de ce courrier. Conformément à ma convention collective et à mon contrat de travail, ma dernière journée dans l’entreprise devrait donc être le ………………… . Si je suis encore en période d’essai, seul le délai de prévenance prévu à l’article L1221-26 du Code du travail s’applique.</p>
<p>Je vous remercie de bien vouloir me remettre, à la fin de mon contrat, mon certificat de travail, mon reçu pour solde de tout compte et l’attestation destinée à France Travail.</p>
<p>Je vous prie d’agréer, Madame, Monsieur, l’expression de mes salutations distinguées.</p>
<p style="text-align:right;"><strong>{{senderName}}</strong></p></div>`,
  },
  {
    id: "rupture-conventionnelle",
    title: "Demande de Rupture Conventionnelle (Art. L1237-11)",
    category: "travail-classic",
    categoryLabel: "Vie Professionnelle",
    badge: "Code du travail",
    shortDesc: "Proposer à l’employeur un entretien pour convenir ensemble de la fin du contrat à durée indéterminée.",
    fields: [field("senderName", "Vos prénom et nom", "Claire Bonnet"), field("companyName", "Employeur", "Société Logistique Rhône-Alpes")],
    html: `<div style="${H}font-size:14px;line-height:1.6;">
<p><strong>{{senderName}}</strong><br>Adresse : ……………………………………</p>
<p style="text-align:right;">{{companyName}}<br>À l’attention de la direction</p>
<p style="text-align:right;"><em>Le ${TODAY}</em></p>
<p><strong>Objet : demande d’entretien en vue d’une rupture conventionnelle</strong></p>
<p>Madame, Monsieur,</p>
<p>Salarié(e) de votre entreprise en contrat à durée indéterminée depuis le ………………, je souhaite vous proposer de mettre fin à notre relation de travail d’un commun accord, dans le cadre de la rupture conventionnelle prévue aux articles L1237-11 et suivants du Code du travail.</p>
<p>Ce projet répond à une évolution professionnelle personnelle et non à un différend. Je souhaite qu’il se déroule dans les meilleures conditions, en assurant la transmission de mes dossiers en cours.</p>
<p>Je vous propose donc de nous rencontrer lors d’un premier entretien pour en discuter, notamment la date de fin du contrat et le montant de l’indemnité spécifique de rupture, qui ne peut être inférieur à l’indemnité légale de licenciement. Je pourrai m’y faire assister comme le prévoit l’article L1237-12.</p>
<p>Dans l’attente de votre retour, je vous prie d’agréer, Madame, Monsieur, l’expression de mes salutations distinguées.</p>
<p style="text-align:right;"><strong>{{senderName}}</strong></p></div>`,
  },
  {
    id: "preavis-logement",
    title: "Lettre de Préavis Logement / Résiliation de Bail",
    category: "admin",
    categoryLabel: "Courriers & Administratif",
    badge: "Loi 6 juil. 1989",
    shortDesc: "Donner congé de son logement loué, avec le délai de préavis d’un ou de trois mois selon le cas.",
    fields: [field("tenantName", "Locataire(s)", "Lucas et Emma Girard"), field("landlordName", "Bailleur ou agence", "Agence Immo Sud, 14 cours Mirabeau, 13100 Aix-en-Provence"),
      field("propertyAddress", "Adresse du logement", "6 impasse des Oliviers, 13090 Aix-en-Provence")],
    html: `<div style="${H}font-size:14px;line-height:1.6;">
<p><strong>{{tenantName}}</strong><br>{{propertyAddress}}</p>
<p style="text-align:right;">{{landlordName}}</p>
<p style="text-align:right;"><em>Le ${TODAY}</em></p>
<p><strong>Lettre recommandée avec accusé de réception</strong></p>
<p><strong>Objet : congé du logement situé {{propertyAddress}}</strong></p>
<p>Madame, Monsieur,</p>
<p>Je vous informe par la présente de ma décision de quitter le logement que je loue à l’adresse ci-dessus et de mettre fin au bail, conformément à l’article 15 de la loi n° 89-462 du 6 juillet 1989.</p>
<p>Le délai de préavis est de trois mois pour un logement vide. Il est réduit à un mois pour un logement meublé, pour un logement situé en zone tendue, ou dans les cas prévus par la loi (obtention d’un premier emploi, mutation, perte d’emploi, nouvel emploi consécutif à une perte d’emploi, état de santé, bénéficiaire du RSA ou de l’AAH, attribution d’un logement social). Le cas échéant, je joins le justificatif correspondant.</p>
<p>Mon préavis court à compter de la réception de ce courrier. Je vous propose de convenir ensemble d’une date pour l’état des lieux de sortie et la remise des clés, et vous remercie de me restituer le dépôt de garantie dans les délais légaux (un mois si l’état des lieux de sortie est conforme à celui d’entrée, deux mois dans le cas contraire).</p>
<p>Je vous prie d’agréer, Madame, Monsieur, l’expression de mes salutations distinguées.</p>
<p style="text-align:right;"><strong>{{tenantName}}</strong></p></div>`,
  },
  {
    id: "report",
    title: "Rapport Professionnel / Rapport de Stage structuré",
    category: "business",
    categoryLabel: "Gestion & Entreprise",
    badge: "Rapport",
    shortDesc: "Un plan complet de rapport : synthèse, contexte, missions, résultats, recommandations et annexes.",
    html: `<div style="font-family:Arial,sans-serif;font-size:13.5px;line-height:1.6;">
<div style="padding:40px 20px;text-align:center;border:2px solid #334155;border-radius:10px;">
<h1 style="margin:0;font-size:26px;">Titre du rapport</h1>
<p style="margin:10px 0 0;font-size:15px;">Sous-titre : rapport de stage ou rapport d’activité</p>
<p style="margin:18px 0 0;">Auteur : Prénom Nom — Formation ou service<br>Organisme d’accueil : nom de l’entreprise<br>Tuteur ou responsable : Prénom Nom<br>Remis le ${TODAY}</p></div>
<h2 style="color:#334155;">Synthèse</h2>
<p>En dix lignes au plus : l’objet du rapport, ce qui a été fait, les trois résultats principaux et la recommandation essentielle. Un lecteur pressé ne lira que cette partie.</p>
<h2 style="color:#334155;">1. Contexte et objectifs</h2>
<p>Présentation de l’organisation (activité, effectif, position sur son marché), du service concerné et de la demande à l’origine du travail. Formulez les objectifs de manière mesurable.</p>
<h2 style="color:#334155;">2. Missions réalisées et méthode</h2>
<ul><li>Mission 1 : description, outils utilisés, interlocuteurs</li><li>Mission 2 : description, difficultés rencontrées et solutions trouvées</li><li>Méthode : sources, entretiens, données analysées, calendrier</li></ul>
<h2 style="color:#334155;">3. Résultats</h2>
<table style="width:100%;border-collapse:collapse;"><tr style="background:#e2e8f0;"><th style="padding:6px;border:1px solid #94a3b8;">Indicateur</th><th style="padding:6px;border:1px solid #94a3b8;">Avant</th><th style="padding:6px;border:1px solid #94a3b8;">Après</th><th style="padding:6px;border:1px solid #94a3b8;">Écart</th></tr>
<tr><td style="padding:6px;border:1px solid #94a3b8;">Délai moyen de traitement</td><td style="padding:6px;border:1px solid #94a3b8;">5 jours</td><td style="padding:6px;border:1px solid #94a3b8;">3 jours</td><td style="padding:6px;border:1px solid #94a3b8;">−40 %</td></tr></table>
<h2 style="color:#334155;">4. Analyse et recommandations</h2>
<p>Ce que les résultats montrent, leurs limites, puis des recommandations classées par priorité, chacune avec son coût estimé et son responsable.</p>
<h2 style="color:#334155;">5. Bilan personnel</h2>
<p>Compétences acquises, apports de l’expérience et perspectives professionnelles (pour un rapport de stage).</p>
<h2 style="color:#334155;">Annexes</h2>
<p>Glossaire, tableaux détaillés, documents de travail, bibliographie.</p></div>`,
  },
  {
    id: "meeting",
    title: "Compte-Rendu de Réunion / Procès-Verbal",
    category: "business",
    categoryLabel: "Gestion & Entreprise",
    badge: "Réunion",
    shortDesc: "Présents, ordre du jour, décisions et tableau des actions avec responsables et échéances.",
    html: `<div style="font-family:Arial,sans-serif;font-size:13.5px;line-height:1.55;">
<h1 style="margin:0;color:#1d4ed8;">Compte-rendu de réunion</h1>
<p style="margin:4px 0 14px;">Réunion du ${TODAY}, de 10 h 00 à 11 h 30 — salle de réunion du 2e étage / visioconférence</p>
<table style="width:100%;border-collapse:collapse;margin-bottom:12px;">
<tr><td style="width:30%;padding:6px;background:#eff6ff;"><strong>Animateur</strong></td><td style="padding:6px;">Prénom Nom, fonction</td></tr>
<tr><td style="padding:6px;background:#eff6ff;"><strong>Secrétaire de séance</strong></td><td style="padding:6px;">Prénom Nom</td></tr>
<tr><td style="padding:6px;background:#eff6ff;"><strong>Présents</strong></td><td style="padding:6px;">Liste des participants</td></tr>
<tr><td style="padding:6px;background:#eff6ff;"><strong>Excusés</strong></td><td style="padding:6px;">Liste des absents excusés</td></tr></table>
<h2 style="color:#1d4ed8;font-size:16px;">Ordre du jour</h2>
<ol><li>Validation du compte-rendu précédent</li><li>Point d’avancement du projet</li><li>Budget du trimestre</li><li>Questions diverses</li></ol>
<h2 style="color:#1d4ed8;font-size:16px;">Points abordés et décisions</h2>
<p><strong>1. Compte-rendu précédent</strong> — adopté sans modification.</p>
<p><strong>2. Avancement</strong> — résumé des échanges, points de blocage et décision prise.</p>
<p><strong>3. Budget</strong> — montant présenté, arbitrages, décision adoptée à l’unanimité ou à la majorité.</p>
<p><strong>4. Questions diverses</strong> — sujets soulevés et suites à donner.</p>
<h2 style="color:#1d4ed8;font-size:16px;">Plan d’actions</h2>
<table style="width:100%;border-collapse:collapse;"><tr style="background:#1d4ed8;color:#ffffff;"><th style="padding:6px;text-align:left;">Action</th><th style="padding:6px;">Responsable</th><th style="padding:6px;">Échéance</th></tr>
<tr><td style="padding:6px;border-bottom:1px solid #cbd5e1;">Envoyer le planning révisé à l’équipe</td><td style="padding:6px;text-align:center;border-bottom:1px solid #cbd5e1;">Prénom Nom</td><td style="padding:6px;text-align:center;border-bottom:1px solid #cbd5e1;">sous 8 jours</td></tr>
<tr><td style="padding:6px;border-bottom:1px solid #cbd5e1;">Obtenir deux devis fournisseurs</td><td style="padding:6px;text-align:center;border-bottom:1px solid #cbd5e1;">Prénom Nom</td><td style="padding:6px;text-align:center;border-bottom:1px solid #cbd5e1;">prochaine réunion</td></tr></table>
<p style="margin-top:14px;"><strong>Prochaine réunion :</strong> date, heure et lieu.</p></div>`,
  },
  {
    id: "contract",
    title: "Contrat de Prestation de Services & Confidentialité (NDA)",
    category: "business",
    categoryLabel: "Gestion & Entreprise",
    badge: "Juridique Pro",
    shortDesc: "Un contrat entre un client et un prestataire : objet, prix, délais, propriété des livrables et confidentialité.",
    html: `<div style="${H}font-size:13.5px;line-height:1.6;">
<h1 style="text-align:center;margin:0 0 18px;">CONTRAT DE PRESTATION DE SERVICES</h1>
<p><strong>Entre les soussignés :</strong></p>
<p>La société ……………………, [forme sociale] au capital de ………… €, immatriculée au RCS de ………… sous le numéro …………, dont le siège est situé ……………………, représentée par ……………………, ci-après « le Client »,</p>
<p>et ……………………, [entreprise individuelle ou société], SIRET ……………………, demeurant ou domiciliée ……………………, ci-après « le Prestataire ».</p>
<h3>Article 1 — Objet</h3>
<p>Le Prestataire s’engage à réaliser pour le Client les prestations décrites en annexe 1 (cahier des charges), qui fait partie intégrante du contrat.</p>
<h3>Article 2 — Durée et délais</h3>
<p>Le contrat prend effet à sa signature et s’achève à la livraison acceptée des prestations. Le calendrier de réalisation figure en annexe 1 ; tout retard imputable à l’une des parties est signalé par écrit à l’autre sans délai.</p>
<h3>Article 3 — Prix et paiement</h3>
<p>Les prestations sont facturées ………… € HT, TVA en sus au taux en vigueur. Un acompte de 30 % est versé à la signature, le solde à réception de la facture finale, payable sous 30 jours. Tout retard de paiement entraîne des pénalités au taux de trois fois le taux d’intérêt légal et l’indemnité forfaitaire de 40 € prévue par le Code de commerce.</p>
<h3>Article 4 — Obligations des parties</h3>
<p>Le Prestataire exécute sa mission avec soin, selon les règles de l’art, et tient le Client informé de son avancement. Le Client fournit en temps utile les informations et accès nécessaires.</p>
<h3>Article 5 — Propriété des livrables</h3>
<p>Après paiement intégral du prix, les droits patrimoniaux sur les livrables créés spécifiquement pour le Client lui sont cédés pour le monde entier et pour la durée légale de protection, pour les usages décrits en annexe 1.</p>
<h3>Article 6 — Confidentialité</h3>
<p>Chaque partie s’engage à garder strictement confidentielles les informations de toute nature communiquées par l’autre partie à l’occasion du contrat, à ne les utiliser que pour son exécution et à ne les divulguer qu’aux personnes qui ont besoin de les connaître, tenues à la même obligation. Cet engagement demeure pendant toute la durée du contrat et cinq ans après son terme. Ne sont pas confidentielles les informations déjà publiques ou connues de la partie qui les reçoit avant leur communication.</p>
<h3>Article 7 — Responsabilité</h3>
<p>La responsabilité du Prestataire, toutes causes confondues, est limitée au montant hors taxes du contrat, sauf faute lourde ou dolosive.</p>
<h3>Article 8 — Résiliation</h3>
<p>En cas de manquement grave de l’une des parties, non réparé quinze jours après une mise en demeure par lettre recommandée avec accusé de réception, l’autre partie peut résilier le contrat de plein droit. Les prestations réalisées restent dues.</p>
<h3>Article 9 — Droit applicable et litiges</h3>
<p>Le contrat est soumis au droit français. Les parties recherchent d’abord une solution amiable ; à défaut, le litige est porté devant le tribunal compétent du siège du Client.</p>
<p>Fait en deux exemplaires originaux, le ${TODAY}.</p>
<table style="width:100%;margin-top:16px;"><tr><td style="width:50%;vertical-align:top;">Pour le Client<br>(nom, qualité, signature)<br><br><br></td><td style="vertical-align:top;">Pour le Prestataire<br>(nom, qualité, signature)<br><br><br></td></tr></table></div>`,
  },
];

export { CLASSIC_TEMPLATES };
