// Page layouts shared by the international documents: a letter, a résumé and an invoice, each
// with inline styles so that the editor keeps them in .docx and PDF.

/** Today's date in the long form of a locale ("December 14, 2026", "14. Dezember 2026"…). */
const longDate = (locale) => new Date().toLocaleDateString(locale, { day: "numeric", month: "long", year: "numeric" });

const BODY = "font-family:Georgia,serif;font-size:14px;line-height:1.6;";

/**
 * A formal letter: sender block, recipient block, place and date, subject, paragraphs, signature.
 * @param {{locale: string, from: string, to: string, subject: string, paragraphs: string[], closing: string,
 *   signature: string, datePrefix?: string, notice?: string}} letter
 */
function letterHtml({ locale, from, to, subject, paragraphs, closing, signature, datePrefix = "", notice = "" }) {
  return `<div style="${BODY}">
<p>${from}</p>
<p style="text-align:right;">${to}</p>
<p style="text-align:right;"><em>${datePrefix}${longDate(locale)}</em></p>
${notice ? `<p><strong>${notice}</strong></p>\n` : ""}<p><strong>${subject}</strong></p>
${paragraphs.map((paragraph) => `<p>${paragraph}</p>`).join("\n")}
<p>${closing}</p>
<p style="text-align:right;"><strong>${signature}</strong></p></div>`;
}

/**
 * A one-column résumé with a coloured header.
 * @param {{accent: string, name: string, headline: string, contact: string, sections: [string, string][]}} resume
 */
function resumeHtml({ accent, name, headline, contact, sections }) {
  return `<div style="font-family:Arial,sans-serif;font-size:13px;line-height:1.5;">
<div style="padding:16px 18px;border-bottom:4px solid ${accent};">
<h1 style="margin:0;font-size:25px;color:${accent};">${name}</h1>
<p style="margin:4px 0 0;font-size:15px;"><strong>${headline}</strong></p>
<p style="margin:4px 0 0;">${contact}</p></div>
${sections.map(([title, html]) => `<h2 style="margin:16px 0 4px;font-size:15px;color:${accent};text-transform:uppercase;letter-spacing:1px;">${title}</h2>\n${html}`).join("\n")}</div>`;
}

const CELL = "padding:7px;border-bottom:1px solid #e2e8f0;";

/**
 * An invoice: seller and client, reference lines, item rows, totals and payment terms.
 * @param {{accent: string, title: string, seller: string, client: string, references: string[], headers: string[],
 *   rows: string[][], totals: [string, string][], terms: string}} invoice
 */
function invoiceHtml({ accent, title, seller, client, references, headers, rows, totals, terms }) {
  const head = headers.map((text, i) => `<th style="padding:7px;text-align:${i === 0 ? "left" : "right"};">${text}</th>`).join("");
  const body = rows.map((row) => `<tr>${row.map((text, i) => `<td style="${CELL}text-align:${i === 0 ? "left" : "right"};">${text}</td>`).join("")}</tr>`).join("\n");
  const sums = totals.map(([label, amount], i) => `<tr${i === totals.length - 1 ? ` style="font-weight:bold;background:${accent}22;"` : ""}><td style="padding:6px;">${label}</td><td style="padding:6px;text-align:right;">${amount}</td></tr>`).join("");
  return `<div style="font-family:Arial,sans-serif;font-size:13px;">
<table style="width:100%;border-collapse:collapse;"><tr>
<td style="vertical-align:top;">${seller}</td>
<td style="vertical-align:top;text-align:right;"><h1 style="margin:0;color:${accent};">${title}</h1><p style="margin:4px 0;">${references.join("<br>")}</p></td></tr></table>
<div style="margin:14px 0;padding:10px 14px;border:1px solid #cbd5e1;border-radius:8px;">${client}</div>
<table style="width:100%;border-collapse:collapse;"><tr style="background:${accent};color:#ffffff;">${head}</tr>
${body}</table>
<table style="width:48%;margin:10px 0 0 auto;border-collapse:collapse;">${sums}</table>
<p style="margin-top:16px;font-size:12px;color:#475569;">${terms}</p></div>`;
}

export { invoiceHtml, letterHtml, longDate, resumeHtml };
