// Saving a page's file: the atomic replacement and the recents it records.
#include "tools/file_write.h"

#include "core/test_env.h"

#include <csignal>
#include <sys/resource.h>

namespace vone::tools {
namespace {

using FileWrite = test::TempHome;

TEST_F(FileWrite, AFailedWriteKeepsTheOldFileWhole)
{
    auto const file = root() / "rapport.txt";
    write_file(file, "version complète d’origine");

    // A size limit makes the write fail part-way, as a full disk would.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit const limit { 4096, 4096 };
    rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    auto const written = write_base64_file(file.string(), std::string(8000, 'A')); // 6000 zero bytes
    ::setrlimit(RLIMIT_FSIZE, &saved);

    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().text, "Écriture impossible dans " + file.string() + " : File too large (os error 27)");
    EXPECT_EQ(read_file(file), "version complète d’origine");
    std::size_t entries = 0;
    for ([[maybe_unused]] auto const& entry : std::filesystem::directory_iterator(root()))
        ++entries;
    EXPECT_EQ(entries, 1u) << "no temporary file is left behind"; // the data folder is not made either
}

TEST_F(FileWrite, ReplacesAnExistingFile)
{
    auto const file = root() / "a" / "notes.txt";
    write_file(file, "une version bien plus longue que la suivante");
    ASSERT_TRUE(write_base64_file(file.string(), "aGVsbG8h"));
    EXPECT_EQ(read_file(file), "hello!");

    // Saving through a link replaces the linked file and keeps the link.
    auto const link = root() / "raccourci.txt";
    std::filesystem::create_symlink(file, link);
    ASSERT_TRUE(write_base64_file(link.string(), "Ynllbw=="));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(read_file(file), "byeo");
}

} // namespace
} // namespace vone::tools
