// Replays the fuzz target's corpus: every input once through every reader, which must neither crash
// nor hang.
#include "photo_readers_replay.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

TEST(FuzzCorpus, EveryInputReadsSafely)
{
    std::size_t count = 0;
    for (auto const& entry : std::filesystem::directory_iterator(VONE_PHOTO_CORPUS)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::string const bytes((std::istreambuf_iterator<char>(in)), {});
        vone::test::run_photo_readers(bytes);
        ++count;
    }
    EXPECT_GT(count, 0u);
}

} // namespace
