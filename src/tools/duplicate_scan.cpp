#include "duplicate_scan.h"

#include "core/tree_walk.h"

#include "core/c_handle.h"
#include "core/parallel_pool.h"
#include "core/sys.h"
#include "core/text_encoding.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <openssl/evp.h>
#include <span>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace vone::tools {

namespace {

// Files of one length are told apart by this many first bytes before any is read whole, so that
// files that differ early cost one small read each.
constexpr std::size_t HEAD_SIZE = 4096;

using DigestCtxPtr = CHandle<EVP_MD_CTX, EVP_MD_CTX_free>;

std::string hex_of(unsigned char const* digest, unsigned length)
{
    static constexpr char HEX[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(length * 2);
    for (unsigned i = 0; i < length; ++i) {
        hex += HEX[digest[i] >> 4];
        hex += HEX[digest[i] & 0xf];
    }
    return hex;
}

std::optional<std::string> sha256_hex_of(std::string_view bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        return std::nullopt;
    return hex_of(digest, length);
}

// What one read of a file's start tells: a fingerprint of its first bytes, and its whole digest when
// those bytes were the whole file. Empty when it cannot be read.
struct FileHead {
    std::uint64_t fingerprint = 0;
    std::optional<std::string> digest;
};

std::optional<FileHead> read_head(DuplicateFile const& file)
{
    auto fd = sys::open(file.path, O_RDONLY);
    if (!fd)
        return std::nullopt;
    char buffer[HEAD_SIZE];
    std::size_t const wanted = static_cast<std::size_t>(std::min<std::uint64_t>(file.size, HEAD_SIZE));
    std::size_t done = 0;
    while (done < wanted) {
        auto const n = ::read(fd->get(), buffer + done, wanted - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    if (done != wanted) // unreadable, or shorter than when it was listed
        return std::nullopt;
    std::string_view const head(buffer, done);
    FileHead result { std::hash<std::string_view> {}(head), std::nullopt };
    if (file.size <= HEAD_SIZE) {
        result.digest = sha256_hex_of(head);
        if (!result.digest)
            return std::nullopt;
    }
    return result;
}

// Digests of the candidates, in the candidates' order. Candidates whose length and first bytes no other
// candidate shares cannot have a twin and are not read further; their digest stays empty, as does that
// of a file that cannot be read.
std::vector<std::optional<std::string>> hash_size_candidates(std::vector<DuplicateFile const*> const& candidates)
{
    std::vector<std::optional<FileHead>> heads(candidates.size());
    core::parallel_for_each_index(candidates.size(), [&](std::size_t i) { heads[i] = read_head(*candidates[i]); });

    struct PairHash {
        std::size_t operator()(std::pair<std::uint64_t, std::uint64_t> const& key) const
        {
            return std::hash<std::uint64_t> {}(key.first * 0x9E3779B97F4A7C15ULL ^ key.second);
        }
    };
    std::unordered_map<std::pair<std::uint64_t, std::uint64_t>, std::size_t, PairHash> sharing;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (heads[i])
            ++sharing[{ candidates[i]->size, heads[i]->fingerprint }];
    }

    std::vector<std::optional<std::string>> digests(candidates.size());
    std::vector<std::size_t> to_read;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (!heads[i] || sharing[{ candidates[i]->size, heads[i]->fingerprint }] < 2)
            continue;
        if (heads[i]->digest)
            digests[i] = std::move(heads[i]->digest);
        else
            to_read.push_back(i);
    }
    core::parallel_for_each_index(to_read.size(), [&](std::size_t k) { digests[to_read[k]] = sha256_file_hex(candidates[to_read[k]]->path); });
    return digests;
}

} // namespace

void to_json(core::OrderedJson& j, DuplicateFile const& file)
{
    j = { { "path", file.path }, { "name", file.name }, { "size", file.size } };
}

void to_json(core::OrderedJson& j, DuplicateGroup const& group)
{
    j = { { "hash", group.hash }, { "size", group.size }, { "files", group.files } };
}

void to_json(core::OrderedJson& j, DuplicateScanReport const& report)
{
    j = { { "folderPath", report.folder_path }, { "scannedFiles", report.scanned_files },
        { "totalBytes", report.total_bytes }, { "reclaimableBytes", report.reclaimable_bytes },
        { "groups", report.groups }, { "elapsedMs", report.elapsed_ms } };
}

std::optional<std::string> sha256_file_hex(std::string const& path)
{
    auto fd = sys::open(path, O_RDONLY);
    if (!fd)
        return std::nullopt;
    DigestCtxPtr context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        return std::nullopt;
    ::posix_fadvise(fd->get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    // Sized to the file up to 1 MiB and left uninitialised: clearing a large buffer for each of
    // thousands of small files cost more than reading them.
    struct stat info { };
    std::size_t const size = ::fstat(fd->get(), &info) == 0 && info.st_size > 0
        ? static_cast<std::size_t>(std::min<off_t>(info.st_size, 1024 * 1024))
        : 65536;
    std::unique_ptr<unsigned char[]> const storage(new unsigned char[size]);
    std::span<unsigned char> const buffer(storage.get(), size);
    for (;;) {
        auto const n = ::read(fd->get(), buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        if (EVP_DigestUpdate(context.get(), buffer.data(), static_cast<std::size_t>(n)) != 1)
            return std::nullopt;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1)
        return std::nullopt;
    return hex_of(digest, length);
}

DuplicateScanReport scan_duplicates(std::string const& folder_path, bool recursive)
{
    auto const started = std::chrono::steady_clock::now();
    DuplicateScanReport report;
    report.folder_path = folder_path;

    // Lengths in the order they were first met, each with its files in walk order.
    std::vector<std::uint64_t> length_order;
    std::unordered_map<std::uint64_t, std::vector<DuplicateFile>> by_length;
    core::walk_tree(folder_path, recursive ? std::nullopt : std::optional<int>(1), [&](core::WalkEntry const& entry) {
        if (report.scanned_files >= MAX_SCANNED_FILES)
            return core::WalkStep::Stop;
        if (!S_ISREG(entry.info.st_mode))
            return core::WalkStep::Continue;
        auto const size = static_cast<std::uint64_t>(entry.info.st_size);
        ++report.scanned_files;
        report.total_bytes += size;
        if (size != 0) {
            auto& list = by_length[size];
            if (list.empty())
                length_order.push_back(size);
            // The path is kept as the text the page receives, and that text is what gets hashed.
            list.push_back({ core::to_lossy_utf8(entry.path), core::to_lossy_utf8(entry.name), size });
        }
        return core::WalkStep::Continue;
    });

    std::vector<DuplicateFile const*> candidates;
    for (auto const size : length_order) {
        auto const& list = by_length[size];
        if (list.size() >= 2) {
            for (auto const& file : list)
                candidates.push_back(&file);
        }
    }
    auto const digests = hash_size_candidates(candidates);

    std::vector<std::string> digest_order;
    std::unordered_map<std::string, std::vector<DuplicateFile>> by_digest;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (!digests[i])
            continue;
        auto& list = by_digest[*digests[i]];
        if (list.empty())
            digest_order.push_back(*digests[i]);
        list.push_back(*candidates[i]);
    }
    for (auto const& digest : digest_order) {
        auto& files = by_digest[digest];
        if (files.size() < 2)
            continue;
        DuplicateGroup group { digest.substr(0, 16), files.front().size, std::move(files) };
        report.reclaimable_bytes += group.size * (group.files.size() - 1);
        report.groups.push_back(std::move(group));
    }
    auto saving = [](DuplicateGroup const& g) { return g.size * (g.files.size() - 1); };
    std::stable_sort(report.groups.begin(), report.groups.end(),
        [&](DuplicateGroup const& a, DuplicateGroup const& b) { return saving(a) > saving(b); });

    report.elapsed_ms = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count());
    return report;
}

} // namespace vone::tools
