// The file named on the command line, held until the first window's page takes it.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace vone::core {

class StartupFileState {
public:
    explicit StartupFileState(std::optional<std::string> path = std::nullopt)
        : m_path(std::move(path))
    {
    }

    // The path, once: every later call gets nothing.
    std::optional<std::string> take()
    {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_path, std::nullopt);
    }

private:
    std::mutex m_mutex;
    std::optional<std::string> m_path;
};

} // namespace vone::core
