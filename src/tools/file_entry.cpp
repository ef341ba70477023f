/*
 * Serialises a FileEntry to JSON with the keys path, name, ext and size.
 */
#include "file_entry.h"

namespace vone::tools {

void to_json(core::OrderedJson& j, FileEntry const& entry)
{
    j = { { "path", entry.path }, { "name", entry.name }, { "ext", entry.ext }, { "size", entry.size } };
}

} // namespace vone::tools
