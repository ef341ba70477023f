/*
 * Builds the fixed one-relationship part, and writes a list of package entries as a zip archive in
 * place of the target file.
 */
#include "ooxml_package.h"

#include "package_file.h"
#include "zip_writer.h"

namespace vone::docs {

std::string single_relationship_part(std::string_view type, std::string_view target)
{
    std::string out;
    out.append(XML_DECLARATION).append("\n");
    out.append("<Relationships xmlns=\"").append(PACKAGE_RELATIONSHIPS_NS).append("\">\n");
    // The Id is always rId1, and Type is the base followed by `type`.
    out.append("  <Relationship Id=\"rId1\" Type=\"").append(RELATIONSHIP_TYPE_BASE).append(type);
    out.append("\" Target=\"").append(target).append("\"/>\n");
    out.append("</Relationships>");
    return out;
}

Result<std::uint64_t> write_package(std::string const& path, std::vector<PackageEntry> entries, std::string_view create_failed)
{
    ZipWriter writer;
    for (auto& entry : entries)
        VONE_TRY_VOID(writer.add(entry.name, std::move(entry.content)));
    auto const bytes = VONE_TRY(writer.finish());
    return replace_file_contents(path, bytes, create_failed);
}

} // namespace vone::docs
