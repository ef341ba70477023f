// The local phishing check of the reader: a score from the sender's display name, the links and the
// tone of the message, and the verdict shown in the safety pill. Pure.

const NAMED_SENDER = /^\s*"?([^"<]*?)"?\s+<([^>]+)>\s*$/;
const ADDRESS_SHAPE = /[a-z0-9._%+-]+@[a-z0-9.-]+\.[a-z]{2,}/i;
const LINK = /https?:\/\/[^\s"'<>()]+/gi;
const RAW_IP_HOST = /^https?:\/\/\d{1,3}\.\d{1,3}\.\d{1,3}\.\d{1,3}(?::|\/|$)/;
const URGENT_TONE = /(suspendu|bloqu[ée]|vérifi(er|ez) d'urgence|amende impay[ée]e|colis bloqu[ée]|rib|carte bancaire expir)/i;
const LINKS_EXAMINED = 60;

const SUMMARIES = Object.freeze({
  danger: "Alerte sécurité : message suspect détecté localement",
  caution: "Vigilance recommandée avant de cliquer sur un lien",
  safe: "Aucun signal d’hameçonnage détecté",
});

const ICONS = Object.freeze({ safe: "🛡️", caution: "⚠️", danger: "🚨" });

// Links to this machine are the user's own services; they count for nothing in either rule.
function isLoopback(link) {
  return /^https?:\/\/(localhost|127\.0\.0\.1)(?=[:/]|$)/.test(link);
}

function hostPart(link) {
  const rest = link.replace(/^https?:\/\//, "");
  const end = rest.search(/[/?#]/);
  return end < 0 ? rest : rest.slice(0, end);
}

/**
 * @param {{from?: string, subject?: string, html?: string, text?: string}} message
 * @returns {{level: "safe"|"caution"|"danger", summary: string, warnings: string[], score: number}}
 */
function safetyVerdict(message) {
  let score = 0;
  const warnings = [];
  const from = String(message?.from ?? "");
  const named = NAMED_SENDER.exec(from);
  if (named) {
    const shown = named[1].toLowerCase().match(ADDRESS_SHAPE)?.[0];
    const real = named[2].trim().toLowerCase();
    if (shown && shown !== real) {
      score += 55;
      warnings.push(`Nom d’affichage trompeur : affiche « ${shown} » mais l’expéditeur réel est « ${real} ».`);
    }
  }

  const content = `${message?.html ?? ""}\n${message?.text ?? ""}`;
  const links = (content.match(LINK) ?? []).slice(0, LINKS_EXAMINED).map((link) => link.toLowerCase());
  const examined = links.filter((link) => !isLoopback(link));
  const unencrypted = examined.some((link) => link.startsWith("http://"));
  const rawIp = examined.some((link) => RAW_IP_HOST.test(link));
  const international = examined.some((link) => hostPart(link).includes("xn--"));
  if (rawIp) {
    score += 45;
    warnings.push("Contient un lien vers une adresse IP brute au lieu d’un nom de domaine officiel.");
  }
  if (international) {
    score += 40;
    warnings.push("Contient un nom de domaine internationalisé suspect (xn--) pouvant imiter une marque.");
  }
  if (unencrypted) {
    score += 15;
    warnings.push("Contient au moins un lien non chiffré (http://).");
  }

  const tone = `${message?.subject ?? ""} ${message?.text ?? ""}`.toLowerCase();
  const suspiciousLinks = rawIp || international || unencrypted;
  if (URGENT_TONE.test(tone) && (suspiciousLinks || warnings.length > 0)) {
    score += 25;
    warnings.push("Ton d’urgence administrative/bancaire combiné à un lien douteux.");
  }

  const level = score >= 45 ? "danger" : score >= 15 ? "caution" : "safe";
  return { level, summary: SUMMARIES[level], warnings: level === "safe" ? [] : warnings, score };
}

/** The pill's icon for a level. */
function verdictIcon(level) {
  return ICONS[level] ?? ICONS.safe;
}

export { safetyVerdict, verdictIcon };
