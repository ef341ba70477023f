// The fixed list of free font families the editors offer, with what the cache holds of each.
#pragma once

#include "font_cache.h"

#include "core/json_decode.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace vone::docs {

struct FontCatalogRow {
    std::string_view family; // the name the web-font service knows
    std::string_view category;
    std::string_view hint;
};

// In the order of every reply that lists the catalogue.
inline constexpr std::array<FontCatalogRow, 33> FONT_CATALOG { {
    { "Inter", "Moderne", "Très lisible pour tous documents" },
    { "Carlito", "Bureau", "Équivalent libre exact de Calibri" },
    { "Arimo", "Bureau", "Équivalent libre exact d’Arial" },
    { "Roboto", "Moderne", "Clair et polyvalent" },
    { "Open Sans", "Moderne", "Idéal pour courriers et rapports" },
    { "Lato", "Moderne", "Élégant et doux à lire" },
    { "Source Sans 3", "Bureau", "Professionnel et net" },
    { "Nunito", "Arrondie", "Amical et très lisible" },
    { "Work Sans", "Moderne", "Épuré pour présentations" },
    { "Plus Jakarta Sans", "Moderne", "Contemporain" },
    { "DM Sans", "Moderne", "Géométrique et propre" },
    { "Montserrat", "Titres", "Parfait pour titres et affiches" },
    { "Poppins", "Titres", "Moderne et impactant" },
    { "Raleway", "Titres", "Fin et raffiné" },
    { "Ubuntu", "Moderne", "Humain et chaleureux" },
    { "Fira Sans", "Bureau", "Haute lisibilité" },
    { "Noto Sans", "Universelle", "Supporte toutes les langues" },
    { "Caladea", "Classique", "Équivalent libre exact de Cambria" },
    { "Tinos", "Classique", "Équivalent libre exact de Times New Roman" },
    { "Gelasio", "Classique", "Équivalent libre de Georgia" },
    { "Merriweather", "Éditorial", "Confortable pour longs textes" },
    { "Lora", "Éditorial", "Élégant pour courriers officiels" },
    { "Playfair Display", "Titres chic", "Style magazine et invitations" },
    { "PT Serif", "Classique", "Équilibré pour rapports" },
    { "EB Garamond", "Classique", "Typographie de livre traditionnelle" },
    { "Libre Baskerville", "Classique", "Raffiné et intemporel" },
    { "Crimson Pro", "Éditorial", "Doux pour la lecture imprimée" },
    { "Caveat", "Manuscrite", "Style écriture à la main" },
    { "Dancing Script", "Calligraphie", "Invitations, cartes et signatures" },
    { "Pacifico", "Créative", "Titres rétro et festifs" },
    { "Oswald", "Affiche", "Condensée pour grands titres" },
    { "JetBrains Mono", "Alignée", "Chiffres et tableaux parfaitement alignés" },
    { "Cousine", "Alignée", "Équivalent libre de Courier New" },
} };

// One catalogue row as the page sees it.
struct FontCatalogEntry {
    std::string name;
    std::string category;
    std::string hint;
    bool cached = false; // the family's regular (400) file is present in the cache folder
};
void to_json(core::OrderedJson& j, FontCatalogEntry const& entry);

// Every row in catalogue order. An entry is marked cached as soon as anything answers to the name of
// its 400 file, whatever its size: the reading of faces is the stricter test.
std::vector<FontCatalogEntry> list_font_catalog();

// The cached faces of every catalogue family, in catalogue order; other families in the cache (fetched
// for a document) are left out.
std::vector<FontFace> load_cached_fonts();

} // namespace vone::docs
