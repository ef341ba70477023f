// What the three package writers share: the namespaces and fixed texts of the Open Packaging
// Conventions, and the step that turns a list of entries into a file.
#pragma once

#include "core/result.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vone::docs {

inline constexpr std::string_view XML_DECLARATION = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";
inline constexpr std::string_view CONTENT_TYPES_NS = "http://schemas.openxmlformats.org/package/2006/content-types";
inline constexpr std::string_view PACKAGE_RELATIONSHIPS_NS = "http://schemas.openxmlformats.org/package/2006/relationships";
inline constexpr std::string_view OFFICE_RELATIONSHIPS_NS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr std::string_view RELATIONSHIP_TYPE_BASE = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// The two defaults every content-types part starts with.
inline constexpr std::string_view CONTENT_TYPE_DEFAULTS
    = R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
      R"(<Default Extension="xml" ContentType="application/xml"/>)";

// A fixed relationships part with one relationship, one element per line: "_rels/.rels" and the
// DOCX document's relationships.
std::string single_relationship_part(std::string_view type, std::string_view target);

struct PackageEntry {
    std::string name;
    std::string content;
};

// Builds the archive in memory, entries in the given order, and puts it in place of the file at
// `path` (see replace_file_contents). Returns the size of the written file.
Result<std::uint64_t> write_package(std::string const& path, std::vector<PackageEntry> entries,
    std::string_view create_failed);

} // namespace vone::docs
