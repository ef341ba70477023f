/*
 * Carries out the rename tool's requests: it decodes rename operations from JSON, lists a folder's
 * regular files filtered by extension and sorted by lower-cased name, and renames files without
 * ever replacing an existing entry. execute_rename_ops runs rename_one on each operation in turn
 * and records one RenameResult per operation, so a refused operation does not stop the later ones.
 * rename_one handles NUL bytes, identical names, existing targets and letter-case changes before
 * it hands the remaining cases to rename_no_replace.
 */
#include "bulk_rename.h"

#include "texts.h"

#include "core/ascii_text.h"
#include "core/c_handle.h"
#include "core/sys.h"
#include "core/text_encoding.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace vone::tools {

namespace {

using core::is_ascii_space;
using DirPtr = CHandle<DIR, ::closedir>;

// A refusal is neither done nor skipped, and carries the given text as its error.
RenameResult refused(std::string text) { return { false, false, std::move(text) }; }

RenameResult target_exists() { return refused(std::string(texts::RENAME_TARGET_EXISTS)); }

// Renames without ever replacing what lies at the target. The kernel checks and renames in one step;
// on a file system that cannot do that, a hard link (which also refuses an existing target) followed
// by removing the old name does the same.
RenameResult rename_no_replace(std::string const& from, std::string const& to)
{
    // With RENAME_NOREPLACE the kernel fails with EEXIST rather than replace an existing target.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return { true, false, std::nullopt };
    int error = errno;
    // These errors mean the kernel or file system lacks the no-replace flag, so the
    // link-then-unlink route is tried; any other error is reported as it is.
    if (error == EINVAL || error == ENOSYS || error == EOPNOTSUPP) {
        if (::link(from.c_str(), to.c_str()) == 0) {
            if (::unlink(from.c_str()) == 0)
                return { true, false, std::nullopt };
            // The old name could not be removed, so the new link is removed again, leaving only
            // the original name; the error reported is the one from the failed unlink.
            error = errno;
            ::unlink(to.c_str());
        } else {
            error = errno;
        }
    }
    // EEXIST from either route becomes the shared "target exists" text instead of the system's
    // message.
    if (error == EEXIST)
        return target_exists();
    return refused(sys::error_to_string(error));
}

bool same_ignoring_ascii_case(std::string const& a, std::string const& b)
{
    // Only ASCII letters are compared without case; the size test rules out a match before any
    // lower-casing is done.
    return a.size() == b.size() && core::ascii_lower(a) == core::ascii_lower(b);
}

RenameResult rename_one(RenameOp const& op)
{
    // The system would read each name only up to a NUL byte and rename files that were never named.
    if (op.from.find('\0') != std::string::npos || op.to.find('\0') != std::string::npos)
        return refused(sys::error_to_string(ENOENT));
    // Identical names count as done and skipped, and the file system is not touched.
    if (op.from == op.to)
        return { true, true, std::nullopt };
    // sys::stat follows links, so a target that is a link to a file counts as an existing target.
    if (auto const target = sys::stat(op.to)) {
        auto const source = sys::stat(op.from);
        bool const same_file = source && source->st_dev == target->st_dev && source->st_ino == target->st_ino;
        // Both tests must pass: names that differ only in ASCII case (for example "photo.JPG" to
        // "photo.jpg") and a target with the same device and inode as the source. Otherwise the
        // target is some other file and is refused.
        if (!same_ignoring_ascii_case(op.from, op.to) || !same_file)
            return target_exists();
        // A change of letter case on a file system that ignores case: the target is the file itself,
        // so a plain rename replaces nothing else.
        if (::rename(op.from.c_str(), op.to.c_str()) != 0)
            return refused(sys::error_to_string(errno));
        return { true, false, std::nullopt };
    }
    // A dangling link at the target is still an entry that must not be replaced.
    if (sys::lstat(op.to))
        return target_exists();
    // The target was absent when checked, but the no-replace rename still refuses an entry that
    // appears between the check and the rename.
    return rename_no_replace(op.from, op.to);
}

} // namespace

Result<RenameOp> decode_rename_op(core::Json const& value)
{
    core::RecordReader reader(value, "RenameOp", { "from", "to" });
    VONE_TRY_VOID(reader.check_form(2));
    auto from = VONE_TRY(reader.text("from"));
    auto to = VONE_TRY(reader.text("to"));
    return RenameOp { std::move(from), std::move(to) };
}

void to_json(core::OrderedJson& j, RenameResult const& result)
{
    // An absent error is written as JSON null.
    j = { { "ok", result.ok }, { "skipped", result.skipped },
        { "error", result.error ? core::OrderedJson(*result.error) : core::OrderedJson(nullptr) } };
}

std::vector<std::string> parse_extension_filter(std::string_view filter)
{
    std::vector<std::string> list;
    std::size_t start = 0;
    // The `<=` lets the piece after the last comma, or the whole filter when it has no comma, be
    // read. An empty filter runs once and yields nothing; "a," gives the pieces "a" and "", and
    // the empty one is dropped.
    while (start <= filter.size()) {
        auto end = filter.find(',', start);
        if (end == std::string_view::npos)
            end = filter.size();
        auto piece = filter.substr(start, end - start);
        while (!piece.empty() && is_ascii_space(piece.front()))
            piece.remove_prefix(1);
        while (!piece.empty() && is_ascii_space(piece.back()))
            piece.remove_suffix(1);
        // Every leading dot is stripped, so "..Gif" becomes "Gif" before lower-casing, and a piece
        // made only of dots disappears.
        while (!piece.empty() && piece.front() == '.')
            piece.remove_prefix(1);
        if (!piece.empty())
            list.push_back(core::ascii_lower(piece));
        start = end + 1;
    }
    return list;
}

Result<std::vector<FileEntry>> list_rename(std::string const& folder_path, std::string_view ext_filter)
{
    auto const filter = parse_extension_filter(ext_filter);
    DirPtr dir(::opendir(folder_path.c_str()));
    if (!dir)
        return sys::os_error(errno);

    struct Sortable {
        std::string key;
        FileEntry entry;
    };
    std::vector<Sortable> found;
    // readdir gives names in no set order, hence the sort below.
    while (auto const* item = ::readdir(dir.get())) {
        std::string_view const name = item->d_name;
        if (name == "." || name == "..")
            continue;
        std::string const full = core::join_path(folder_path, name);
        auto const followed = sys::stat(full);
        // stat follows links, so a link to a regular file is listed, while folders, dangling links
        // and other kinds are skipped.
        if (!followed || !S_ISREG(followed->st_mode))
            continue;
        auto const ext = core::name_extension(name).value_or(std::string());
        // The extension is compared exactly against the lower-cased filter entries.
        if (!filter.empty() && std::find(filter.begin(), filter.end(), ext) == filter.end())
            continue;
        // The size is the entry's own (lstat), so a listed link shows the link's size rather than
        // its target's, and the size is 0 when lstat fails.
        auto const own = sys::lstat(full);
        FileEntry entry { core::to_lossy_utf8(full), core::to_lossy_utf8(name), ext,
            own ? static_cast<std::uint64_t>(own->st_size) : 0 };
        found.push_back({ core::unicode_lower(entry.name), std::move(entry) });
    }
    // A stable sort keeps readdir order among names that are equal after lower-casing.
    std::stable_sort(found.begin(), found.end(), [](Sortable const& a, Sortable const& b) { return a.key < b.key; });
    std::vector<FileEntry> entries;
    entries.reserve(found.size());
    for (auto& item : found)
        entries.push_back(std::move(item.entry));
    return entries;
}

std::vector<RenameResult> execute_rename_ops(std::vector<RenameOp> const& operations)
{
    std::vector<RenameResult> results;
    results.reserve(operations.size());
    for (auto const& op : operations)
        results.push_back(rename_one(op));
    return results;
}

} // namespace vone::tools
