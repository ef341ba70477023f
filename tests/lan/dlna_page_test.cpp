// The web player page as text: what its script receives and where the server name goes.
#include "lan/dlna_page.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using namespace vone::lan;

// The items end up as JSON inside a script element, so the text must hold no raw '<', '>' or '&',
// and the raw multibyte sequence from the second name must not appear either. The local path field
// is left out entirely. Parsing the text back must still give the original names, so only the
// escaping changes, never the values.
TEST(DlnaPage, ItemsLeaveOutThePathAndCannotEndTheScript)
{
    std::vector<MediaItem> const items {
        { 1, "</script><script>alert(1)</script>.mp4", "a&b", "/secret/home/x.mp4", "video", "mp4", 5 },
        { 2, "line\xE2\x80\xA8sep\xE2\x80\xA9.mp3", "Musique", "/secret/y.mp3", "audio", "mp3", 6 },
    };
    auto const json = dlna_page_items_json(items);
    EXPECT_EQ(json.find('<'), std::string::npos);
    EXPECT_EQ(json.find('>'), std::string::npos);
    EXPECT_EQ(json.find('&'), std::string::npos);
    EXPECT_EQ(json.find("\xE2\x80\xA8"), std::string::npos);
    EXPECT_EQ(json.find("secret"), std::string::npos);
    // Still the same values for the script.
    auto const parsed = nlohmann::ordered_json::parse(json);
    EXPECT_EQ(parsed[0]["name"], items[0].name);
    EXPECT_EQ(parsed[1]["name"], items[1].name);
    // The dump shows the fields in the order ordered_json keeps: id, name, folder, kind, ext,
    // size. Path is absent, and the name comes back with its script tags intact once parsed.
    EXPECT_EQ(parsed[0].dump(), R"({"id":1,"name":"</script><script>alert(1)</script>.mp4","folder":"a&b","kind":"video","ext":"mp4","size":5})");
}

TEST(DlnaPage, CarriesTheEscapedNameAndTheItems)
{
    std::vector<MediaItem> const items { { 1, "film.mkv", "Films", "/m/film.mkv", "video", "mkv", 5 } };
    // The server name holds HTML specials and the items marker, so the page must HTML-escape it in
    // both the title and the heading. The marker inside the name must not be taken as the place
    // where the items go.
    auto const page = dlna_web_page("Salon <&> \"@@ITEMS@@\"", items);
    EXPECT_NE(page.find("<title>Salon &lt;&amp;&gt; &quot;@@ITEMS@@&quot; — Lecteur Réseau</title>"), std::string::npos);
    EXPECT_NE(page.find("<h1>📺 Salon &lt;&amp;&gt; &quot;@@ITEMS@@&quot;</h1>"), std::string::npos);
    // The items still land after "const ITEMS = ", starting with the one film's id and name.
    EXPECT_NE(page.find("const ITEMS = [{\"id\":1,\"name\":\"film.mkv\""), std::string::npos);
    // With no items, the first "const ITEMS = " on the page must be followed directly by the empty
    // array, so both finds give the same position.
    EXPECT_EQ(dlna_web_page("x", {}).find("const ITEMS = [];"), dlna_web_page("x", {}).find("const ITEMS = "));
    // Fixed French labels, icons and theme colours that the page must keep.
    for (auto const* text : { "Aucun média trouvé.", "🔍 Rechercher un film, une série, une musique…", ">Tout<",
             ">🎬 Vidéos<", ">🎵 Musiques<", ">🖼️ Photos<", "📺 Playlist M3U (VLC/Kodi)", "🔧 Mode compatible TV",
             "⬇ Télécharger", "✕ Fermer", "#090d16", "#38bdf8", "#2563eb" })
        EXPECT_NE(page.find(text), std::string::npos) << text;
}

} // namespace
