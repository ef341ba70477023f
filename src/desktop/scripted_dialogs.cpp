/*
 * Gives the native dialogs their scripted answers and logs each dialog. next_answer counts calls
 * per kind and reads the answers file again at every call, returning the element at that count or
 * null; record appends one compact JSON line per entry to the log file.
 */
#include "scripted_dialogs.h"

#include "core/sys.h"

#include <cstdlib>
#include <fcntl.h>

namespace vone::desktop {

ScriptedDialogs::ScriptedDialogs(std::string answers_path, std::string log_path)
    : m_answers_path(std::move(answers_path))
    , m_log_path(std::move(log_path))
{
}

std::unique_ptr<ScriptedDialogs> ScriptedDialogs::from_environment()
{
    char const* answers = std::getenv("VELMARIX_TEST_DIALOG_ANSWERS");
    char const* log = std::getenv("VELMARIX_TEST_DIALOG_LOG");
    if (!(answers && *answers) && !(log && *log))
        return nullptr;
    return std::make_unique<ScriptedDialogs>(answers ? answers : "", log ? log : "");
}

nlohmann::json ScriptedDialogs::next_answer(std::string_view kind)
{
    // The count advances even when no answer is found, so the n-th dialog of a kind always takes
    // element n - 1; the third "save" reads index 2.
    auto& consumed = m_consumed[std::string(kind)];
    auto const index = consumed++;
    if (m_answers_path.empty())
        return nullptr;
    auto text = sys::read_file(m_answers_path);
    if (!text)
        return nullptr;
    // Parsed without exceptions: malformed text gives a discarded value, which is not an object,
    // so the answer is null.
    auto answers = nlohmann::json::parse(text.value(), nullptr, false);
    if (!answers.is_object())
        return nullptr;
    auto const it = answers.find(kind);
    if (it == answers.end() || !it->is_array() || index >= it->size())
        return nullptr;
    return (*it)[index];
}

void ScriptedDialogs::record(nlohmann::json const& entry)
{
    if (m_log_path.empty())
        return;
    // Opened for each entry with O_APPEND, so every line is written at the end of the file.
    auto fd = sys::open(m_log_path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (!fd)
        return;
    // The replace handler turns invalid UTF-8 in titles or texts into replacement characters
    // instead of throwing.
    auto const line = entry.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    (void)sys::write_all(fd->get(), line);
}

} // namespace vone::desktop
