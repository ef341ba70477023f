/*
 * Holds the two pages sent to phones: a fixed PIN form and the transfer page, whose script gets
 * the PIN written in by render_quick_drop_page. The form sends the PIN as a pin query parameter to
 * /, the parameter the handler reads; its input takes up to ten characters, room for both the
 * six-digit PIN and the ten-digit replacement. The transfer page's script adds that PIN to every
 * request: it polls /api/state every 2500 ms for the note and file list, uploads chosen files one
 * at a time as POST /upload with a name parameter, sends the note as POST /api/note and links each
 * shared file as /download/ followed by its id.
 */
#include "drop_pages.h"

#include "core/json_decode.h"

namespace vone::lan {

namespace {

// One line, as phones receive it.
constexpr std::string_view PIN_PAGE_TEXT =
    "<!DOCTYPE html><html lang='fr'><head><meta charset='utf-8'>"
    "<meta name='viewport' content='width=device-width,initial-scale=1'>"
    "<title>Code PIN requis - Velmarix Drop</title><style>"
    "body{font-family:system-ui,sans-serif;background:#0b1120;color:#f8fafc;display:flex;align-items:center;"
    "justify-content:center;min-height:100vh;margin:0;padding:20px}"
    ".card{max-width:380px;width:100%;background:#111827;border:1px solid #334155;border-radius:18px;padding:24px;"
    "text-align:center}"
    "input{width:100%;padding:12px;border-radius:10px;border:1px solid #334155;background:#0f172a;color:#fff;"
    "font-size:1.3rem;text-align:center;letter-spacing:6px;margin:14px 0;box-sizing:border-box}"
    "button{width:100%;padding:12px;border:none;border-radius:10px;background:linear-gradient(135deg,#06b6d4,#2563eb);"
    "color:#fff;font-weight:700;font-size:1rem;cursor:pointer}"
    "</style></head><body><form class='card' method='GET' action='/'><h2>Velmarix Drop</h2>"
    "<p style='color:#94a3b8;font-size:0.9rem'>Entrez le code PIN a 6 chiffres affiche sur votre ordinateur.</p>"
    "<input name='pin' inputmode='numeric' maxlength='10' placeholder='000000' required>"
    "<button type='submit'>Se connecter</button></form></body></html>";

// Appears once in the script, as the whole right-hand side of const PIN, so the JSON text that
// replaces it, quotes included, becomes a string literal. The script's formatSize divides by 1024
// up to Go, so 1536 bytes shows as 1.5 Ko and 500 as 500 o. An upload counts as received only when
// its answer is a 2xx, and polling overwrites the note box only while it is unfocused and not
// edited since the last successful send.
constexpr std::string_view PIN_PLACEHOLDER = "__VELMARIX_DROP_PIN__";

// File names and the note always go in through textContent and value: the page's policy allows inline
// script, so markup built from a shared file's name would run with access to the PIN.
constexpr std::string_view PHONE_PAGE = R"PAGE(<!DOCTYPE html>
<html lang="fr">
<head>
<meta charset="UTF-8">
<meta name="viewport" content="width=device-width, initial-scale=1.0">
<title>Velmarix Drop — Pont PC ↔ Mobile</title>
<style>
*{box-sizing:border-box}
body{margin:0;font-family:system-ui,-apple-system,"Segoe UI",Roboto,sans-serif;color:#f8fafc;
background:#0b1120;background-image:radial-gradient(circle at 15% 0%,rgba(6,182,212,.14),transparent 45%),
radial-gradient(circle at 100% 100%,rgba(124,58,237,.14),transparent 45%);background-attachment:fixed;min-height:100vh}
.wrap{max-width:540px;margin:0 auto;padding:18px 14px 40px}
.hdr{display:flex;align-items:center;justify-content:space-between;gap:12px;margin-bottom:16px}
.hdr h1{font-size:1.35rem;margin:0 0 4px}
.muted{color:#94a3b8;font-size:.9rem;line-height:1.4;overflow-wrap:anywhere}
.pill{flex:none;background:rgba(34,197,94,.15);color:#4ade80;border:1px solid rgba(34,197,94,.4);border-radius:999px;
padding:5px 12px;font-size:.8rem;font-weight:600}
.card{background:rgba(17,24,39,.82);border:1px solid #1e293b;border-radius:18px;padding:18px;margin-bottom:14px}
.card h2{font-size:1.05rem;margin:0 0 8px}
.btn{display:inline-block;border:none;border-radius:12px;padding:12px 16px;color:#fff;font-weight:700;font-size:1rem;
cursor:pointer;text-decoration:none;text-align:center;background:linear-gradient(135deg,#06b6d4,#2563eb,#7c3aed)}
#pickBtn{width:100%;margin:10px 0 8px}
.btn-soft{background:#1e293b;border:1px solid #334155}
.file-row{display:flex;align-items:center;gap:10px;background:#0f172a;border:1px solid #1e293b;border-radius:12px;
padding:10px 12px;margin-top:8px}
.file-info{flex:1;min-width:0}
.file-name{font-weight:700;color:#f8fafc;white-space:nowrap;overflow:hidden;text-overflow:ellipsis}
.file-size{color:#94a3b8;font-size:.82rem}
.file-row .btn{flex:none;padding:9px 12px;font-size:.88rem}
textarea{width:100%;min-height:110px;resize:vertical;border-radius:12px;border:1px solid #334155;background:#0f172a;
color:#f8fafc;padding:12px;font:inherit;font-size:1rem}
.row{display:flex;gap:10px;margin:10px 0 6px}
.row .btn{flex:1}
</style>
</head>
<body>
<div class="wrap">
<div class="hdr">
<div><h1>📡 Velmarix Drop</h1><div class="muted">Transfert Wi-Fi privé • 0 internet, 0 cloud</div></div>
<span class="pill">Connecté</span>
</div>
<div class="card">
<h2>📤 Envoyer vers l'ordinateur</h2>
<div class="muted">Choisissez des photos, vidéos ou documents depuis votre téléphone : ils arrivent aussitôt dans <em>Velmarix Drop</em>.</div>
<input type="file" id="upInput" multiple hidden>
<button type="button" id="pickBtn" class="btn">📲 Choisir des fichiers à envoyer</button>
<div id="upStatus" class="muted"></div>
</div>
<div class="card">
<h2>📥 Fichiers disponibles depuis l'ordinateur</h2>
<div id="dlList" class="muted">Chargement…</div>
</div>
<div class="card">
<h2>📋 Note &amp; lien instantané PC ↔ Téléphone</h2>
<textarea id="noteBox" placeholder="Collez un lien ou un texte à envoyer au PC…"></textarea>
<div class="row">
<button type="button" id="sendNoteBtn" class="btn">Envoyer vers le PC</button>
<button type="button" id="copyNoteBtn" class="btn btn-soft">Copier</button>
</div>
<div id="noteSt" class="muted"></div>
</div>
</div>
<script>
const PIN = __VELMARIX_DROP_PIN__;
const upInput = document.getElementById("upInput");
const upStatus = document.getElementById("upStatus");
const dlList = document.getElementById("dlList");
const noteBox = document.getElementById("noteBox");
const noteSt = document.getElementById("noteSt");
let noteDirty = false;
let shownFiles = null;

function formatSize(bytes) {
  if (!bytes) return "0 o";
  const units = ["o", "Ko", "Mo", "Go"];
  let value = bytes;
  let unit = 0;
  while (value >= 1024 && unit < units.length - 1) {
    value /= 1024;
    unit += 1;
  }
  return (unit === 0 ? String(value) : value.toFixed(1)) + " " + units[unit];
}

document.getElementById("pickBtn").addEventListener("click", () => upInput.click());

upInput.addEventListener("change", async () => {
  const files = Array.from(upInput.files || []);
  if (!files.length) return;
  let successes = 0;
  for (let i = 0; i < files.length; i++) {
    const file = files[i];
    upStatus.textContent = "Envoi de " + file.name + " (" + (i + 1) + "/" + files.length + ")…";
    try {
      const answer = await fetch("/upload?pin=" + encodeURIComponent(PIN) + "&name=" + encodeURIComponent(file.name),
        { method: "POST", body: file });
      if (answer.ok) successes++;
    } catch (e) {}
  }
  upStatus.textContent = "✅ " + successes + " / " + files.length + " fichier(s) reçu(s) sur votre ordinateur !";
  upInput.value = "";
});

document.getElementById("sendNoteBtn").addEventListener("click", async () => {
  try {
    const answer = await fetch("/api/note?pin=" + encodeURIComponent(PIN), { method: "POST", body: noteBox.value });
    if (answer.ok) {
      noteDirty = false;
      noteSt.textContent = "✅ Texte envoyé sur l’ordinateur !";
    }
  } catch (e) {}
});

document.getElementById("copyNoteBtn").addEventListener("click", async () => {
  try {
    await navigator.clipboard.writeText(noteBox.value);
    noteSt.textContent = "📋 Copié !";
  } catch (e) {}
});

noteBox.addEventListener("input", () => { noteDirty = true; });

function showFiles(files) {
  // The list is rebuilt only when it changed, so that a row being tapped is not replaced under the finger.
  const key = JSON.stringify(files === undefined ? null : files);
  if (key === shownFiles) return;
  shownFiles = key;
  dlList.replaceChildren();
  if (!Array.isArray(files) || !files.length) {
    dlList.textContent = "Aucun fichier partagé depuis le PC pour l’instant.";
    return;
  }
  for (const file of files) {
    const row = document.createElement("div");
    row.className = "file-row";
    const info = document.createElement("div");
    info.className = "file-info";
    const name = document.createElement("div");
    name.className = "file-name";
    name.textContent = String(file.name);
    name.title = String(file.name);
    const size = document.createElement("div");
    size.className = "file-size";
    size.textContent = formatSize(file.size);
    info.append(name, size);
    const link = document.createElement("a");
    link.className = "btn";
    link.textContent = "⬇ Enregistrer";
    link.href = "/download/" + encodeURIComponent(String(file.id)) + "?pin=" + encodeURIComponent(PIN);
    row.append(info, link);
    dlList.append(row);
  }
}

async function refresh() {
  try {
    const answer = await fetch("/api/state?pin=" + encodeURIComponent(PIN), { cache: "no-store" });
    if (!answer.ok) return;
    const state = await answer.json();
    const note = state.sharedNote;
    if (!noteDirty && document.activeElement !== noteBox && typeof note === "string" && note !== noteBox.value)
      noteBox.value = note;
    showFiles(state.sharedFiles);
  } catch (e) {}
}

refresh();
setInterval(refresh, 2500);
</script>
</body>
</html>
)PAGE";

} // namespace

// A view of the form text, which has static storage, so the view stays valid for the whole
// program.
std::string_view const PIN_PAGE = PIN_PAGE_TEXT;

// Builds a fresh copy of the transfer page for each call, leaving the constant text untouched.
std::string render_quick_drop_page(std::string_view pin)
{
    std::string pin_json;
    try {
        // Dumping as JSON escapes quotes, backslashes and control characters, so the PIN cannot
        // end the string literal in the script; under the JSON library's default handler, text
        // that is not valid UTF-8 makes dump throw.
        pin_json = core::Json(std::string(pin)).dump();
    } catch (core::Json::exception const&) {
        // In that case the page carries six zeros, which the script then sends as its PIN.
        pin_json = "\"000000\"";
    }
    std::string page(PHONE_PAGE);
    // find always succeeds because PHONE_PAGE holds the placeholder, and only that one occurrence
    // is replaced.
    page.replace(page.find(PIN_PLACEHOLDER), PIN_PLACEHOLDER.size(), pin_json);
    return page;
}

} // namespace vone::lan
