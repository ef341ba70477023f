/*
 * Tests the encryption of stored secrets. encrypt_stored_secret produces "aes256:" followed by
 * base64 of a 12-byte nonce and the AES-256-GCM ciphertext. The key is SHA-256 of the 32-byte
 * .local.key file in the data folder followed by the user name. decrypt_stored_secret returns the
 * empty text for anything it cannot read, and encrypt_secret_checked reports failure as an error.
 * A Python script checks the format independently.
 */
#include "core/child_process.h"
#include "core/stored_secret.h"
#include "test_env.h"

#include <sys/stat.h>
#include <thread>
#include <vector>

using namespace vone::core;

class StoredSecret : public vone::test::TempHome {
protected:
    // Decrypts with an independent implementation: the key file and the user name go into SHA-256,
    // and the rest is AES-256-GCM as any library does it.
    std::string decrypt_in_python(std::string const& stored, std::string const& user)
    {
        std::string const script = "import base64,hashlib,sys\n"
                                   "from cryptography.hazmat.primitives.ciphers.aead import AESGCM\n"
                                   "material=open(sys.argv[1],'rb').read()\n"
                                   "key=hashlib.sha256(material+sys.argv[2].encode()).digest()\n"
                                   "blob=base64.b64decode(sys.argv[3][len('aes256:'):],validate=True)\n"
                                   "sys.stdout.write(AESGCM(key).decrypt(blob[:12],blob[12:],None).decode())\n";
        write_file(root() / "decrypt.py", script);
        using namespace std::chrono_literals;
        // The arguments are the key file, the user name and the stored text. The run is capped at
        // 30 seconds and needs python3 with the cryptography package.
        auto const run = run_captured("/usr/bin/python3",
            { (root() / "decrypt.py").string(), (data_dir() / ".local.key").string(), user, stored }, 30s);
        EXPECT_TRUE(run) << run.error().text;
        return run ? run->standard_output : std::string();
    }
};

TEST_F(StoredSecret, RoundTripsAndIsReadableByAnIndependentImplementation)
{
    std::string const stored = encrypt_stored_secret("mot de passe é");
    ASSERT_EQ(stored.rfind("aes256:", 0), 0u);
    EXPECT_NE(encrypt_stored_secret("mot de passe é"), stored); // fresh nonce each time
    EXPECT_EQ(decrypt_stored_secret(stored), "mot de passe é");
    EXPECT_EQ(decrypt_in_python(stored, "tester"), "mot de passe é");

    struct stat st { };
    ASSERT_EQ(::stat((data_dir() / ".local.key").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 32);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(StoredSecret, EncodedLengthFollowsThePlainLength)
{
    // Five bytes plus a 12-byte nonce and a 16-byte tag make 33 bytes, which base64 writes as 44
    // characters. Six bytes make 34, which need 48 characters ending in two padding signs. The 7
    // is the prefix.
    EXPECT_EQ(encrypt_stored_secret("12345").size(), 7u + 44u);
    auto const six = encrypt_stored_secret("123456");
    EXPECT_EQ(six.size(), 7u + 48u);
    EXPECT_EQ(six.substr(six.size() - 2), "==");
    // Empty plain text is stored as the empty text, and the checked form counts that as success.
    EXPECT_EQ(encrypt_stored_secret(""), "");
    EXPECT_EQ(encrypt_secret_checked("").value(), "");
}

TEST_F(StoredSecret, UnreadableSecretsGiveTheEmptyText)
{
    std::string const good = encrypt_stored_secret("secret");
    std::string altered = good;
    altered[altered.size() - 3] = altered[altered.size() - 3] == 'A' ? 'B' : 'A';
    std::string const needs_padding = good.substr(0, good.size() - 1);
    // An altered character, a missing padding sign, a missing or bare prefix, and 16 base64
    // characters all give the empty text. The 16 characters decode to 12 bytes, a nonce with no
    // ciphertext or tag.
    for (std::string const& input : { std::string(), std::string("secret"), std::string("aes256:"), needs_padding, altered,
             std::string("aes256:AAAAAAAAAAAAAAAA") }) {
        SCOPED_TRACE(input);
        EXPECT_EQ(decrypt_stored_secret(input), "");
    }
}

TEST_F(StoredSecret, AnotherUserOrKeyFileReadsNothing)
{
    std::string const stored = encrypt_stored_secret("secret");
    ::setenv("USER", "someone-else", 1);
    EXPECT_EQ(decrypt_stored_secret(stored), "");
    ::setenv("USERNAME", "tester", 1); // USERNAME comes before USER
    EXPECT_EQ(decrypt_stored_secret(stored), "secret");

    // Without the key file, decryption fails and a new key file is created in its place.
    std::filesystem::remove(data_dir() / ".local.key");
    EXPECT_EQ(decrypt_stored_secret(stored), "");
    EXPECT_TRUE(std::filesystem::exists(data_dir() / ".local.key"));
}

TEST_F(StoredSecret, AKeyFileOfTheWrongSizeIsNeverReplaced)
{
    // A key file that exists with the wrong length makes encryption fail and is left as it was.
    write_file(data_dir() / ".local.key", "short");
    EXPECT_EQ(encrypt_stored_secret("secret"), "");
    auto const checked = encrypt_secret_checked("secret");
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error().text, "Chiffrement du secret impossible.");
    EXPECT_EQ(read_file(data_dir() / ".local.key"), "short");
}

TEST_F(StoredSecret, ThreadsCreatingTheKeyAtOnceAgreeOnOne)
{
    std::vector<std::string> stored(8);
    {
        // The jthreads join when the vector is destroyed at the closing brace, before the results
        // are checked. Each text must then decrypt with the single key file that ends up on disk.
        std::vector<std::jthread> threads;
        for (auto& slot : stored)
            threads.emplace_back([&slot] { slot = encrypt_stored_secret("same"); });
    }
    for (auto const& text : stored)
        EXPECT_EQ(decrypt_stored_secret(text), "same");
}
