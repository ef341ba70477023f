// The shape shared by the letter models of the embedded catalogue: the sender and recipient fields,
// the letter's frame, and the catalogue's categories.

const field = (id, label, placeholder, type = "text") => ({ id, label, type, placeholder });

const SENDER_FIELDS = [field("senderName", "Vos prénom et nom", "Camille Martin"), field("senderAddress", "Votre adresse", "12 rue des Lilas, 75011 Paris", "textarea")];
const RECIPIENT_FIELDS = [field("recipientName", "Destinataire", "Service client"), field("recipientAddress", "Adresse du destinataire", "1 avenue de la République, 75011 Paris", "textarea")];

const CATEGORIES = [
  { id: "discrimination", label: "Discrimination & Racisme", icon: "ShieldAlert" },
  { id: "logement", label: "Logement & Caution", icon: "Home" },
  { id: "etudiants", label: "Étudiants, Lycée & Collège", icon: "GraduationCap" },
  { id: "oqtf", label: "OQTF & Droit des Étrangers", icon: "Globe" },
  { id: "urgences", label: "Urgences & Refus de plainte", icon: "LifeBuoy" },
  { id: "tds", label: "TDS (Travail du Sexe)", icon: "Heart" },
  { id: "handicap", label: "Handicap & Droits MDPH", icon: "Accessibility" },
  { id: "travail", label: "Travail, Salaires & Congés", icon: "Briefcase" },
  { id: "arnaques", label: "Arnaques & Fraudes", icon: "ShieldAlert" },
  { id: "conso", label: "Achats, SAV & Transports", icon: "ShoppingBag" },
  { id: "banque", label: "Banque & Abonnements", icon: "CreditCard" },
  { id: "assurances", label: "Assurances Auto & Habitation", icon: "Shield" },
  { id: "dettes", label: "Factures & Recouvrement", icon: "AlertTriangle" },
  { id: "voisinage", label: "Voisinage & Copropriété", icon: "Users" },
  { id: "famille", label: "Famille, Enfance & Proches", icon: "HeartHandshake" },
  { id: "sante", label: "Santé & Mutuelle", icon: "Activity" },
  { id: "impots", label: "Impôts & Démarches", icon: "Landmark" },
  { id: "artistes", label: "Artistes & Musique", icon: "Music" },
  { id: "deces", label: "Décès, Succession & État civil", icon: "HeartHandshake" },
];

const QUEBEC_LABELS = {
  "immigration-qc": "Immigration (Québec)",
  "logement-qc": "Logement (Québec)",
  "travail-qc": "Travail (Québec)",
  "conso-qc": "Consommation (Québec)",
  "petites-creances-qc": "Petites créances (Québec)",
  "police-qc": "Police & Déontologie (Québec)",
};

const LABELS = Object.fromEntries([...CATEGORIES.map(({ id, label }) => [id, label]), ...Object.entries(QUEBEC_LABELS)]);

/**
 * One letter model. The sender and recipient fields come first; `fields` adds the model's own.
 * @param {{id: string, category: string, title: string, shortDesc: string, legalRef: string, deliveryMode?: string,
 *   replyDeadline?: string, tips: string[], fields: object[], defaults?: Record<string, string>, subject: string,
 *   body: string, recipient?: string}} model
 */
function letterModel({ id, category, title, shortDesc, legalRef, deliveryMode = "Lettre recommandée avec accusé de réception",
  replyDeadline = "", tips, fields, defaults = {}, subject, body, recipient = "{{recipientName}}\n{{recipientAddress}}" }) {
  return {
    id,
    title,
    category,
    categoryLabel: LABELS[category],
    jurisdiction: category.endsWith("-qc") ? "QC" : "FR",
    shortDesc,
    legalRef,
    deliveryMode,
    replyDeadline,
    tips,
    fields: [...SENDER_FIELDS, ...RECIPIENT_FIELDS, ...fields],
    defaults,
    letter: {
      sender: "{{senderName}}\n{{senderAddress}}",
      recipient,
      date: "",
      subject,
      body,
      signatory: "{{senderName}}",
    },
  };
}

export { CATEGORIES, QUEBEC_LABELS, field, letterModel };
