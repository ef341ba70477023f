// The page's print under test automation. WebKit ignores window.print() in a page driven by its
// automation (WebKitWebDriver), so with scripted dialog answers the page's window.print is replaced
// by a message to the desktop layer, which prints the view as the print dialog would, without the
// dialog: the next answer of kind "print" names a PDF file that receives the print through GTK's
// print-to-file printer; null (or no answer) cancels, like the dialog's Cancel button. The dialog log
// gets {"kind": "print", "label", "title", "text": the file} when the print is asked for, then
// {"kind": "print-finished"} once the file is complete, or {"kind": "print-failed", "text": the reason}.
#pragma once

typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitUserContentManager WebKitUserContentManager;

namespace vone::desktop {

class ScriptedDialogs;

// Answers the print requests of the view's pages from `scripted`, which outlives the view.
void print_by_script(WebKitWebView* view, WebKitUserContentManager* manager, ScriptedDialogs& scripted);

} // namespace vone::desktop
