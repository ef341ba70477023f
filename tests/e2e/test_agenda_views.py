"""The calendar, contacts and notes views in the real program, started once for the file in a time
zone far east of UTC (a day that went through UTC would show as the day before), with a startup
.ics file. The tests run in file order and share the program and its store."""
import datetime
import json
import os
import shutil
import tempfile
from pathlib import Path
from zoneinfo import ZoneInfo

import pytest
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

import conftest

READY = "document.documentElement.dataset.voneReady === 'true'"
ZONE = "Pacific/Kiritimati"  # UTC+14

STARTUP_ICS = ("BEGIN:VCALENDAR\r\nVERSION:2.0\r\n"
               "BEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20261224\r\nSUMMARY:Réveillon\r\nEND:VEVENT\r\n"
               "BEGIN:VEVENT\r\nDTSTART:20261224T153000Z\r\nSUMMARY:<b>Visio</b>\r\nEND:VEVENT\r\n"
               "END:VCALENDAR\r\n")
DIALOG_ICS = ("BEGIN:VCALENDAR\nBEGIN:VEVENT\nSUMMARY;LANGUAGE=fr:Paramètres\nDTSTART;TZID=Europe/Paris:20270105T081500\n"
              "END:VEVENT\nBEGIN:VEVENT\nSUMMARY:sans début\nEND:VEVENT\nEND:VCALENDAR\n")
CONTACTS_CSV = ("Prénom;Nom;Adresse e-mail;Téléphone mobile;Remarques\r\n"
                "Élodie;Bernard;elodie@exemple.fr;0102030405;\"ligne 1\r\nligne 2\"\r\n"
                "<img src=x>;Piège;piege@exemple.fr;;\r\n"
                "Élodie B.;;ELODIE@exemple.fr;;doublon\r\n")


class Session:
    """The one program of this file, its store and the native dialogs it is told to answer."""

    def __init__(self, app, store: Path):
        self.app = app
        self.store = store
        self.answers = {"open": [], "save": []}

    def answer(self, kind, value):
        # Answers are counted from the program's start: each new one goes after the earlier ones.
        self.answers[kind].append(value)
        self.app.set_dialog_answers(self.answers)

    def document(self, key):
        path = self.store / f"{key}.json"
        return json.loads(path.read_text()) if path.exists() else None

    def click(self, selector):
        self.app.js("document.querySelector(arguments[0]).click()", selector)

    def toast(self, text):
        self.app.wait_for(f"document.getElementById('voneToast').textContent === {json.dumps(text)}")


@pytest.fixture(scope="module")
def session(display):
    root = Path(tempfile.mkdtemp(prefix="vone-e2e-agenda-"))
    home = conftest.TestHome(root)
    home.write_document("settings", {"langChosen": True})
    startup = home.home / "Documents" / "agenda.ics"
    startup.write_text(STARTUP_ICS, encoding="utf-8")
    saved_zone = os.environ.get("TZ")
    os.environ["TZ"] = ZONE  # the program's environment is taken from the test's
    try:
        app = conftest.App(home, display, [str(startup)])
    finally:
        if saved_zone is None:
            os.environ.pop("TZ", None)
        else:
            os.environ["TZ"] = saved_zone
    try:
        app.wait_for(READY)
        yield Session(app, home.config / "Velmarix Suite")
    finally:
        app.close()
        shutil.rmtree(root, ignore_errors=True)


def local_today():
    return datetime.datetime.now(ZoneInfo(ZONE)).date().isoformat()


def test_startup_ics_is_imported_and_today_is_the_local_day(session):
    app = session.app
    app.wait_for("window.__VONE_SHELL__.currentApp() === 'calendar'")
    session.toast("2 rendez-vous importé(s) !")
    events = session.document("calendar")
    assert [(e["title"], e["date"], e["time"], e["color"]) for e in events] == [
        ("Réveillon", "2026-12-24", "09:00", "#2563eb"),
        ("<b>Visio</b>", "2026-12-24", "15:30", "#2563eb"),
    ]
    assert all(e["id"].startswith("ev_") and len(e["id"]) > 16 for e in events)
    today = local_today()
    assert app.js("return document.getElementById('calDayTitle').textContent") == f"📅 {today}"
    assert app.js("return document.querySelector('#calGrid .vc-cell.today').dataset.day") == today
    assert app.js("return document.querySelectorAll('#calGrid .vc-cell').length") == 42
    # The month shown is the local month, with its French name.
    months = ["Janvier", "Février", "Mars", "Avril", "Mai", "Juin", "Juillet", "Août", "Septembre", "Octobre",
              "Novembre", "Décembre"]
    year, month = int(today[:4]), int(today[5:7])
    assert app.js("return document.getElementById('calMonthTitle').textContent") == f"{months[month - 1]} {year}"


def test_add_then_delete_an_event_on_a_chosen_day(session):
    app = session.app
    app.js("document.querySelector('.vone-nav-btn[data-app=home]').click()")
    app.js("document.querySelector('.vone-nav-btn[data-app=calendar]').click()")
    # Go to December 2026 and pick the 24th: its two imported events show as pills, as text.
    today = local_today()
    steps = (2026 * 12 + 11) - (int(today[:4]) * 12 + int(today[5:7]) - 1)
    for _ in range(abs(steps)):
        session.click("#calNext" if steps > 0 else "#calPrev")
    assert app.js("return document.getElementById('calMonthTitle').textContent") == "Décembre 2026"
    session.click("#calGrid .vc-cell[data-day='2026-12-24']")
    app.wait_for("document.getElementById('calDayTitle').textContent === '📅 2026-12-24'")
    pills = app.js("return [...document.querySelectorAll('#calGrid .vc-cell.selected .vc-pill')].map(p => p.textContent)")
    assert pills == ["09:00 Réveillon", "15:30 <b>Visio</b>"]
    assert app.js("return document.querySelectorAll('#view-calendar b').length") == 0
    # In a 1024 × 680 window each pill keeps its time whole and shows the beginning of its title.
    app.driver.set_window_size(1024, 680)
    app.wait_for("window.innerWidth === 1024 && window.innerHeight === 680")
    shown = app.js("""
        return [...document.querySelectorAll('#calGrid .vc-cell.selected .vc-pill')].map((pill) => {
          const [time, title] = [...pill.children].map((part) => part.getBoundingClientRect());
          const box = pill.getBoundingClientRect();
          return [time.left >= box.left && time.right <= box.right, title.width / parseFloat(getComputedStyle(pill).fontSize)];
        });
    """)
    assert len(shown) == 2 and all(whole and ems >= 2 for whole, ems in shown), shown

    app.js("document.getElementById('calTitle').value = '  Dîner chez Léa  ';"
           "document.getElementById('calTime').value = '19:45';"
           "document.getElementById('calColor').value = '#dc2626';")
    session.click("#calAdd")
    app.wait_until(lambda: len(session.document("calendar")) == 3, message="the added event")
    added = session.document("calendar")[-1]
    assert {k: added[k] for k in ("title", "date", "time", "color")} == {
        "title": "Dîner chez Léa", "date": "2026-12-24", "time": "19:45", "color": "#dc2626"}
    app.wait_for("document.querySelectorAll('#calDayEvents .vc-event').length === 3")
    # An empty title adds nothing.
    app.js("document.getElementById('calTitle').value = '   '")
    session.click("#calAdd")
    session.click("#calDayEvents .vc-event:last-child .vc-remove")
    app.wait_until(lambda: len(session.document("calendar")) == 2, message="the deleted event")
    assert added["id"] not in [e["id"] for e in session.document("calendar")]


def test_import_ics_through_the_dialog(session):
    app = session.app
    path = session.app.home / "Documents" / "rendez-vous.ics"
    path.write_text(DIALOG_ICS, encoding="utf-8")
    session.answer("open", str(path))
    session.click("#calImport")
    session.toast("1 rendez-vous importé(s) !")
    last = session.document("calendar")[-1]
    assert (last["title"], last["date"], last["time"]) == ("Rendez-vous", "2027-01-05", "08:15")
    dialog = [entry for entry in app.dialog_log() if entry.get("kind") == "open"][-1]
    assert dialog["options"]["filters"] == [{"name": "Calendrier (.ics)", "extensions": ["ics"]}]
    assert dialog["options"]["multiple"] is False


def test_export_ics_writes_the_exact_bytes(session):
    out = session.app.home / "Documents" / "export.ics"
    session.answer("save", str(out))
    session.click("#calExport")
    session.app.wait_until(out.exists, message="the exported calendar")
    lines = ["BEGIN:VCALENDAR", "VERSION:2.0"]
    for event in session.document("calendar"):
        lines += ["BEGIN:VEVENT", f"DTSTART:{event['date'].replace('-', '')}T{event['time'].replace(':', '')}00",
                  f"SUMMARY:{event['title']}", "END:VEVENT"]
    lines.append("END:VCALENDAR")
    assert out.read_bytes() == "\r\n".join(lines).encode("utf-8")


def test_contacts_csv_import_skips_duplicates_and_shows_names_as_text(session):
    app = session.app
    app.js("document.querySelector('.vone-nav-btn[data-app=contacts]').click()")
    app.wait_for("document.getElementById('ctImport')")
    path = app.home / "Downloads" / "contacts.CSV"
    path.write_text(CONTACTS_CSV, encoding="utf-8")
    session.click("#ctImport")
    app.wait_for("document.getElementById('ctImpPick')")
    tiles = app.js("return [...document.querySelectorAll('.vk-import-tile b')].map(b => b.textContent)")
    assert tiles == ["Google Contacts", "Microsoft / Hotmail / Live", "iPhone / iCloud (Apple)", "Android / Orange / Free"]
    session.answer("open", str(path))
    session.click("#ctImpPick")
    session.toast("✅ 2 contact(s) importé(s) (1 doublon(s) ignoré(s)) !")
    contacts = session.document("contacts")
    assert [(c["name"], c["email"], c["phone"], c["notes"]) for c in contacts] == [
        ("<img src=x> Piège", "piege@exemple.fr", "", ""),
        ("Élodie Bernard", "elodie@exemple.fr", "0102030405", "ligne 1\r\nligne 2"),
    ]
    assert all(len(c["id"].split("_")[-1]) == 4 for c in contacts)
    dialog = [entry for entry in app.dialog_log() if entry.get("kind") == "open"][-1]
    assert dialog["options"]["filters"] == [{"name": "Contacts (.csv, .vcf)", "extensions": ["csv", "vcf"]}]
    app.wait_for("document.getElementById('voneModalBackdrop').style.display === 'none'")
    app.wait_for("document.getElementById('ctCount').textContent === 'Carnet d’adresses (2)'")
    assert app.js("return document.querySelectorAll('#ctList img').length") == 0
    assert app.js("return document.querySelector('#ctList .vk-name').textContent") == "<img src=x> Piège"

    # The search filters at every input; the field keeps the focus.
    search = app.driver.find_element(By.ID, "ctSearch")
    search.send_keys("BERN")
    app.wait_for("document.querySelectorAll('#ctList .vk-row').length === 1")
    assert app.js("return document.activeElement.id") == "ctSearch"
    search.send_keys("x")
    app.wait_for("document.querySelector('#ctList .vk-empty')")


def test_contacts_export_csv_and_vcard_bytes(session):
    app = session.app
    contacts = session.document("contacts")
    csv_out = app.home / "Documents" / "mes-contacts.csv"
    session.answer("save", str(csv_out))
    session.click("#ctExportCsv")
    app.wait_until(csv_out.exists, message="the CSV export")
    quote = lambda value: '"' + value.replace('"', '""') + '"'  # noqa: E731
    expected = ["Nom;E-mail;Téléphone;Société;Notes"] + [
        ";".join(quote(c[k]) for k in ("name", "email", "phone", "company", "notes")) for c in contacts]
    assert csv_out.read_bytes() == "\r\n".join(expected).encode("utf-8")

    vcf_out = app.home / "Documents" / "mes-contacts.vcf"
    session.answer("save", str(vcf_out))
    session.click("#ctExportVcf")
    app.wait_until(vcf_out.exists, message="the vCard export")
    cards = []
    for c in contacts:
        cards += ["BEGIN:VCARD", "VERSION:3.0", f"FN:{c['name']}", f"EMAIL:{c['email']}", f"TEL:{c['phone']}",
                  f"ORG:{c['company']}", "END:VCARD"]
    assert vcf_out.read_bytes() == "\r\n".join(cards).encode("utf-8")


def test_adding_a_contact_needs_a_name(session):
    app = session.app
    app.js("document.getElementById('ctSearch').value = ''; document.getElementById('ctSearch').dispatchEvent(new Event('input'))")
    session.click("#ctSave")
    session.toast("Entrez un nom.")
    app.js("document.getElementById('ctName').value = ' Paul Durand ';"
           "document.getElementById('ctEmail').value = 'paul@exemple.fr';")
    session.click("#ctSave")
    app.wait_until(lambda: len(session.document("contacts")) == 3, message="the new contact")
    first = session.document("contacts")[0]
    assert (first["name"], first["email"], first["phone"]) == ("Paul Durand", "paul@exemple.fr", "")
    app.wait_for("document.getElementById('ctName').value === ''")


def test_a_vcard_opened_from_the_top_bar_is_imported(session):
    app = session.app
    path = app.home / "Downloads" / "carte.vcf"
    path.write_bytes(b"BEGIN:VCARD\r\nVERSION:2.1\r\nFN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:H=C3=A9l=C3=A8ne\r\n"
                     b"TEL;CELL:0611223344\r\nEND:VCARD\r\n"
                     b"BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Paul\r\nEMAIL:PAUL@exemple.fr\r\nEND:VCARD\r\n")
    app.js("document.querySelector('.vone-nav-btn[data-app=home]').click()")
    session.answer("open", [str(path)])
    app.js("document.getElementById('topOpenFileBtn').click()")
    session.toast("✅ 1 contact(s) importé(s) (1 doublon(s) ignoré(s)) !")
    assert app.js("return window.__VONE_SHELL__.currentApp()") == "contacts"
    first = session.document("contacts")[0]
    assert (first["name"], first["phone"], first["email"]) == ("Hélène", "0611223344", "")
    app.wait_for("document.getElementById('ctCount').textContent === 'Carnet d’adresses (4)'")
    # Only contacts with an address can be written to; the button leads to the mail view.
    assert app.js("return document.querySelectorAll('#ctList .vk-write').length") == 3
    address = app.js("return document.querySelector('#ctList .vk-write').closest('.vk-row')"
                     ".querySelector('.vk-sub').firstChild.textContent")
    session.click("#ctList .vk-write")
    app.wait_for("window.__VONE_SHELL__.currentApp() === 'mail'")
    # The mail view opens its compose window with the contact's address.
    assert app.wait_for("document.querySelector('.mail-compose .mail-c-to')?.value") == address
    session.click(".mail-compose .mail-c-close")


def test_a_note_is_written_at_every_keystroke(session):
    app = session.app
    app.js("document.querySelector('.vone-nav-btn[data-app=notes]').click()")
    app.wait_for("document.getElementById('ntBody')")
    assert session.document("notes") is None  # the first note lives in memory until a change
    assert app.js("return document.getElementById('ntTitle').value") == "Ma première note"
    body = app.driver.find_element(By.ID, "ntBody")
    app.js("const b = document.getElementById('ntBody'); b.focus(); b.setSelectionRange(b.value.length, b.value.length)")
    start = app.js("return document.getElementById('ntBody').value")
    typed = ""
    for key in "Lait":
        body.send_keys(key)
        typed += key
        app.wait_until(lambda: (session.document("notes") or [{}])[0].get("body") == start + typed,
                       message=f"the note after {typed!r}")
    note = session.document("notes")[0]
    assert note["id"] == "n1" and note["title"] == "Ma première note"
    assert note["updatedAt"].endswith("Z")

    session.click("#ntNew")
    app.wait_until(lambda: len(session.document("notes")) == 2, message="the new note")
    app.wait_for("document.getElementById('ntTitle').value === 'Nouvelle note'")
    # The command palette finds the first note by its text and makes it the current one.
    app.js("document.dispatchEvent(new KeyboardEvent('keydown', {key: 'k', ctrlKey: true, bubbles: true}))")
    app.wait_for("document.getElementById('cmdInp')")
    app.js("const i = document.getElementById('cmdInp'); i.value = 'automatiquement.Lait'; i.dispatchEvent(new Event('input'))")
    app.wait_for("document.querySelector('#cmdList .vone-palette-item')")
    app.js("document.getElementById('cmdInp').dispatchEvent(new KeyboardEvent('keydown', {key: 'Enter', bubbles: true}))")
    app.wait_for("document.getElementById('ntTitle').value === 'Ma première note'")
    session.click("#ntDelete")
    app.wait_until(lambda: [n["title"] for n in session.document("notes")] == ["Nouvelle note"], message="the deleted note")
    app.wait_for("document.getElementById('ntCount').textContent === '🗒️ Mes notes (1)'")


def test_tasks_progress_and_enter_adds_nothing(session):
    app = session.app
    field = app.driver.find_element(By.ID, "tkInput")
    field.send_keys("Appeler la banque" + Keys.ENTER)
    # A task would be in the page's list at once (it is written afterwards).
    assert app.js("return window.__VONE_SHELL__.state().tasks.length") == 0
    assert app.js("return document.getElementById('tkInput').value") == "Appeler la banque"
    for count, title in enumerate(("Appeler la banque", "Courses", "Ménage", "Impôts"), start=1):
        app.js("document.getElementById('tkInput').value = arguments[0]", title)
        session.click("#tkAdd")
        app.wait_until(lambda: (session.document("tasks") or [{}])[0].get("title") == title, message=title)
        # The view is drawn again once the list is written; the next title goes into the new field.
        app.wait_for(f"document.querySelectorAll('#tkList .vn-task').length === {count}")
    assert app.js("return document.getElementById('tkPercent').textContent") == "0 %"
    for index in (0, 2):
        session.click(f"#tkList .vn-task:nth-child({index + 1}) input[type=checkbox]")
        app.wait_until(lambda: session.document("tasks")[index]["done"] is True, message=f"task {index} ticked")
        app.wait_for(f"document.querySelector('#tkList .vn-task:nth-child({index + 1})').classList.contains('done')")
    app.wait_for("document.getElementById('tkPercent').textContent === '50 %'")
    assert app.js("return document.getElementById('tkCount').textContent") == "✅ Choses à faire (2/4)"
    tasks = session.document("tasks")
    assert [t["title"] for t in tasks] == ["Impôts", "Ménage", "Courses", "Appeler la banque"]
    assert all(t["prio"] == "med" and t["due"] == "" and t["id"].startswith("tk_") for t in tasks)
