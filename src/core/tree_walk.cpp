#include "tree_walk.h"

#include "c_handle.h"
#include "path_parts.h"
#include "sys.h"

#include <dirent.h>
#include <fcntl.h>
#include <utility>
#include <vector>

namespace vone::core {

namespace {

using DirPtr = CHandle<DIR, ::closedir>;

enum class Follow { No, Yes };

class Walker {
public:
    Walker(std::optional<int> max_depth, std::function<WalkStep(WalkEntry const&)> const& visit)
        : m_max_depth(max_depth)
        , m_visit(visit)
    {
    }

    // Returns false once the visitor asked to stop.
    bool descend(std::string const& folder, struct stat const& info, int depth, std::string_view top)
    {
        if (m_max_depth && depth >= *m_max_depth)
            return true;
        for (auto const& open : m_branch) {
            if (open.first == info.st_dev && open.second == info.st_ino)
                return true;
        }
        auto names = list_names(folder, depth == 0 ? Follow::Yes : Follow::No);
        m_branch.emplace_back(info.st_dev, info.st_ino);
        for (auto const& name : names) {
            std::string const path = join_path(folder, name);
            auto const own = sys::lstat(path);
            if (!own)
                continue;
            std::string_view const top_name = depth == 0 ? std::string_view(name) : top;
            auto const step = m_visit(WalkEntry { path, name, top_name, *own, depth + 1 });
            if (step == WalkStep::Stop)
                return false;
            if (step == WalkStep::Continue && S_ISDIR(own->st_mode) && !descend(path, *own, depth + 1, top_name))
                return false;
        }
        m_branch.pop_back();
        return true;
    }

private:
    // The folder's names are read whole and the folder closed before any descent, so that the walk
    // holds one descriptor at a time however deep the tree is. O_NOFOLLOW refuses a folder that was
    // swapped for a link after it was looked at.
    static std::vector<std::string> list_names(std::string const& folder, Follow follow)
    {
        std::vector<std::string> names;
        int const flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow == Follow::No ? O_NOFOLLOW : 0);
        int const fd = ::open(folder.c_str(), flags);
        if (fd < 0)
            return names;
        DirPtr dir(::fdopendir(fd));
        if (!dir) {
            ::close(fd);
            return names;
        }
        while (auto const* item = ::readdir(dir.get())) {
            std::string_view const name = item->d_name;
            if (name != "." && name != "..")
                names.emplace_back(name);
        }
        return names;
    }

    std::optional<int> m_max_depth;
    std::function<WalkStep(WalkEntry const&)> const& m_visit;
    std::vector<std::pair<dev_t, ino_t>> m_branch;
};

} // namespace

void walk_tree(std::string const& start, std::optional<int> max_depth,
    std::function<WalkStep(WalkEntry const&)> const& visit)
{
    auto const info = sys::stat(start);
    if (!info)
        return;
    std::string const name = final_name_of_path(start).value_or(start);
    if (visit(WalkEntry { start, name, {}, *info, 0 }) != WalkStep::Continue)
        return;
    if (!S_ISDIR(info->st_mode))
        return;
    // The start may be a link to a folder: it is opened through the link, the rest never is.
    Walker walker(max_depth, visit);
    walker.descend(start, *info, 0, {});
}

} // namespace vone::core
