// Hands a path or URL to the desktop's opener program without waiting for it.
#pragma once

#include <string>

namespace vone::core {

// Starts "xdg-open" from the search path with the path as its only argument. True when the process
// started; what the opener then does is not observed. The child is reaped when it ends.
bool open_with_system(std::string const& path);

// The argument given to the opener: a relative path beginning with "-" becomes "./-…" so that it
// cannot be read as an option.
std::string opener_argument(std::string const& path);

} // namespace vone::core
