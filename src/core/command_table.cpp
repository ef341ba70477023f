#include "command_table.h"

#include <vector>

namespace vone::core {

static_assert(COMMAND_COUNT == 104);

namespace {

constexpr std::size_t SHORTEST = 8;
constexpr std::size_t LONGEST = 31;

// Indexes of the commands of each name length, built once.
struct LengthGroups {
    std::array<std::vector<std::uint8_t>, LONGEST - SHORTEST + 1> groups;

    LengthGroups()
    {
        for (std::size_t i = 0; i < COMMAND_COUNT; ++i)
            groups[COMMANDS[i].name.size() - SHORTEST].push_back(static_cast<std::uint8_t>(i));
    }
};

constexpr bool names_fit_lengths()
{
    for (auto const& command : COMMANDS) {
        if (command.name.size() < SHORTEST || command.name.size() > LONGEST)
            return false;
    }
    return true;
}
static_assert(names_fit_lengths());

// A record argument is decoded by its command body, after the dispatcher has checked the others;
// keeping records last keeps the "first failing argument" rule exact.
constexpr bool records_come_last()
{
    for (auto const& command : COMMANDS) {
        auto const args = command.args();
        for (std::size_t i = 0; i + 1 < args.size(); ++i) {
            if (args[i].type == ArgType::Record || args[i].type == ArgType::RecordList)
                return false;
        }
    }
    return true;
}
static_assert(records_come_last());

} // namespace

std::optional<std::size_t> find_command(std::string_view name)
{
    if (name.size() < SHORTEST || name.size() > LONGEST)
        return std::nullopt;
    static LengthGroups const table;
    for (auto const index : table.groups[name.size() - SHORTEST]) {
        if (COMMANDS[index].name == name)
            return index;
    }
    return std::nullopt;
}

std::string_view mode_name(Mode mode)
{
    switch (mode) {
    case Mode::Sync:
    case Mode::SyncUi:
        return "sync";
    case Mode::Async:
        return "async";
    case Mode::Window:
        return "window";
    }
    return "sync";
}

} // namespace vone::core
