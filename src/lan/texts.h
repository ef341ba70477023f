// The texts of the LAN sharing servers that reach the pages, word for word.
#pragma once

#include <string_view>

namespace vone::lan::texts {

// The server name used when none is given (or only blanks).
inline constexpr std::string_view DEFAULT_SERVER_NAME = "Velmarix Media Server";

// Neither the asked port nor a port of the system's choosing could be bound; the system's text follows.
inline constexpr std::string_view SERVER_START_FAILED = "Impossible de démarrer le serveur réseau : {}";

} // namespace vone::lan::texts
