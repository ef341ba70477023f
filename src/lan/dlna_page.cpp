/*
 * Renders the browser page of the LAN media server. A single HTML template carries its own style
 * and script, and dlna_web_page fills its two kinds of marks with the escaped server name and a
 * JSON list of the library's items. The script builds the grid, the search, the kind tabs and the
 * player from that list in the browser. It fetches each file from "/media/{id}", or from
 * "/transcode/{id}" in the TV-compatible mode. dlna_page_items_json does the escaping that lets
 * the JSON sit inside a script element.
 */
#include "dlna_page.h"

#include "dlna_documents.h"

#include "core/json_decode.h"

namespace vone::lan {

namespace {

// Both marks begin with "@@", which is what dlna_web_page searches for. A new mark must begin with
// it too and needs its own branch there.
constexpr std::string_view NAME_MARK = "@@SERVER_NAME@@";
constexpr std::string_view ITEMS_MARK = "@@ITEMS@@";

// The server name goes into the title and the heading as HTML text. The item list goes in as a
// JavaScript literal after "const ITEMS =". The script puts names into the page only through
// textContent, so a name is never parsed as markup. The grid shows the items that match the chosen
// tab's data-kind and contain the search text, compared in lower case. Closing the player pauses
// the media and clears its src, so the download stops.
constexpr std::string_view PAGE = R"PAGE(<!DOCTYPE html>
<html lang="fr">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>@@SERVER_NAME@@ — Lecteur Réseau</title>
<style>
* { box-sizing: border-box; }
body { margin: 0; background: #090d16; color: #e2e8f0; font-family: system-ui, -apple-system, "Segoe UI", Roboto, sans-serif; }
header { position: sticky; top: 0; z-index: 5; background: rgba(9, 13, 22, 0.96); border-bottom: 1px solid #1e293b; padding: 14px 18px; display: flex; flex-wrap: wrap; gap: 10px; align-items: center; }
h1 { margin: 0; font-size: 1.25rem; color: #38bdf8; flex: 1 1 100%; overflow-wrap: anywhere; }
#search { flex: 1 1 220px; min-width: 0; padding: 9px 12px; border-radius: 10px; border: 1px solid #334155; background: #0f172a; color: #e2e8f0; font-size: 0.95rem; }
#search:focus { outline: 2px solid #38bdf8; outline-offset: 1px; }
.tabs { display: flex; flex-wrap: wrap; gap: 6px; }
.tab { padding: 8px 12px; border-radius: 999px; border: 1px solid #334155; background: #0f172a; color: #cbd5e1; cursor: pointer; font-size: 0.9rem; }
.tab.active { background: #2563eb; border-color: #2563eb; color: #fff; }
.playlist { color: #38bdf8; text-decoration: none; font-size: 0.9rem; white-space: nowrap; }
.playlist:hover { text-decoration: underline; }
main { padding: 18px; }
#grid { display: grid; grid-template-columns: repeat(auto-fill, minmax(160px, 1fr)); gap: 14px; }
.card { background: #111827; border: 1px solid #1e293b; border-radius: 14px; overflow: hidden; cursor: pointer; text-align: left; color: inherit; padding: 0; font: inherit; display: flex; flex-direction: column; min-width: 0; }
.card:hover, .card:focus-visible { border-color: #38bdf8; outline: none; }
.thumb { aspect-ratio: 16 / 10; background: #0b1220; display: flex; align-items: center; justify-content: center; font-size: 2.6rem; overflow: hidden; }
.thumb img { width: 100%; height: 100%; object-fit: cover; }
.name { padding: 8px 10px 2px; font-size: 0.9rem; overflow-wrap: anywhere; }
.meta { padding: 0 10px 10px; font-size: 0.78rem; color: #94a3b8; }
#empty { color: #94a3b8; text-align: center; padding: 40px 0; }
#player { position: fixed; inset: 0; z-index: 10; background: rgba(2, 6, 14, 0.97); display: flex; flex-direction: column; padding: 14px; gap: 10px; }
#player[hidden], #empty[hidden], #compat[hidden] { display: none; }
.bar { display: flex; flex-wrap: wrap; gap: 8px; align-items: center; }
#player-name { flex: 1 1 200px; min-width: 0; font-weight: 600; overflow-wrap: anywhere; }
.button { padding: 8px 14px; border-radius: 10px; border: none; background: #2563eb; color: #fff; cursor: pointer; font-size: 0.9rem; text-decoration: none; }
.button:hover { background: #1d4ed8; }
#stage { flex: 1; min-height: 0; display: flex; align-items: center; justify-content: center; }
#stage video, #stage img { max-width: 100%; max-height: 100%; }
#stage audio { width: min(560px, 100%); }
</style>
</head>
<body>
<header>
  <h1>📺 @@SERVER_NAME@@</h1>
  <input id="search" type="search" placeholder="🔍 Rechercher un film, une série, une musique…" autocomplete="off">
  <nav class="tabs">
    <button type="button" class="tab active" data-kind="all">Tout</button>
    <button type="button" class="tab" data-kind="video">🎬 Vidéos</button>
    <button type="button" class="tab" data-kind="audio">🎵 Musiques</button>
    <button type="button" class="tab" data-kind="photo">🖼️ Photos</button>
  </nav>
  <a class="playlist" href="/playlist.m3u" download>📺 Playlist M3U (VLC/Kodi)</a>
</header>
<main>
  <div id="grid"></div>
  <p id="empty" hidden>Aucun média trouvé.</p>
</main>
<div id="player" hidden>
  <div class="bar">
    <span id="player-name"></span>
    <button type="button" class="button" id="compat" hidden>🔧 Mode compatible TV</button>
    <a class="button" id="download" download>⬇ Télécharger</a>
    <button type="button" class="button" id="close">✕ Fermer</button>
  </div>
  <div id="stage"></div>
</div>
<script>
const ITEMS = @@ITEMS@@;
const SIGNS = { video: "🎬", audio: "🎵" };
let kind = "all";
let current = null;

function sizeLabel(size) {
  if (size > 1e9) return (size / 1e9).toFixed(2) + " Go";
  if (size > 1e6) return (size / 1e6).toFixed(1) + " Mo";
  return Math.round(size / 1024) + " Ko";
}

function element(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

function card(item) {
  const node = element("button", "card");
  node.type = "button";
  node.dataset.id = String(item.id);
  const thumb = element("div", "thumb");
  if (item.kind === "photo") {
    const img = element("img");
    img.loading = "lazy";
    img.alt = "";
    img.setAttribute("src", "/media/" + item.id);
    thumb.appendChild(img);
  } else {
    thumb.textContent = SIGNS[item.kind] || "";
  }
  node.appendChild(thumb);
  node.appendChild(element("div", "name", item.name));
  node.appendChild(element("div", "meta", item.ext.toUpperCase() + " · " + sizeLabel(item.size)));
  node.addEventListener("click", () => openPlayer(item, false));
  return node;
}

function render() {
  const query = document.getElementById("search").value.toLowerCase();
  const shown = ITEMS.filter((item) => (kind === "all" || item.kind === kind) && item.name.toLowerCase().includes(query));
  const grid = document.getElementById("grid");
  grid.replaceChildren(...shown.map(card));
  document.getElementById("empty").hidden = shown.length > 0;
}

function openPlayer(item, compatible) {
  current = item;
  const stage = document.getElementById("stage");
  stage.replaceChildren();
  document.getElementById("player-name").textContent = item.name;
  document.getElementById("compat").hidden = item.kind !== "video";
  document.getElementById("download").setAttribute("href", "/media/" + item.id);
  let media;
  if (item.kind === "video") {
    media = element("video");
    media.controls = true;
    media.autoplay = true;
    media.playsInline = true;
    media.setAttribute("playsinline", "");
  } else if (item.kind === "audio") {
    media = element("audio");
    media.controls = true;
    media.autoplay = true;
  } else {
    media = element("img");
    media.alt = "";
  }
  media.setAttribute("src", (compatible ? "/transcode/" : "/media/") + item.id);
  stage.appendChild(media);
  document.getElementById("player").hidden = false;
}

function closePlayer() {
  const stage = document.getElementById("stage");
  for (const media of stage.querySelectorAll("video, audio")) {
    media.pause();
    media.removeAttribute("src");
    media.load();
  }
  stage.replaceChildren();
  document.getElementById("player-name").textContent = "";
  document.getElementById("player").hidden = true;
  current = null;
}

document.getElementById("search").addEventListener("input", render);
for (const tab of document.querySelectorAll(".tab")) {
  tab.addEventListener("click", () => {
    kind = tab.dataset.kind;
    for (const other of document.querySelectorAll(".tab")) other.classList.toggle("active", other === tab);
    render();
  });
}
document.getElementById("compat").addEventListener("click", () => { if (current) openPlayer(current, true); });
document.getElementById("close").addEventListener("click", closePlayer);
render();
</script>
</body>
</html>
)PAGE";

} // namespace

std::string dlna_page_items_json(std::span<MediaItem const> items)
{
    // OrderedJson keeps keys in insertion order, so each object reads id, name, folder, kind, ext,
    // size, the fields the page script uses.
    auto list = core::OrderedJson::array();
    for (auto const& item : items) {
        list.push_back(core::OrderedJson { { "id", item.id }, { "name", item.name }, { "folder", item.folder },
            { "kind", item.kind }, { "ext", item.ext }, { "size", item.size } });
    }
    std::string text;
    try {
        // Compact output that keeps non-ASCII as raw UTF-8. The replace handler turns invalid
        // UTF-8 in a name into U+FFFD instead of throwing. Any exception that still escapes leaves
        // the page with an empty list.
        text = list.dump(-1, ' ', false, core::OrderedJson::error_handler_t::replace);
    } catch (std::exception const&) {
        return "[]";
    }
    std::string out;
    out.reserve(text.size() + 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        char const c = text[i];
        if (c == '<')
            out += "\\u003c";
        else if (c == '>')
            out += "\\u003e";
        else if (c == '&')
            out += "\\u0026";
        // U+2028 and U+2029 (E2 80 A8, E2 80 A9) end a line in older script parsers.
        else if (c == '\xE2' && i + 2 < text.size() && text[i + 1] == '\x80'
            && (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
            out += text[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
            i += 2;
        } else
            out += c;
    }
    return out;
}

std::string dlna_web_page(std::string_view server_name, std::span<MediaItem const> items)
{
    // XML escaping also serves as HTML escaping for text content, so a name like "A<B" shows
    // literally.
    auto const name = dlna_xml_escape(server_name);
    auto const json = dlna_page_items_json(items);
    // The marks are replaced in one pass over the template, so inserted text is never looked at again.
    std::string out;
    // The name fills two marks, so room is kept for it twice.
    out.reserve(PAGE.size() + json.size() + 2 * name.size());
    std::string_view rest = PAGE;
    while (!rest.empty()) {
        // Example: "x@@ITEMS@@;" copies "x", then the JSON, then ";". A server name of "@@ITEMS@@"
        // appears as those characters in the title.
        auto const at = rest.find("@@");
        if (at == std::string_view::npos) {
            out.append(rest);
            break;
        }
        out.append(rest.substr(0, at));
        rest.remove_prefix(at);
        if (rest.starts_with(NAME_MARK)) {
            out.append(name);
            rest.remove_prefix(NAME_MARK.size());
        } else if (rest.starts_with(ITEMS_MARK)) {
            out.append(json);
            rest.remove_prefix(ITEMS_MARK.size());
        } else {
            // A "@@" that starts no known mark is copied, and the scan moves two characters past
            // it, so it always advances.
            out.append("@@");
            rest.remove_prefix(2);
        }
    }
    return out;
}

} // namespace vone::lan
