// Pure rules of the password vault: the audit of the saved passwords, the health pill and the
// password generator.

const GENERATOR_ALPHABET = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789!@#$%&*-_";
const GENERATED_LENGTH = 16;

/**
 * @typedef {Object} VaultAudit
 * @property {number} total
 * @property {number} strongCount
 * @property {string[]} weakIds    entries whose password is not strong
 * @property {string[]} reusedIds  entries whose password another entry shares
 * @property {number} score        10 to 100; 100 for an empty list
 */

/** At least 12 characters and three of the four classes. @param {string} password */
function isStrongPassword(password) {
  if (password.length < 12) return false;
  const classes = [/[A-Z]/, /[a-z]/, /[0-9]/, /[^A-Za-z0-9]/].filter((pattern) => pattern.test(password)).length;
  return classes >= 3;
}

/** @param {Array<{id?: unknown, password?: unknown}>} entries @returns {VaultAudit} */
function auditPasswords(entries) {
  const list = Array.isArray(entries) ? entries : [];
  const byPassword = new Map();
  const weak = new Set();
  let strongCount = 0;
  for (const entry of list) {
    const id = String(entry?.id ?? "");
    const password = String(entry?.password ?? "");
    if (!byPassword.has(password)) byPassword.set(password, []);
    byPassword.get(password).push(id);
    if (isStrongPassword(password)) strongCount += 1;
    else if (id) weak.add(id);
  }
  const reused = new Set();
  for (const ids of byPassword.values()) {
    if (ids.length >= 2) for (const id of ids) reused.add(id);
  }
  const total = list.length;
  const penalty = (weak.size * 18 + reused.size * 15) / Math.max(1, total / 2);
  const score = total === 0 ? 100 : Math.min(100, Math.max(10, Math.round(100 - penalty)));
  return { total, strongCount, weakIds: [...weak], reusedIds: [...reused], score };
}

/** The health pill's colour for a score. @param {number} score */
function healthColour(score) {
  if (score >= 80) return "#059669";
  if (score >= 55) return "#d97706";
  return "#dc2626";
}

/** "🛡️ Santé : 34 % • 0/3 forts • ⚠️ 3 réutilisé(s)". @param {VaultAudit} audit */
function healthText(audit) {
  const reused = audit.reusedIds.length > 0 ? ` • ⚠️ ${audit.reusedIds.length} réutilisé(s)` : "";
  return `🛡️ Santé : ${audit.score} % • ${audit.strongCount}/${audit.total} forts${reused}`;
}

/**
 * A 16-character password, each character drawn by a random 32-bit value modulo the alphabet.
 * @param {(array: Uint32Array) => Uint32Array} [randomValues] crypto.getRandomValues by default
 */
function generatePassword(randomValues = (array) => crypto.getRandomValues(array)) {
  const values = randomValues(new Uint32Array(GENERATED_LENGTH));
  return Array.from(values, (value) => GENERATOR_ALPHABET[value % GENERATOR_ALPHABET.length]).join("");
}

/** Entries whose title, username and category contain the search, ignoring case. */
function filterEntries(entries, search) {
  const needle = String(search ?? "").toLowerCase();
  if (!needle) return entries;
  return entries.filter((entry) =>
    [entry?.title, entry?.username, entry?.category].map((v) => String(v ?? "")).join(" ").toLowerCase().includes(needle));
}

export { GENERATOR_ALPHABET, auditPasswords, filterEntries, generatePassword, healthColour, healthText, isStrongPassword };
