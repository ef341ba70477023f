// Shredding: a file overwritten three times (zeros, 0xFF, random bytes), cut to length zero, renamed
// to a random name and deleted.
#pragma once

#include "core/result.h"

#include <string>
#include <string_view>

namespace vone::tools {

// Whether the path text names a place under a system folder ("/usr/", "/bin/", "/etc/", "/system/",
// a "windows" folder or a "program files…" folder), compared without regard to ASCII case.
bool is_system_path(std::string_view path);

// Destroys one regular file. Symbolic links are refused rather than followed, and the system-folder
// guard is applied both to the path as given and to the path with its folders resolved. Errors:
// "Fichier introuvable.", "Seuls les fichiers individuels peuvent être broyés.", "Par sécurité, les
// dossiers système ne peuvent pas être broyés.", "Fichier lié ailleurs : suppression sécurisée
// refusée." (a file with more than one name), "Ouverture en écriture refusée : {}", or the system's
// text of a failed seek, write, flush, truncation or removal.
Result<void> shred_file(std::string const& path);

} // namespace vone::tools
