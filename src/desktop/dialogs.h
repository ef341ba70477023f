// The native dialogs the pages use: open (files or a folder), save, message and OK/Cancel boxes.
// Every call answers exactly once through its callback, on the GTK thread, without blocking the loop.
#pragma once

#include "scripted_dialogs.h"

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

typedef struct _GtkWindow GtkWindow;

namespace vone::desktop {

using DialogDone = std::function<void(nlohmann::json answer)>;

class Dialogs {
public:
    // With scripted answers (tests only) no dialog is shown.
    explicit Dialogs(std::unique_ptr<ScriptedDialogs> scripted);
    ~Dialogs();

    // options: {title, defaultPath, multiple, directory, filters: [{name, extensions}]}.
    // Answers null when cancelled, a path, or a list of paths when multiple is true.
    void open(GtkWindow* parent, std::string const& label, nlohmann::json const& options, DialogDone done);
    // options: {title, defaultPath, filters}. Answers null or the path; overwriting is confirmed first.
    void save(GtkWindow* parent, std::string const& label, nlohmann::json const& options, DialogDone done);
    // options: {title, kind: "info" | "warning" | "error"}. Answers null when the box is closed.
    void message(GtkWindow* parent, std::string const& label, std::string const& text, nlohmann::json const& options,
        DialogDone done);
    // options: {title, kind, okLabel, cancelLabel}. Answers true for OK, false otherwise.
    void ask(GtkWindow* parent, std::string const& label, std::string const& text, nlohmann::json const& options,
        DialogDone done);
    // The page's alert: shows the box and answers at once.
    void alert(GtkWindow* parent, std::string const& label, std::string const& text);
    // The page's confirm: OK and Cancel.
    void confirm(GtkWindow* parent, std::string const& label, std::string const& text, DialogDone done);

    // The scripted answers, or null when the real dialogs are shown.
    ScriptedDialogs* scripted() const { return m_scripted.get(); }

private:
    std::unique_ptr<ScriptedDialogs> m_scripted;
};

// "*.[pP][dD][fF]": a file-name pattern that matches an extension in any letter case.
std::string case_insensitive_pattern(std::string const& extension);

} // namespace vone::desktop
