"""The page's start-up in the real program: the eight store documents with their fallbacks, and the
file named on the command line opened in its app."""
import json

READY = "document.documentElement.dataset.voneReady === 'true'"

ICS = (
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Velmarix//Tests//FR\r\n"
    "BEGIN:VEVENT\r\nUID:e2e-1\r\nDTSTART:20260312T090000\r\nSUMMARY:Réunion d’équipe\r\nEND:VEVENT\r\n"
    "END:VCALENDAR\r\n"
)


def data_folder(test_home):
    folder = test_home.config / "Velmarix Suite"
    folder.mkdir(parents=True, exist_ok=True)
    return folder


def test_start_up_reads_the_eight_documents_and_survives_broken_ones(test_home, launch_app):
    folder = data_folder(test_home)
    events = [{"id": "ev_1", "date": "2026-03-12", "time": "09:00", "title": "Réunion"}]
    drafts = [{"id": "draft_1", "subject": "Brouillon"}]
    (folder / "calendar.json").write_text(json.dumps(events))
    (folder / "contacts.json").write_text('[{"id": "ct_1", "name": "Ana"')          # cut short
    (folder / "notes.json").write_text(json.dumps({"n_1": "not a list"}))          # wrong type
    (folder / "tasks.json").write_bytes(b"\xff\xfe\x00garbage")                      # not JSON
    (folder / "settings.json").write_text(json.dumps(
        {"hkcuRegistered": True, "theme": "dark", "autoCheckUpdates": False, "langChosen": True}))
    (folder / "mail_prefs.json").write_text(json.dumps({"messageLimit": 80, "readingPane": "bottom"}))
    (folder / "mail_drafts.json").write_text(json.dumps(drafts))
    # mail_outbox.json is missing.

    app = launch_app()
    app.wait_for(READY)
    state = app.js("return window.__VONE_SHELL__.state()")
    assert state["events"] == events
    assert state["contacts"] == []
    assert state["notes"] == []
    assert state["tasks"] == []
    assert state["mailDrafts"] == drafts
    assert state["mailOutbox"] == []
    assert state["settings"] == {"dark": False, "textSize": "normal", "autoCheckUpdates": False,
                                 "autoDownloadFonts": True, "lang": "fr", "hkcuRegistered": True,
                                 "theme": "dark", "langChosen": True}
    prefs = state["mailPrefs"]
    assert (prefs["messageLimit"], prefs["readingPane"], prefs["checkIntervalSec"], prefs["confirmDelete"]) == \
        (80, "bottom", 10, True)
    assert app.js("return window.__VONE_SHELL__.currentApp()") == "home"


def test_start_up_without_any_document_uses_the_defaults(app):
    app.wait_for(READY)
    state = app.js("return window.__VONE_SHELL__.state()")
    assert [state[key] for key in ("events", "contacts", "notes", "tasks", "mailDrafts", "mailOutbox")] == [[]] * 6
    # The back end's own flag, written at its start, is kept beside the page's defaults.
    assert state["settings"] == {"dark": False, "textSize": "normal", "autoCheckUpdates": True,
                                 "autoDownloadFonts": True, "lang": "fr", "hkcuRegistered": True}
    assert state["mailPrefs"]["messageLimit"] == 40


def test_startup_file_opens_in_its_app(test_home, launch_app):
    agenda = test_home.user_dirs["DOCUMENTS"] / "agenda.ics"
    agenda.write_text(ICS, encoding="utf-8")
    app = launch_app(args=[str(agenda)])
    app.wait_for(READY)
    app.wait_for("window.__VONE_SHELL__.currentApp() === 'calendar'")
    assert app.js("return document.getElementById('voneAppTitle').textContent") == "Calendrier"
    assert app.js("return document.querySelector('.vone-view.active').id") == "view-calendar"
    # The file was handed over once: a second take finds nothing.
    assert app.invoke("sys_take_startup_file") == {"ok": True, "value": None}
