// Scripted answers for the native dialogs, for the end-to-end tests only. Active only when the
// program runs under test automation (VELMARIX_TEST_AUTOMATION=1 and --automation).
//
// VELMARIX_TEST_DIALOG_ANSWERS names a JSON file read again at every dialog:
//   { "open": [...], "save": [...], "message": [...], "ask": [...], "confirm": [...], "print": [...] }
// Each list is consumed in order, one element per dialog of that kind: for "open" a path, a list of
// paths or null (cancelled); for "save" a path or null; for "ask" and "confirm" true or false; for
// "message" anything (the box is simply closed); "print" is described in scripted_print.h. A missing
// file, kind or element answers like a cancelled dialog (null, false). VELMARIX_TEST_DIALOG_LOG names
// a file to which every dialog is appended as one JSON line: {"kind", "label", "title", "text",
// "options"}, alerts included.
#pragma once

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace vone::desktop {

class ScriptedDialogs {
public:
    ScriptedDialogs(std::string answers_path, std::string log_path);

    // Null unless VELMARIX_TEST_DIALOG_ANSWERS or VELMARIX_TEST_DIALOG_LOG is set.
    static std::unique_ptr<ScriptedDialogs> from_environment();

    nlohmann::json next_answer(std::string_view kind);
    void record(nlohmann::json const& entry);

private:
    std::string m_answers_path;
    std::string m_log_path;
    std::map<std::string, std::size_t, std::less<>> m_consumed;
};

} // namespace vone::desktop
