#include "duplicate_scan.h"

#include "core/tree_walk.h"

#include "core/c_handle.h"
#include "core/sys.h"
#include "core/text_encoding.h"

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <openssl/evp.h>
#include <thread>
#include <unordered_map>

namespace vone::tools {

namespace {

using DigestCtxPtr = CHandle<EVP_MD_CTX, EVP_MD_CTX_free>;

// A few threads are enough to keep the disk busy; more would only make the heads seek.
constexpr unsigned MAX_HASH_THREADS = 4;

// Digests of the candidates, in the candidates' order; each worker writes its own slots only.
std::vector<std::optional<std::string>> hash_size_candidates(std::vector<DuplicateFile const*> const& candidates)
{
    std::vector<std::optional<std::string>> digests(candidates.size());
    unsigned const threads = static_cast<unsigned>(std::min<std::size_t>(
        candidates.size(), std::clamp(std::thread::hardware_concurrency(), 1u, MAX_HASH_THREADS)));
    auto work = [&](unsigned first) {
        for (std::size_t i = first; i < candidates.size(); i += threads)
            digests[i] = sha256_file_hex(candidates[i]->path);
    };
    std::vector<std::jthread> workers;
    for (unsigned t = 1; t < threads; ++t)
        workers.emplace_back(work, t);
    if (threads > 0)
        work(0);
    return digests; // the workers are joined when the vector goes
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
    std::vector<unsigned char> buffer(65536, 0);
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
    static constexpr char HEX[] = "0123456789abcdef";
    std::string hex;
    for (unsigned i = 0; i < length; ++i) {
        hex += HEX[digest[i] >> 4];
        hex += HEX[digest[i] & 0xf];
    }
    return hex;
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
