// The file types the program handles, with their category and description.
#pragma once

#include "json_decode.h"

#include <string>
#include <string_view>
#include <vector>

namespace vone::core {

struct FileAssociation {
    std::string_view ext;
    std::string_view cat;
    std::string_view desc;
};

struct FileAssociationResult {
    bool ok = true;
    std::uint64_t registered_count = 0;
    std::string exe_path;
};

std::vector<FileAssociation> file_association_table();

OrderedJson to_json(std::vector<FileAssociation> const& rows);
OrderedJson to_json(FileAssociationResult const& result);

// On this platform nothing is written to the desktop: the report says what would be registered.
FileAssociationResult register_file_associations();

// The running program's path ("" when the system cannot tell), invalid UTF-8 replaced by U+FFFD.
std::string executable_path();

} // namespace vone::core
