// Protected files: the scrypt key, the layout, files made by an independent implementation, and every
// refusal.
#include "core/test_env.h"
#include "core/unique_fd.h"
#include "tools/protected_file.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace vone::tools {
namespace {

// Renders each key byte as two lowercase hex digits, high nibble first, so a 32-byte key becomes
// the 64-character string the published vector is written in; 0x70 gives "7" then "0".
std::string hex(FileKey const& key)
{
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string out;
    for (auto byte : key) {
        out += DIGITS[byte >> 4];
        out += DIGITS[byte & 0xF];
    }
    return out;
}

// RFC 7914 section 12, the vector with N = 16384, r = 8, p = 1: the first 32 of its 64 bytes (scrypt's
// final PBKDF2 step makes a shorter output a prefix of the longer one).
TEST(DeriveFileKey, Rfc7914Vector)
{
    auto const key = derive_file_key("pleaseletmein", "SodiumChloride");
    ASSERT_TRUE(key);
    EXPECT_EQ(hex(*key), "7023bdcb3afd7348461c06cd81fd38ebfda8fbba904f8e3ea9b543f6545da1f2");
}

TEST(SealProtected, LayoutAndRoundTrip)
{
    std::string const salt(16, 's'), nonce(12, 'n');
    auto const file = seal_protected("données", "mot de passe", salt, nonce);
    ASSERT_TRUE(file);
    // The layout is a 5-byte header, 16 bytes of salt, 12 of nonce, the ciphertext as long as the
    // plaintext, then a 16-byte tag, so 5 + 16 + 12 + 16 = 49 bytes of overhead; "données" is 8
    // bytes in UTF-8, so the file is 57 bytes.
    ASSERT_EQ(file->size(), std::string("données").size() + 49);
    // Four magic bytes followed by the version byte 1.
    EXPECT_EQ(file->substr(0, 5), std::string("VONE\x01"));
    EXPECT_EQ(file->substr(5, 16), salt);
    EXPECT_EQ(file->substr(21, 12), nonce);
    EXPECT_EQ(open_protected(*file, "mot de passe").value(), "données");

    // Any changed byte from the salt on fails the tag; the version byte is not examined.
    for (std::size_t offset : { 5u, 20u, 21u, 32u, 33u, 40u, 48u, 49u }) {
        // The offsets hit both ends of the salt (5, 20) and of the nonce (21, 32), the first and
        // last ciphertext bytes of the 8-byte plaintext (33, 40) and two bytes of the tag, which
        // runs from 41 to 56.
        SCOPED_TRACE(offset);
        std::string damaged = *file;
        damaged[offset] ^= 0x01;
        auto const opened = open_protected(damaged, "mot de passe");
        ASSERT_FALSE(opened);
        // A wrong password and a damaged file give the same text, so the message does not tell the
        // two apart.
        EXPECT_EQ(opened.error().text, "Mot de passe incorrect ou fichier modifié.");
    }
    std::string other_version = *file;
    // Offset 4 is the version byte; setting it to 7 still opens, because only the salt onward is
    // covered by the tag.
    other_version[4] = 0x07;
    EXPECT_EQ(open_protected(other_version, "mot de passe").value(), "données");
}

class ProtectedFileTest : public test::TempHome {
protected:
    // Every file of these tests lives under the fixture's root(), so nothing outside it is
    // touched.
    std::string path(char const* name) const { return (root() / name).string(); }

    // Python's "cryptography" package, with its own scrypt and AES-GCM, seals or opens a file in the
    // same layout, so that the format is checked against an implementation that shares no code with ours.
    int python(char const* mode, std::string const& in, std::string const& password, std::string const& out) const
    {
        // The script is rewritten on each call. In seal mode it draws a random salt and nonce and
        // writes header, salt, nonce, then AES-GCM ciphertext with tag and no associated data; in
        // open mode it checks the header and slices salt (5 to 21), nonce (21 to 33) and the rest.
        // A failed assert or a failed tag check raises, so the script exits nonzero.
        write_file(root() / "peer.py", R"(
import os, sys
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
from cryptography.hazmat.primitives.kdf.scrypt import Scrypt
mode, source, password, target = sys.argv[1:5]
def key(salt):
    return Scrypt(salt=salt, length=32, n=2**14, r=8, p=1).derive(password.encode())
data = open(source, 'rb').read()
if mode == 'seal':
    salt, nonce = os.urandom(16), os.urandom(12)
    out = b'VONE\x01' + salt + nonce + AESGCM(key(salt)).encrypt(nonce, data, None)
else:
    assert data[:5] == b'VONE\x01'
    out = AESGCM(key(data[5:21])).decrypt(data[21:33], data[33:], None)
open(target, 'wb').write(out)
)");
        // Each argument is single-quoted, so the shell passes a password such as "clé sûre" with
        // its space as one argument.
        std::string const command = "/usr/bin/python3 " + path("peer.py") + " " + mode + " '" + in + "' '" + password
            + "' '" + out + "'";
        // std::system returns the shell's wait status, which is 0 only when the script exited with
        // 0.
        return std::system(command.c_str());
    }
};

TEST_F(ProtectedFileTest, OpensFilesOfAnIndependentImplementation)
{
    // 21 bytes of accented text, then 70000 bytes of 0x9c, which are not valid UTF-8 on their own,
    // make the content binary and longer than 64 KiB.
    std::string const plain = std::string("contenu à protéger\n") + std::string(70000, '\x9c');
    write_file(path("plain.bin"), plain);
    ASSERT_EQ(python("seal", path("plain.bin"), "clé sûre", path("peer.voneenc")), 0);
    auto const restored = decrypt_file(path("peer.voneenc"), path("restored.bin"), "clé sûre");
    ASSERT_TRUE(restored) << restored.error().text;
    EXPECT_EQ(*restored, plain.size());
    EXPECT_EQ(read_file(path("restored.bin")), plain);

    // encrypt_file reports the size of the protected file, the plaintext plus the 49 bytes of
    // overhead.
    auto const sealed = encrypt_file(path("plain.bin"), path("ours.voneenc"), "clé sûre");
    ASSERT_TRUE(sealed) << sealed.error().text;
    EXPECT_EQ(*sealed, plain.size() + 49);
    ASSERT_EQ(python("open", path("ours.voneenc"), "clé sûre", path("peer-opened.bin")), 0);
    EXPECT_EQ(read_file(path("peer-opened.bin")), plain);
}

TEST_F(ProtectedFileTest, RoundTripsAndFreshRandomness)
{
    write_file(path("empty"), "");
    // An empty plaintext still yields header, salt, nonce and tag: 49 bytes.
    EXPECT_EQ(encrypt_file(path("empty"), path("empty.voneenc"), "1234").value(), 49u);
    EXPECT_EQ(decrypt_file(path("empty.voneenc"), path("empty.out"), "1234").value(), 0u);
    // Restoring an empty plaintext still creates the output file.
    EXPECT_TRUE(std::filesystem::exists(path("empty.out")));

    write_file(path("doc.txt"), "texte");
    ASSERT_TRUE(encrypt_file(path("doc.txt"), path("one"), "secret"));
    ASSERT_TRUE(encrypt_file(path("doc.txt"), path("two"), "secret"));
    // The same text and password give different files, since each sealing draws a fresh salt and
    // nonce.
    EXPECT_NE(read_file(path("one")), read_file(path("two")));
    EXPECT_EQ(decrypt_file(path("two"), path("two.txt"), "secret").value(), 5u);
    EXPECT_EQ(read_file(path("two.txt")), "texte");

    // One path as input and output: the file is replaced by its protected form, then restored.
    ASSERT_TRUE(encrypt_file(path("doc.txt"), path("doc.txt"), "secret"));
    // "texte" is 5 bytes, plus 49 of overhead.
    EXPECT_EQ(std::filesystem::file_size(path("doc.txt")), 54u);
    ASSERT_TRUE(decrypt_file(path("doc.txt"), path("doc.txt"), "secret"));
    EXPECT_EQ(read_file(path("doc.txt")), "texte");
}

TEST_F(ProtectedFileTest, PasswordLengthIsCountedInBytes)
{
    write_file(path("in"), "x");
    struct Case {
        std::string_view password;
        bool accepted;
    };
    // The minimum of 4 is counted in bytes: "abc" has 3 and is refused, while "éé" has two
    // characters but four bytes and is accepted.
    constexpr Case cases[] = {
        { "abc", false },
        { "", false },
        { "éé", true },    // two characters, four bytes
        { "    ", true },  // blanks count and are used as given
        { " abc", true },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.password);
        std::filesystem::remove(path("out"));
        auto const sealed = encrypt_file(path("in"), path("out"), c.password);
        EXPECT_EQ(sealed.has_value(), c.accepted);
        if (c.accepted) {
            // The restored file holds the single byte "x".
            EXPECT_EQ(decrypt_file(path("out"), path("back"), c.password).value(), 1u);
        } else {
            EXPECT_EQ(sealed.error().text, "Mot de passe trop court (minimum 4 caractères).");
            EXPECT_FALSE(std::filesystem::exists(path("out")));
        }
    }
    ASSERT_TRUE(encrypt_file(path("in"), path("out"), "    "));
    EXPECT_FALSE(decrypt_file(path("out"), path("back"), "")); // no trimming on either side
}

TEST_F(ProtectedFileTest, RefusalsLeaveTheOutputAlone)
{
    write_file(path("plain"), "original");
    ASSERT_TRUE(encrypt_file(path("plain"), path("good.voneenc"), "correct"));
    std::string const good = read_file(path("good.voneenc"));
    // 48 bytes, one fewer than the 49-byte minimum, so the file cannot hold even an empty
    // plaintext.
    write_file(path("short"), good.substr(0, 48));
    // Only the fourth magic byte differs, "F" instead of "E".
    write_file(path("magic"), "VONF" + good.substr(4));
    write_file(path("output"), "déjà là");

    struct Case {
        std::string input, password, error;
    };
    Case const cases[] = {
        { path("good.voneenc"), "incorrect", "Mot de passe incorrect ou fichier modifié." },
        { path("short"), "correct", "Fichier protégé invalide ou endommagé." },
        { path("magic"), "correct", "Fichier protégé invalide ou endommagé." },
        { path("missing"), "correct", "Lecture impossible : No such file or directory (os error 2)" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.input);
        auto const restored = decrypt_file(c.input, path("output"), c.password);
        ASSERT_FALSE(restored);
        EXPECT_EQ(restored.error().text, c.error);
        EXPECT_EQ(read_file(path("output")), "déjà là");
        // The same refusal aimed at a path that does not exist must not create it.
        EXPECT_FALSE(decrypt_file(c.input, path("new-output"), c.password));
        EXPECT_FALSE(std::filesystem::exists(path("new-output")));
    }
    EXPECT_EQ(encrypt_file(path("missing"), path("new-output"), "correct").error().text,
        "Lecture impossible : No such file or directory (os error 2)");
    EXPECT_FALSE(std::filesystem::exists(path("new-output")));

    // The same missing folder reports "Création" when sealing and "Écriture" when restoring.
    EXPECT_EQ(encrypt_file(path("plain"), path("no-folder/out"), "correct").error().text,
        "Création impossible : No such file or directory (os error 2)");
    EXPECT_EQ(decrypt_file(path("good.voneenc"), path("no-folder/out"), "correct").error().text,
        "Écriture impossible : No such file or directory (os error 2)");
    // The output path is the root folder itself, so creation fails with EISDIR, error 21.
    EXPECT_EQ(encrypt_file(path("plain"), root().string(), "correct").error().text,
        "Création impossible : Is a directory (os error 21)");
}

TEST_F(ProtectedFileTest, ReplacedOutputKeepsItsLinkAndMode)
{
    write_file(path("plain"), "abc");
    write_file(path("target"), "ancien contenu");
    ::chmod(path("target").c_str(), 0640);
    std::filesystem::create_symlink(path("target"), path("link"));
    ASSERT_TRUE(encrypt_file(path("plain"), path("link"), "correct"));
    EXPECT_TRUE(std::filesystem::is_symlink(path("link")));
    EXPECT_EQ(std::filesystem::file_size(path("target")), 52u);
    struct stat st { };
    ASSERT_EQ(::stat(path("target").c_str(), &st), 0);
    // Only the permission bits are compared; the target keeps the 0640 it had before.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root()), {}), 3);
}

TEST_F(ProtectedFileTest, ModifiedFileOfManyBlocksLeavesNothingBehind)
{
    // Several blocks are decrypted before the tag is checked: none of them may reach the output.
    std::string plain(3 * 1024 * 1024 + 123, '\0');
    // i * 7 % 251 gives varied bytes instead of one repeated value.
    for (std::size_t i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<char>(i * 7 % 251);
    write_file(path("plain"), plain);
    ASSERT_TRUE(encrypt_file(path("plain"), path("sealed"), "correct"));
    std::string damaged = read_file(path("sealed"));
    // The tag is the last 16 bytes, so a flip 100 bytes from the end lands in the ciphertext after
    // more than 3 MiB has been decrypted.
    damaged[damaged.size() - 100] ^= 0x40;
    write_file(path("damaged"), damaged);
    write_file(path("output"), "déjà là");

    for (auto const* target : { "output", "new-output" }) {
        auto const restored = decrypt_file(path("damaged"), path(target), "correct");
        ASSERT_FALSE(restored);
        EXPECT_EQ(restored.error().text, "Mot de passe incorrect ou fichier modifié.");
    }
    EXPECT_EQ(read_file(path("output")), "déjà là");
    EXPECT_FALSE(std::filesystem::exists(path("new-output")));
    // plain, sealed, damaged and output.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root()), {}), 4); // no temporary file left
    // The undamaged file still restores onto the same output, so the earlier refusals left it
    // replaceable.
    ASSERT_EQ(decrypt_file(path("sealed"), path("output"), "correct").value(), plain.size());
    EXPECT_EQ(read_file(path("output")), plain);
}

// Compares two files piece by piece without holding either whole.
bool same_contents(std::string const& a, std::string const& b)
{
    // Reads a in chunks of up to 1 MiB and asks b for exactly as many bytes; a differing count or
    // differing bytes means the files differ.
    UniqueFd fa(::open(a.c_str(), O_RDONLY)), fb(::open(b.c_str(), O_RDONLY));
    std::vector<char> x(1 << 20), y(1 << 20);
    for (;;) {
        auto const n = ::read(fa.get(), x.data(), x.size());
        if (n < 0 || ::read(fb.get(), y.data(), static_cast<std::size_t>(n)) != n)
            return false;
        if (n == 0)
            return ::read(fb.get(), y.data(), 1) == 0;
        if (std::memcmp(x.data(), y.data(), static_cast<std::size_t>(n)) != 0)
            return false;
    }
}

TEST_F(ProtectedFileTest, FileLargerThanTwoGibibytesRoundTripsInBoundedMemory)
{
    // A sparse file with data around the 2 GiB and 4 GiB sizes a 32-bit length cannot express.
    constexpr off_t SIZE = 2'300'000'000;
    {
        // ftruncate extends the file without writing data, so the 2.3 GB file takes little disk
        // space.
        UniqueFd fd(::open(path("large").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644));
        ASSERT_EQ(::ftruncate(fd.get(), SIZE), 0);
        // The middle marker covers bytes 2147483640 to 2147483648 and so crosses 2^31; the last
        // one ends at SIZE.
        for (off_t at : { off_t(0), off_t(2'147'483'640), SIZE - 9 })
            ASSERT_EQ(::pwrite(fd.get(), "marqueurs", 9, at), 9);
    }
    // Protected and restored in a child process, whose peak memory is then read.
    pid_t const child = ::fork();
    ASSERT_GE(child, 0);
    // _exit in the forked child skips the atexit handlers and stream flushing it inherited from
    // the test process.
    if (child == 0) {
        bool const ok = encrypt_file(path("large"), path("large.voneenc"), "correct")
            && decrypt_file(path("large.voneenc"), path("large.out"), "correct");
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    struct rusage usage { };
    ASSERT_EQ(::wait4(child, &status, 0, &usage), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_LT(usage.ru_maxrss, 64 * 1024) << "peak memory in KiB";
    // SIZE is converted to the type file_size returns before the 49 bytes are added.
    EXPECT_EQ(std::filesystem::file_size(path("large.voneenc")), static_cast<std::uintmax_t>(SIZE) + 49);
    EXPECT_TRUE(same_contents(path("large"), path("large.out")));
}

} // namespace
} // namespace vone::tools
