// vone-asset-gen: packs the built front end into the table that the program embeds.
// Usage: vone-asset-gen <front-end folder> <output .cpp> <output blob>
#include "asset_pack.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <front-end folder> <output .cpp> <output blob>\n", argv[0]);
        return 2;
    }
    auto files = vone::desktop::pack_folder(argv[1]);
    if (!files) {
        std::fprintf(stderr, "vone-asset-gen: %s\n", files.error().text.c_str());
        return 1;
    }
    if (auto written = vone::desktop::write_table_sources(files.value(), argv[2], argv[3]); !written) {
        std::fprintf(stderr, "vone-asset-gen: %s\n", written.error().text.c_str());
        return 1;
    }
    return 0;
}
