// Test helper: a small ZIP package written from (name, content) pairs, for readers' fixtures that
// only differ in their XML.
#pragma once

#include "documents/zip_writer.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace vone::test {

using Entries = std::vector<std::pair<std::string, std::string>>;

inline void write_package_file(std::filesystem::path const& path, Entries const& entries)
{
    docs::ZipWriter writer;
    for (auto const& [name, content] : entries)
        ASSERT_TRUE(writer.add(name, content));
    auto bytes = writer.finish();
    ASSERT_TRUE(bytes);
    std::ofstream(path, std::ios::binary) << *bytes;
}

inline std::string fixture_path(std::string_view name)
{
    return std::string(VONE_DOCUMENTS_FIXTURES) + "/" + std::string(name);
}

} // namespace vone::test
