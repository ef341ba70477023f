#include "duplicate_scan.h"

#include "core/tree_walk.h"

#include "core/c_handle.h"
#include "core/parallel_pool.h"
#include "core/sys.h"
#include "core/text_encoding.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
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

// Files of one length whose first bytes agree are settled by reading them side by side with the first
// of them, whose digest is taken on the way: one file of each group is digested and the others are
// compared with it byte for byte, which costs far less than a digest each. Files that keep differing
// from one another (one length, one start, different further on) are each digested after a few
// rounds, so that no file is read more than a few times.
constexpr std::size_t COMPARE_ROUNDS = 4;
constexpr std::size_t COMPARE_BATCH = 32; // files open at once beside the first
// Below the allocator's threshold for mapping fresh pages, so the blocks of each bucket reuse memory.
constexpr std::size_t COMPARE_BLOCK = 64 * 1024;

enum class Match { Same, Differs, Unreadable };

bool read_exactly(int fd, unsigned char* buffer, std::size_t wanted)
{
    std::size_t done = 0;
    while (done < wanted) {
        auto const n = ::read(fd, buffer + done, wanted - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// True when nothing follows: a file that grew since it was listed is not the listed file any more.
bool at_end(int fd)
{
    unsigned char byte = 0;
    for (;;) {
        auto const n = ::read(fd, &byte, 1);
        if (n < 0 && errno == EINTR)
            continue;
        return n == 0;
    }
}

struct Comparison {
    std::optional<std::string> digest; // of the first file; empty when it cannot be read whole
    std::vector<Match> matches; // one per other file
};

// Reads the first file and up to COMPARE_BATCH others block by block, digesting the first when asked.
void compare_batch(DuplicateFile const& first, std::span<DuplicateFile const* const> others, bool digest_first,
    Comparison& comparison, std::span<Match> matches)
{
    auto first_fd = sys::open(first.path, O_RDONLY);
    DigestCtxPtr context(digest_first ? EVP_MD_CTX_new() : nullptr);
    if (!first_fd || (digest_first && (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1))) {
        comparison.digest.reset();
        return;
    }
    std::vector<std::optional<UniqueFd>> fds(others.size());
    for (std::size_t i = 0; i < others.size(); ++i) {
        if (auto fd = sys::open(others[i]->path, O_RDONLY))
            fds[i] = std::move(*fd);
        else
            matches[i] = Match::Unreadable;
    }
    // Left uninitialised: clearing them for each of thousands of buckets cost more than the comparison.
    auto const block_size = static_cast<std::size_t>(std::min<std::uint64_t>(first.size, COMPARE_BLOCK));
    std::unique_ptr<unsigned char[]> const block(new unsigned char[block_size]);
    std::unique_ptr<unsigned char[]> const other_block(new unsigned char[block_size]);
    for (std::uint64_t left = first.size; left > 0;) {
        auto const wanted = static_cast<std::size_t>(std::min<std::uint64_t>(left, block_size));
        if (!read_exactly(first_fd->get(), block.get(), wanted)
            || (digest_first && EVP_DigestUpdate(context.get(), block.get(), wanted) != 1)) {
            comparison.digest.reset();
            return;
        }
        for (std::size_t i = 0; i < others.size(); ++i) {
            if (matches[i] != Match::Same)
                continue;
            if (!read_exactly(fds[i]->get(), other_block.get(), wanted))
                matches[i] = Match::Unreadable;
            else if (std::memcmp(block.get(), other_block.get(), wanted) != 0)
                matches[i] = Match::Differs;
        }
        left -= wanted;
    }
    for (std::size_t i = 0; i < others.size(); ++i) {
        if (matches[i] == Match::Same && !at_end(fds[i]->get()))
            matches[i] = Match::Differs;
    }
    if (!at_end(first_fd->get())) {
        // The first file grew: its digest is taken over what it now holds, and no other matches it.
        comparison.digest = digest_first ? sha256_file_hex(first.path) : std::nullopt;
        std::fill(matches.begin(), matches.end(), Match::Differs);
        return;
    }
    if (digest_first) {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1) {
            comparison.digest.reset();
            return;
        }
        comparison.digest = hex_of(digest, length);
    }
}

Comparison compare_with_first(DuplicateFile const& first, std::vector<DuplicateFile const*> const& others)
{
    Comparison comparison { std::string(), std::vector<Match>(others.size(), Match::Same) };
    for (std::size_t from = 0; from < others.size(); from += COMPARE_BATCH) {
        auto const count = std::min(COMPARE_BATCH, others.size() - from);
        compare_batch(first, std::span(others).subspan(from, count), from == 0, comparison,
            std::span(comparison.matches).subspan(from, count));
        if (!comparison.digest)
            break;
    }
    return comparison;
}

// Digests for the files of one bucket (one length, one start), in the bucket's order: the files found
// equal share the digest of the first of them; a file without a twin or that cannot be read has none.
void settle_bucket(std::vector<DuplicateFile const*> const& files, std::vector<std::optional<std::string>>& digests,
    std::vector<std::size_t> const& slots)
{
    std::vector<std::size_t> pending(files.size());
    for (std::size_t i = 0; i < files.size(); ++i)
        pending[i] = i;
    for (std::size_t round = 0; pending.size() >= 2; ++round) {
        if (round == COMPARE_ROUNDS) {
            for (auto const i : pending)
                digests[slots[i]] = sha256_file_hex(files[i]->path);
            return;
        }
        std::vector<DuplicateFile const*> others;
        for (std::size_t k = 1; k < pending.size(); ++k)
            others.push_back(files[pending[k]]);
        auto const comparison = compare_with_first(*files[pending[0]], others);
        std::vector<std::size_t> next;
        if (!comparison.digest) { // the first cannot be read: the others are settled among themselves
            next.assign(pending.begin() + 1, pending.end());
            pending = std::move(next);
            continue;
        }
        digests[slots[pending[0]]] = comparison.digest;
        for (std::size_t k = 1; k < pending.size(); ++k) {
            auto const match = comparison.matches[k - 1];
            if (match == Match::Same)
                digests[slots[pending[k]]] = comparison.digest;
            else if (match == Match::Differs)
                next.push_back(pending[k]);
        }
        pending = std::move(next);
    }
}

// Digests of the candidates, in the candidates' order. Candidates whose length and first bytes no other
// candidate shares cannot have a twin and are not read further; their digest stays empty, as does that
// of a file that cannot be read or that no other file equals.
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
    // Buckets of files with one length and one start, each in the candidates' order.
    std::unordered_map<std::pair<std::uint64_t, std::uint64_t>, std::size_t, PairHash> bucket_of;
    std::vector<std::vector<std::size_t>> buckets;
    std::vector<std::optional<std::string>> digests(candidates.size());
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (!heads[i])
            continue;
        if (heads[i]->digest) { // the first bytes were the whole file
            digests[i] = std::move(heads[i]->digest);
            continue;
        }
        auto const [slot, added] = bucket_of.try_emplace({ candidates[i]->size, heads[i]->fingerprint }, buckets.size());
        if (added)
            buckets.emplace_back();
        buckets[slot->second].push_back(i);
    }
    core::parallel_for_each_index(buckets.size(), [&](std::size_t b) {
        auto const& slots = buckets[b];
        if (slots.size() < 2)
            return;
        std::vector<DuplicateFile const*> files;
        for (auto const i : slots)
            files.push_back(candidates[i]);
        settle_bucket(files, digests, slots);
    });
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
