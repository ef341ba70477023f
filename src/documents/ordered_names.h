// A list of names in order of first appearance, each kept once (exact, byte-for-byte comparison).
#pragma once

#include <algorithm>
#include <string>
#include <vector>

namespace vone::docs {

class OrderedNames {
public:
    void add(std::string const& name)
    {
        if (std::find(m_names.begin(), m_names.end(), name) == m_names.end())
            m_names.push_back(name);
    }
    std::vector<std::string> take() { return std::move(m_names); }

private:
    std::vector<std::string> m_names;
};

} // namespace vone::docs
