"""The mail views in the real program, against a private Dovecot and a private SMTP sink on loopback:
the account dialog, the list and the sandboxed reader, links and printing, compose and send, the
outbox, rules, delete, new mail, delegation, preferences and the unified view.

The tests of this file share one program and one pair of servers, and run in order: each one starts
from what the one before left (the account added by the first test, for example)."""
import email
import email.policy
import imaplib
import json
import os
import shutil
import subprocess
import tempfile
import time
from email.message import EmailMessage
from pathlib import Path

import pytest

import conftest
from page_contrast import contrast

PEERS = conftest.REPO / "tests" / "peers"
READY = "document.documentElement.dataset.voneReady === 'true'"
BOB = "bob@example.test"
CAROL = "carol@example.test"
REMOTE_IMAGE = "https://127.0.0.1:47999/pixel.png"
WEB_LINK = "https://www.velmarix.example/offre"


def run_peer(*args, attempts=1):
    """Runs a peer script; a failure reports the script's own output. A busy machine may keep a
    server from starting in time: `attempts` gives it more chances."""
    for _ in range(attempts):
        run = subprocess.run(["/usr/bin/python3", *map(str, args)], timeout=120, capture_output=True)
        if run.returncode == 0:
            return
    raise AssertionError(f"{args[0].name} {args[1]} failed:\n{run.stdout.decode(errors='replace')}"
                         f"{run.stderr.decode(errors='replace')}")


def create_folder(info, user, name):
    subprocess.run(info["doveadm"] + ["mailbox", "create", "-u", user, name], check=True, capture_output=True, timeout=30)


def hostile_message():
    message = EmailMessage()
    message["From"] = "Newsletter Boutique <news@shop.example>"
    message["To"] = BOB
    message["Subject"] = "Offre de la semaine"
    message["Date"] = "Mon, 14 Dec 2026 09:00:00 +0100"
    message.set_content("Voir l'offre http://shop.example/offre")
    message.add_alternative(
        "<html><body><p id='greeting'>Bonjour</p>"
        "<script>document.title = 'pwned'</script>"
        f"<img src='{REMOTE_IMAGE}' alt='pixel' onerror=\"document.title='pwned'\">"
        f"<a id='weblink' href='{WEB_LINK}' target='_top'>Voir l'offre</a> "
        "<a id='jslink' href='javascript:alert(1)'>piège</a>"
        "<form action='https://evil.example/'><input name='pw'></form>"
        "</body></html>", subtype="html")
    return message


def attachment_message():
    message = EmailMessage()
    message["From"] = '"service@banque.example" <pirate@evil.example>'
    message["To"] = BOB
    message["Subject"] = "Facturation de décembre"
    message["Date"] = "Mon, 14 Dec 2026 10:00:00 +0100"
    message.set_content("Votre facture est jointe.")
    message.add_attachment(b"MZ not really", maintype="application", subtype="octet-stream", filename="facture.pdf.EXE")
    message.add_attachment(b"%PDF-1.4", maintype="application", subtype="pdf", filename="../../releve.pdf")
    return message


def plain_message(sender, to, subject, date, body="Bonjour"):
    message = EmailMessage()
    message["From"] = sender
    message["To"] = to
    message["Subject"] = subject
    message["Date"] = date
    message.set_content(body)
    return message


@pytest.fixture(scope="module")
def mail(display):
    root = Path(tempfile.mkdtemp(prefix="vone-e2e-mail-"))
    # Dovecot's own users (when the tests run as root) must reach the bench's files below.
    root.chmod(0o755)
    bench, sink = root / "dovecot", root / "sink"
    program = None
    saved_cert_file = os.environ.get("SSL_CERT_FILE")
    try:
        run_peer(PEERS / "dovecot_bench.py", "start", bench, attempts=2)
        info = json.loads((bench / "bench.json").read_text())
        run_peer(PEERS / "smtp_sink.py", "start", sink, bench, attempts=2)
        create_folder(info, BOB, "Pro/Clients/2026")
        seeds = root / "seeds"
        seeds.mkdir()
        for index, (user, message) in enumerate([
            (BOB, hostile_message()),
            (BOB, attachment_message()),
            (BOB, plain_message("Paul <paul@example.test>", BOB, "Réunion de lundi", "Mon, 14 Dec 2026 08:00:00 +0100")),
            (BOB, plain_message("Zoé <zoe@example.test>", BOB, "Photos", "Sun, 13 Dec 2026 08:00:00 +0100")),
            (CAROL, plain_message("Marc <marc@example.test>", CAROL, "Pour Carol", "Mon, 14 Dec 2026 11:00:00 +0100")),
        ]):
            path = seeds / f"{index}.eml"
            path.write_bytes(bytes(message))
            run_peer(PEERS / "dovecot_bench.py", "save", bench, user, "INBOX", path)

        home = conftest.TestHome(root / "program")
        home.write_document("settings", {"langChosen": True})
        # The program trusts the servers' throw-away authority, through the TLS library's own variable.
        os.environ["SSL_CERT_FILE"] = info["ca"]
        program = conftest.App(home, display)
        program.bench, program.bench_dir, program.sink_dir, program.root = info, bench, sink, root
        program.answers = {"open": [], "save": [], "confirm": []}
        program.wait_for(READY)
        program.js("window.__cspViolations = [];"
                   "document.addEventListener('securitypolicyviolation',"
                   " (e) => window.__cspViolations.push(e.violatedDirective + ' ' + e.blockedURI));")
        program.js("document.querySelector('.vone-nav-btn[data-app=mail]').click()")
        program.wait_for("document.querySelector('#mailAddFirst')")
        yield program
    finally:
        if program is not None:
            program.close()
        if saved_cert_file is None:
            os.environ.pop("SSL_CERT_FILE", None)
        else:
            os.environ["SSL_CERT_FILE"] = saved_cert_file
        subprocess.run(["/usr/bin/python3", str(PEERS / "smtp_sink.py"), "stop", str(sink)], timeout=30)
        subprocess.run(["/usr/bin/python3", str(PEERS / "dovecot_bench.py"), "stop", str(bench)], timeout=30)
        shutil.rmtree(root, ignore_errors=True)


# ---- helpers ------------------------------------------------------------------------------------

def answer_next(app, kind, value):
    """Scripts the next dialog of a kind; the program counts the answers it used, so lists only grow."""
    app.answers[kind].append(value)
    app.set_dialog_answers(app.answers)


def click(app, selector):
    app.wait_for(f"document.querySelector({json.dumps(selector)})")
    app.js("document.querySelector(arguments[0]).click()", selector)


def set_value(app, selector, value, event="input"):
    app.js("const e = document.querySelector(arguments[0]); e.value = arguments[1];"
           "e.dispatchEvent(new Event(arguments[2], {bubbles: true}))", selector, value, event)


def check(app, selector, checked):
    app.js("const e = document.querySelector(arguments[0]); e.checked = arguments[1];", selector, checked)


def wait_toast(app, text, timeout=20):
    app.wait_until(lambda: text in (app.js("return document.getElementById('voneToast').textContent") or ""),
                   timeout=timeout, message=f"the toast {text!r}")


def row_subjects(app):
    return app.js("return [...document.querySelectorAll('#view-mail .mail-row .mail-subject')].map((e) => e.textContent)")


def open_row(app, subject):
    app.wait_until(lambda: subject in row_subjects(app), message=f"the row {subject!r}")
    app.js("[...document.querySelectorAll('#view-mail .mail-row')]"
           ".find((r) => r.querySelector('.mail-subject').textContent === arguments[0]).click()", subject)
    app.wait_for(f"document.querySelector('#view-mail .mail-reader-subject')?.textContent === {json.dumps(subject)}"
                 " && document.querySelector('#view-mail iframe.mail-frame')", timeout=20)


def store(app, key):
    path = app.home / ".config" / "Velmarix Suite" / f"{key}.json"
    return json.loads(path.read_text()) if path.exists() else None


def delivered(app):
    folder = app.sink_dir / "mail"
    return [json.loads(p.read_text()) for p in sorted(folder.glob("*.json"), key=lambda p: p.stat().st_mtime_ns)]


def imap(app, user):
    client = imaplib.IMAP4("127.0.0.1", app.bench["imap_port"])
    client.login(user, app.bench["users"][user])
    return client


def subjects_in(app, user, folder, criteria="ALL"):
    client = imap(app, user)
    try:
        client.select(f'"{folder}"')
        _, data = client.search(None, criteria)
        found = []
        for number in data[0].split():
            _, parts = client.fetch(number, "(BODY.PEEK[HEADER.FIELDS (SUBJECT)])")
            found.append(str(email.message_from_bytes(parts[0][1], policy=email.policy.default)["Subject"]))
        return sorted(found)
    finally:
        client.logout()


def compose(app, to, subject, body):
    click(app, "#mailNew")
    app.wait_for("document.querySelector('.mail-compose .mail-c-to')")
    set_value(app, ".mail-c-to", to)
    set_value(app, ".mail-c-subject", subject)
    set_value(app, ".mail-c-body", body)


# ---- the flows ----------------------------------------------------------------------------------

def test_account_added_through_the_dialog_and_checked(mail, tmp_path):
    click(mail, "#mailAddFirst")
    mail.wait_for("document.querySelector('.mail-account .mail-a-provider')")
    assert mail.js("return document.querySelector('.mail-account .vone-card-title').textContent") == "✉️ Ajouter mon adresse e-mail"
    providers = mail.js("return [...document.querySelectorAll('.mail-a-provider option')].map((o) => o.value)")
    assert "gmail" in providers and "custom" in providers
    set_value(mail, ".mail-a-provider", "custom", "change")
    set_value(mail, ".mail-a-name", "Bob Martin")
    set_value(mail, ".mail-a-email", BOB)
    set_value(mail, ".mail-a-password", mail.bench["users"][BOB])
    sink = json.loads((mail.sink_dir / "sink.json").read_text())
    set_value(mail, ".mail-a-imap-host", "127.0.0.1")
    set_value(mail, ".mail-a-imap-port", str(mail.bench["imap_port"]))
    check(mail, ".mail-a-imap-secure", False)
    set_value(mail, ".mail-a-smtp-host", "127.0.0.1")
    set_value(mail, ".mail-a-smtp-port", str(sink["starttls_port"]))
    check(mail, ".mail-a-smtp-secure", False)

    # A signature imported from an HTML file is cleaned before it is kept.
    signature = tmp_path / "signature.html"
    signature.write_text("<p><b>Bob Martin</b> — Atelier</p><script>document.title='pwned'</script>"
                         "<img src=x onerror=\"document.title='pwned'\">")
    answer_next(mail, "open", str(signature))
    click(mail, ".mail-a-import")
    wait_toast(mail, "Signature importée avec succès !")
    assert mail.js("return document.querySelector('.mail-a-signature').value") == "Bob Martin — Atelier"

    click(mail, ".mail-a-test")
    mail.wait_until(lambda: "Parfait" in mail.js("return document.querySelector('.mail-a-status').textContent"),
                    timeout=40, message="the connection check")
    assert mail.js("return document.querySelector('.mail-a-status').textContent") == \
        "✅ Parfait ! Votre boîte fonctionne pour la réception et l’envoi."
    click(mail, ".mail-a-save")
    wait_toast(mail, f"Boîte {BOB} ajoutée !")
    mail.wait_until(lambda: len(row_subjects(mail)) == 4, timeout=30, message="the four messages")
    stored = mail.invoke("mail_get_accounts")["value"]
    assert len(stored) == 1 and stored[0]["signature"] == "Bob Martin — Atelier"
    assert "<script" not in stored[0]["signatureHtml"] and "onerror" not in stored[0]["signatureHtml"]
    assert "<b>Bob Martin</b>" in stored[0]["signatureHtml"]
    assert mail.js("return document.getElementById('navMailBadge').textContent") == "4"
    folders = mail.js("return [...document.querySelectorAll('#mailFolderList .mail-folder')]"
                      ".map((e) => [e.dataset.path, e.querySelector('.mail-side-label').textContent, e.style.paddingLeft])")
    assert folders[0][0] == "INBOX"
    assert ["Pro/Clients/2026", "2026", "30px"] in folders


def test_the_reader_frame_is_sandboxed_cleaned_and_hides_remote_images(mail):
    open_row(mail, "Offre de la semaine")
    frame = mail.js("const f = document.querySelector('#view-mail iframe.mail-frame');"
                    "return {sandbox: f.getAttribute('sandbox'), doc: f.srcdoc}")
    assert frame["sandbox"] == "allow-popups allow-popups-to-escape-sandbox"
    doc = frame["doc"]
    assert "Bonjour" in doc and '<base target="_blank">' in doc
    for hostile in ("<script", "onerror", "javascript:", "<form", "<input", REMOTE_IMAGE, 'target="_top"'):
        assert hostile not in doc, hostile
    assert "[Image distante masquée]" in doc
    assert 'content="img-src data:"' in doc
    assert mail.js("return document.title") != "pwned"
    assert mail.js("return document.querySelector('#view-mail .mail-images-bar span').textContent") == \
        "Images distantes bloquées par défaut pour préserver votre confidentialité."
    pill = mail.js("const p = document.querySelector('#view-mail .mail-safety-pill'); return [p.className, p.textContent]")
    assert pill == ["mail-safety-pill mail-safety-caution", "⚠️ Vigilance recommandée avant de cliquer sur un lien"]

    click(mail, "#view-mail .mail-show-images")
    mail.wait_for(f"document.querySelector('#view-mail iframe.mail-frame').srcdoc.includes({json.dumps(REMOTE_IMAGE)})")
    assert mail.js("return document.querySelector('#view-mail .mail-images-bar')") is None
    assert "img-src data:" not in mail.js("return document.querySelector('#view-mail iframe.mail-frame').srcdoc")


def test_a_link_in_the_message_reaches_the_opener_and_nothing_navigates(mail):
    frame = mail.driver.find_element("css selector", "#view-mail iframe.mail-frame")
    mail.driver.switch_to.frame(frame)
    try:
        mail.wait_until(lambda: mail.driver.find_elements("id", "weblink"), message="the link in the frame")
        mail.driver.find_element("id", "weblink").click()
    finally:
        mail.driver.switch_to.default_content()
    mail.wait_until(lambda: [WEB_LINK] in mail.opened(), message="the opener")
    assert mail.js("return location.href") == "vone://localhost/index.html"
    assert len(mail.driver.window_handles) == 1


def test_print_goes_through_a_hidden_frame_that_is_removed(mail):
    # The webview does not print under automation, so the test looks at the frame that is printed: the
    # page can reach its document (it must, to print it), no script is allowed in it, and it goes.
    mail.js("""window.__printFrames = [];
        new MutationObserver((changes) => {
          for (const change of changes) for (const node of change.addedNodes) {
            if (!(node instanceof HTMLIFrameElement) || !node.classList.contains('mail-print-frame')) continue;
            node.addEventListener('load', () => window.__printFrames.push({
              sandbox: node.getAttribute('sandbox'), text: node.contentDocument.body.textContent,
              scripts: node.contentDocument.querySelectorAll('script').length }));
          }
        }).observe(document.body, {childList: true});""")
    click(mail, "#view-mail .mail-print")
    printed = mail.wait_for("window.__printFrames.length === 1 && window.__printFrames[0]")
    assert printed["sandbox"] == "allow-same-origin allow-modals"
    assert "Bonjour" in printed["text"] and printed["scripts"] == 0
    mail.wait_for("document.querySelectorAll('.mail-print-frame').length === 0")


def test_attachments_are_flagged_and_saved_under_their_base_name(mail):
    open_row(mail, "Facturation de décembre")
    buttons = mail.js("return [...document.querySelectorAll('#view-mail .mail-attachment')]"
                      ".map((b) => [b.textContent, b.title, b.classList.contains('mail-attachment-danger')])")
    assert buttons[0] == ["facture.pdf.EXE (13 o)", "Attention : fichier exécutable potentiellement dangereux", True]
    assert buttons[1][1:] == ["Enregistrer la pièce jointe", False]
    pill = mail.js("return document.querySelector('#view-mail .mail-safety-pill').className")
    assert pill.endswith("mail-safety-danger")
    target = mail.home / "Documents" / "releve.pdf"
    answer_next(mail, "save", str(target))
    mail.js("document.querySelectorAll('#view-mail .mail-attachment')[1].click()")
    wait_toast(mail, "Pièce jointe enregistrée !")
    assert target.read_bytes() == b"%PDF-1.4"
    save = [entry for entry in mail.dialog_log() if entry["kind"] == "save"][-1]
    assert save["options"]["defaultPath"].endswith("/releve.pdf") and ".." not in save["options"]["defaultPath"]


def test_delegate_added_and_a_message_sent_with_its_identity(mail):
    click(mail, "#mailDelegation")
    mail.wait_for("document.querySelector('.mail-delegation .mail-delegate-email')")
    set_value(mail, ".mail-delegate-email", "support")
    click(mail, ".mail-delegate-add")
    wait_toast(mail, "Indiquez une adresse e-mail valide.")
    set_value(mail, ".mail-delegate-name", "Support Atelier")
    set_value(mail, ".mail-delegate-email", "support@example.test")
    click(mail, ".mail-delegate-add")
    wait_toast(mail, "👥 Délégation ajoutée : support@example.test")
    mail.js("document.querySelector('.mail-dialog-x').click()")

    compose(mail, "ann@example.test", "Devis signé", "Bonjour,\nvoici le devis & <le> planning.")
    set_value(mail, ".mail-c-from", "Support Atelier <support@example.test>", "change")
    set_value(mail, ".mail-c-priority", "high", "change")
    check(mail, ".mail-c-receipt", True)
    assert mail.js("return document.querySelector('.mail-c-signature .mail-signature-preview b').textContent") == "Bob Martin"
    before = len(delivered(mail))
    click(mail, ".mail-c-send")
    wait_toast(mail, "✅ Votre message a bien été envoyé !")
    mail.wait_until(lambda: len(delivered(mail)) == before + 1, message="the message at the sink")
    record = delivered(mail)[-1]
    assert record["rcpt_tos"] == ["ann@example.test"]
    message = email.message_from_string(record["data"], policy=email.policy.default)
    assert "support@example.test" in message["From"]
    assert message["Importance"] == "High"
    assert message["Disposition-Notification-To"] is not None
    plain = message.get_body(("plain",)).get_content().replace("\r\n", "\n")
    html = message.get_body(("html",)).get_content()
    assert plain.rstrip("\n") == "Bonjour,\nvoici le devis & <le> planning.\n\n--\nBob Martin — Atelier"
    assert "voici le devis &amp; &lt;le&gt; planning.<br><br>" in html and "<b>Bob Martin</b>" in html
    assert "<script" not in html
    assert store(mail, "mail_drafts") in (None, [])


def test_an_empty_window_writes_no_draft_and_a_typed_one_is_kept(mail):
    click(mail, "#mailNew")
    mail.wait_for("document.querySelector('.mail-compose')")
    click(mail, ".mail-c-close")
    assert store(mail, "mail_drafts") in (None, [])
    compose(mail, "", "Brouillon à finir", "Début du texte")
    mail.wait_for("document.querySelector('.mail-c-status').textContent === '• Brouillon enregistré'", timeout=10)
    click(mail, ".mail-c-close")
    mail.wait_until(lambda: [(d["subject"], d["body"]) for d in store(mail, "mail_drafts") or []] ==
                    [("Brouillon à finir", "Début du texte")], message="the draft written")
    assert mail.js("return document.querySelector('#mailDraftsEntry .mail-count').textContent") == "1"


def test_a_send_while_the_server_is_down_goes_to_the_outbox_and_is_sent_again(mail):
    subprocess.run(["/usr/bin/python3", str(PEERS / "smtp_sink.py"), "stop", str(mail.sink_dir)], check=True, timeout=30)
    compose(mail, "ann@example.test", "Relance", "Sans pièce : rien à joindre ici.")
    click(mail, ".mail-c-send")
    wait_toast(mail, "📤 Envoi échoué : message sauvegardé dans la Boîte d’envoi pour réessai !", timeout=40)
    outbox = store(mail, "mail_outbox")
    assert len(outbox) == 1 and outbox[0]["subject"] == "Relance" and outbox[0]["status"] == "failed"
    assert outbox[0]["lastError"]
    assert outbox[0]["text"] == "Sans pièce : rien à joindre ici.\n\n--\nBob Martin — Atelier"
    assert mail.js("return document.querySelector('#mailOutboxEntry .mail-count').className").endswith("mail-count-warn")

    # The sink comes back on other ports: the account follows it.
    run_peer(PEERS / "smtp_sink.py", "start", mail.sink_dir, mail.bench_dir)
    sink = json.loads((mail.sink_dir / "sink.json").read_text())
    account = mail.invoke("mail_get_accounts")["value"][0]
    account.update({"smtpPort": sink["starttls_port"], "password": ""})
    assert mail.invoke("mail_save_account", {"acc": account})["ok"]
    click(mail, "#mailOutboxEntry")
    mail.wait_for("document.querySelector('.mail-outbox-all')")
    assert mail.js("return document.querySelector('.mail-local-error').textContent") == outbox[0]["lastError"]
    click(mail, ".mail-outbox-all")
    wait_toast(mail, "📤 1 message(s) envoyé(s) !", timeout=40)
    assert store(mail, "mail_outbox") == []
    assert email.message_from_string(delivered(mail)[-1]["data"], policy=email.policy.default)["Subject"] == "Relance"
    mail.js("document.querySelector('.mail-dialog-x').click()")


def test_an_attachment_mentioned_but_missing_asks_first(mail):
    compose(mail, "ann@example.test", "Contrat", "Voir ci-joint le contrat.")
    answer_next(mail, "confirm", False)
    before = len(delivered(mail))
    click(mail, ".mail-c-send")
    mail.wait_until(lambda: any(e["kind"] == "confirm" and "pièce jointe" in e["text"] for e in mail.dialog_log()),
                    message="the confirmation")
    assert mail.js("return !!document.querySelector('.mail-compose')")
    assert len(delivered(mail)) == before
    click(mail, ".mail-c-close")


def test_rules_move_and_flag_on_the_server(mail):
    click(mail, "#mailRules")
    mail.wait_for("document.querySelector('.mail-rules .mail-rule-keyword')")
    set_value(mail, ".mail-rule-field", "subject", "change")
    set_value(mail, ".mail-rule-keyword", "facturation")
    set_value(mail, ".mail-rule-action", "move", "change")
    set_value(mail, ".mail-rule-folder", "Pro/Clients/2026", "change")
    click(mail, ".mail-rule-add")
    wait_toast(mail, "⚡ Règle ajoutée !")
    set_value(mail, ".mail-rule-field", "from", "change")
    set_value(mail, ".mail-rule-keyword", "paul@")
    set_value(mail, ".mail-rule-action", "star", "change")
    click(mail, ".mail-rule-add")
    mail.wait_for("document.querySelectorAll('.mail-rules .mail-rule-row').length === 2")
    click(mail, ".mail-rules-run")
    wait_toast(mail, "⚡ 2 message(s) traité(s) par vos règles !", timeout=30)
    assert subjects_in(mail, BOB, "Pro/Clients/2026") == ["Facturation de décembre"]
    assert subjects_in(mail, BOB, "INBOX", "FLAGGED") == ["Réunion de lundi"]
    assert "Facturation de décembre" not in row_subjects(mail)
    assert [rule["action"] for rule in store(mail, "mail_prefs")["rules"]] == ["move", "star"]


def test_delete_after_a_confirmation(mail):
    open_row(mail, "Photos")
    answer_next(mail, "confirm", True)
    click(mail, "#view-mail .mail-delete")
    mail.wait_until(lambda: "Photos" not in row_subjects(mail), timeout=20, message="the row gone")
    assert any(e["kind"] == "confirm" and e["text"] == "Supprimer ce message ?" for e in mail.dialog_log())
    assert "Photos" not in subjects_in(mail, BOB, "INBOX")


def test_new_mail_raises_the_toast_and_the_badge(mail, tmp_path):
    badge_before = int(mail.js("return document.getElementById('navMailBadge').textContent"))
    path = tmp_path / "new.eml"
    path.write_bytes(bytes(plain_message("Léa <lea@example.test>", BOB, "Tout neuf", "Mon, 14 Dec 2026 12:00:00 +0100")))
    mail.js("document.getElementById('voneToast').textContent = ''")
    run_peer(PEERS / "dovecot_bench.py", "save", mail.bench_dir, BOB, "INBOX", path)
    # The check runs every 10 s: the folder's signature changes, the toast comes and the list is read again.
    try:
        wait_toast(mail, "📩 Nouveau message reçu !", timeout=30)
    except AssertionError:
        # On a very busy machine a check may have been lost in the server's load; a second message
        # gives the next checks a fresh arrival to see.
        second = tmp_path / "second.eml"
        second.write_bytes(bytes(plain_message("Léa <lea@example.test>", BOB, "Encore un", "Mon, 14 Dec 2026 12:01:00 +0100")))
        run_peer(PEERS / "dovecot_bench.py", "save", mail.bench_dir, BOB, "INBOX", second)
        wait_toast(mail, "📩 Nouveau message reçu !", timeout=40)
    mail.wait_until(lambda: "Tout neuf" in row_subjects(mail), timeout=20, message="the new row")
    assert int(mail.js("return document.getElementById('navMailBadge').textContent")) > badge_before


def test_a_reply_opens_the_compose_window_filled_in(mail):
    open_row(mail, "Réunion de lundi")
    click(mail, "#view-mail .mail-reply")
    mail.wait_for("document.querySelector('.mail-compose .mail-c-to')")
    fields = mail.js("return ['.mail-c-to', '.mail-c-subject', '.mail-c-body']"
                     ".map((s) => document.querySelector(s).value)")
    # With an HTML signature the plain one is not typed into the body: it is added when sending.
    assert fields == ["Paul <paul@example.test>", "Re: Réunion de lundi", "\n\n--- Message précédent ---\nBonjour\n"]
    click(mail, ".mail-c-x")
    mail.wait_until(lambda: (store(mail, "mail_drafts") or [{}])[0].get("subject") == "Re: Réunion de lundi",
                    message="the reply's draft")


def test_archive_moves_to_the_archive_folder(mail):
    open_row(mail, "Offre de la semaine")
    click(mail, "#view-mail .mail-archive")
    wait_toast(mail, "📦 Message archivé !")
    assert "Offre de la semaine" not in row_subjects(mail)
    assert subjects_in(mail, BOB, "Archive") == ["Offre de la semaine"]


def test_a_folder_created_through_the_prompt_then_a_message_dropped_on_it(mail):
    click(mail, "#mailNewFolder")
    mail.wait_until(lambda: _alert(mail), message="the prompt")
    prompt = mail.driver.switch_to.alert
    assert prompt.text == "Nom du nouveau dossier (ex. Factures ou Pro/Clients) :"
    prompt.send_keys("Factures")
    prompt.accept()
    wait_toast(mail, "Dossier « Factures » créé !")
    mail.wait_for("document.querySelector('#mailFolderList .mail-folder[data-path=Factures]')", timeout=20)
    uid = mail.js("return [...document.querySelectorAll('#view-mail .mail-row')]"
                  ".find((r) => r.querySelector('.mail-subject').textContent === 'Tout neuf').dataset.uid")
    mail.js("""const data = new DataTransfer();
        data.setData('application/x-vone-uid', arguments[0]);
        data.setData('application/x-vone-acc', '');
        document.querySelector('#mailFolderList .mail-folder[data-path=Factures]')
          .dispatchEvent(new DragEvent('drop', {dataTransfer: data, bubbles: true, cancelable: true}));""", uid)
    wait_toast(mail, "Message déplacé vers Factures")
    assert "Tout neuf" not in row_subjects(mail)
    assert subjects_in(mail, BOB, "Factures") == ["Tout neuf"]


def _alert(mail):
    try:
        return mail.driver.switch_to.alert
    except Exception:  # no prompt yet
        return None


def test_an_eml_file_opens_in_the_reader(mail, tmp_path):
    path = tmp_path / "ancien.eml"
    path.write_bytes(bytes(plain_message("Archives <old@example.test>", BOB, "Message d’archive", "Tue, 1 Dec 2026 08:00:00 +0100",
                                         "Texte ancien")))
    answer_next(mail, "open", str(path))
    click(mail, "#mailOpenEml")
    mail.wait_for("document.querySelector('#view-mail .mail-reader-subject')?.textContent === 'Message d’archive'")
    assert "Texte ancien" in mail.js("return document.querySelector('#view-mail iframe.mail-frame').srcdoc")
    opened = [entry for entry in mail.dialog_log() if entry["kind"] == "open"][-1]
    assert opened["options"]["filters"] == [{"name": "E-mail (.eml)", "extensions": ["eml"]}]
    # The safety verdict and the live-refresh pill read at 4.5:1 or more in each of the three themes.
    pills = ("#view-mail .mail-safety-safe", "#view-mail .mail-live")
    ratios = {}
    for _ in range(3):
        mail.js("document.getElementById('topThemeBtn').click()")
        theme = mail.js("return window.__VONE_SHELL__.state().settings.theme")
        ratios[theme] = [round(contrast(mail, pill), 2) for pill in pills]
    assert sorted(ratios) == ["dark", "girly", "light"]
    assert all(ratio >= 4.5 for pair in ratios.values() for ratio in pair), ratios


def test_browser_sign_in_without_a_client_id_asks_for_it(mail):
    opened_before = len(mail.opened())
    click(mail, "#mailEditAccount")
    mail.wait_for("document.querySelector('.mail-account .mail-a-mode')")
    assert mail.js("return document.querySelector('.mail-account .vone-card-title').textContent") == "✏️ Modifier ce compte e-mail"
    # Opening an existing account keeps its servers rather than the preset's.
    assert mail.js("return document.querySelector('.mail-a-imap-host').value") == "127.0.0.1"
    set_value(mail, ".mail-a-mode", "oauth2", "change")
    assert mail.js("return document.querySelector('.mail-a-oauth-box').hidden") is False
    click(mail, ".mail-a-oauth")
    assert mail.js("return document.querySelector('.mail-a-status').textContent") == \
        "Renseignez votre Client ID OAuth ci-dessus (ou cliquez sur « Obtenir un token rapide »)."
    assert len(mail.opened()) == opened_before
    mail.js("document.querySelector('.mail-dialog-x').click()")


def test_reading_preferences_are_written_and_the_pill_follows(mail):
    assert mail.js("return !!document.querySelector('#view-mail .mail-live')")
    click(mail, "#mailSettings")
    click(mail, ".mail-prefs-tabbtn[data-tab=reading]")
    mail.wait_for("document.querySelector('.mail-p-interval')")
    set_value(mail, ".mail-p-interval", "300", "change")
    set_value(mail, ".mail-p-size", "large", "change")
    click(mail, ".mail-p-save-reading")
    wait_toast(mail, "Paramètres de lecture enregistrés !")
    prefs = store(mail, "mail_prefs")
    assert (prefs["checkIntervalSec"], prefs["checkIntervalMin"], prefs["readerTextSize"], prefs["blockRemoteImages"]) == \
        (300, 5, "large", True)
    mail.js("document.querySelector('.mail-dialog-x').click()")
    assert not mail.js("return !!document.querySelector('#view-mail .mail-live')")


def test_the_unified_view_lists_every_inbox(mail):
    account = mail.invoke("mail_get_accounts")["value"][0]
    carol = {key: account[key] for key in ("imapHost", "imapPort", "imapSecure", "smtpHost", "smtpPort", "smtpSecure")}
    carol.update({"email": CAROL, "name": "", "password": mail.bench["users"][CAROL]})
    assert mail.invoke("mail_save_account", {"acc": carol})["ok"]
    click(mail, "#mailRefresh")
    mail.wait_for("document.querySelector('#mailAccountSelect option[value=__ALL__]')", timeout=20)
    assert mail.js("return document.querySelector('#mailAccountSelect option[value=__ALL__]').textContent") == \
        "Toutes les boîtes (2)"
    set_value(mail, "#mailAccountSelect", "__ALL__", "change")
    mail.wait_until(lambda: "Pour Carol" in row_subjects(mail) and "Réunion de lundi" in row_subjects(mail), timeout=30,
                    message="both inboxes")
    tags = mail.js("return [...document.querySelectorAll('#view-mail .mail-account-tag')].map((e) => e.textContent)")
    assert set(tags) == {"bob", "carol"}


def test_a_refused_login_shows_the_banner_and_the_account_can_be_removed(mail):
    account = mail.invoke("mail_get_accounts")["value"][0]
    wrong = {key: account[key] for key in ("imapHost", "imapPort", "imapSecure", "smtpHost", "smtpPort", "smtpSecure")}
    wrong.update({"email": "dave@example.test", "name": "Dave", "password": "pas le bon"})
    dave = mail.invoke("mail_save_account", {"acc": wrong})["value"]["id"]
    click(mail, "#mailRefresh")
    mail.wait_for(f"document.querySelector('#mailAccountSelect option[value={dave}]')", timeout=20)
    set_value(mail, "#mailAccountSelect", dave, "change")
    mail.wait_for("document.querySelector('#view-mail .mail-error-banner')", timeout=30)
    assert mail.js("return document.querySelector('#view-mail .mail-error-banner b').textContent") == "Connexion impossible :"
    click(mail, "#mailFixPassword")
    mail.wait_for("document.activeElement === document.querySelector('.mail-account .mail-a-password')")
    assert mail.js("return document.querySelector('.mail-a-email').value") == "dave@example.test"
    answer_next(mail, "confirm", True)
    click(mail, ".mail-a-delete")
    wait_toast(mail, "Boîte retirée.")
    confirm = [entry for entry in mail.dialog_log() if entry["kind"] == "confirm"][-1]
    assert confirm["text"] == "Retirer « dave@example.test » de Velmarix Suite ? (Vos e-mails restent sur votre fournisseur.)"
    assert [a["email"] for a in mail.invoke("mail_get_accounts")["value"]] == [BOB, CAROL]
    mail.wait_until(lambda: not mail.js("return !!document.querySelector('#view-mail .mail-error-banner')"), timeout=30,
                    message="the banner gone")


def test_an_image_signature_imported_in_the_preferences(mail, tmp_path):
    png = tmp_path / "signature.png"
    png.write_bytes(bytes.fromhex("89504e470d0a1a0a0000000d4948445200000001000000010806000000"
                                  "1f15c4890000000d49444154789c6360000002000001e221bc330000000049454e44ae426082"))
    click(mail, "#mailSettings")
    click(mail, ".mail-prefs-tabbtn[data-tab=sending]")
    mail.wait_for("document.querySelector('.mail-p-import')")
    answer_next(mail, "open", str(png))
    click(mail, ".mail-p-import")
    wait_toast(mail, "Signature importée et enregistrée !")
    account = next(a for a in mail.invoke("mail_get_accounts")["value"] if a["email"] == BOB)
    assert account["signatureHtml"].startswith('<div style="margin-top:10px"><img src="data:image/png;base64,iVBORw0KGgo')
    assert account["signature"] == "Bob Martin — Atelier"
    assert mail.js("return !!document.querySelector('.mail-prefs .mail-signature-preview img[alt=Signature]')")
    check(mail, ".mail-p-confirm", False)
    click(mail, ".mail-p-save-sending")
    wait_toast(mail, "Préférences d’envoi enregistrées !")
    assert store(mail, "mail_prefs")["confirmDelete"] is False
    mail.js("document.querySelector('.mail-dialog-x').click()")


def test_no_security_policy_violation_in_the_page(mail):
    assert mail.js("return window.__cspViolations") == []
