"""mail_send and mail_test_account through velmarix-invoke, against the private SMTP sink and Dovecot.

The ctest fixtures start both servers; their descriptions come from VONE_SMTP_SINK/sink.json and
VONE_DOVECOT_BENCH/bench.json. Each test has its own HOME, so its own stored accounts.
"""

import email
import email.policy
import json
import os
import subprocess
from pathlib import Path

import pytest

INVOKE = os.environ["VELMARIX_INVOKE"]
SINK = json.loads((Path(os.environ["VONE_SMTP_SINK"]) / "sink.json").read_text())
BENCH = json.loads((Path(os.environ["VONE_DOVECOT_BENCH"]) / "bench.json").read_text())
BOB = "bob@example.test"


@pytest.fixture
def home(tmp_path, monkeypatch):
    monkeypatch.setenv("HOME", str(tmp_path))
    monkeypatch.setenv("XDG_CONFIG_HOME", str(tmp_path / "config"))
    monkeypatch.setenv("SSL_CERT_FILE", SINK["ca"])
    return tmp_path


def invoke(name, args):
    # Paths that are not UTF-8 travel as their raw bytes, as the page's text would carry them.
    raw = json.dumps(args, ensure_ascii=False).encode("utf-8", "surrogateescape")
    run = subprocess.run([INVOKE, name, raw], capture_output=True, timeout=90)
    assert run.stdout, run.stderr
    reply = json.loads(run.stdout)
    return reply.get("value") if reply["ok"] else reply.get("error")


def save_account(**fields):
    acc = {"name": "", "email": BOB, "imapHost": "127.0.0.1", "imapPort": BENCH["imap_port"], "imapSecure": False,
           "smtpHost": "127.0.0.1", "smtpPort": SINK["starttls_port"], "smtpSecure": False, "password": "bob-secret"}
    acc.update(fields)
    return invoke("mail_save_account", {"acc": acc})["id"]


def delivered():
    """The messages the sink received so far, oldest first."""
    folder = Path(SINK["mail_dir"])
    return [json.loads(p.read_text()) for p in sorted(folder.glob("*.json"), key=lambda p: p.stat().st_mtime_ns)]


def send(account, **payload):
    before = len(delivered())
    body = {"to": "ann@example.test", "subject": "Objet", "text": "Bonjour"}
    body.update(payload)
    reply = invoke("mail_send", {"accountId": account, "payload": body})
    new = delivered()[before:]
    return reply, new


def parsed(record):
    return email.message_from_string(record["data"], policy=email.policy.default)


def connections():
    return Path(SINK["connections"]).read_text().split()


def test_a_french_message_arrives_whole_with_its_headers_and_envelope(home, tmp_path):
    account = save_account(name="Dupont, Jean", replyTo="  reponses@example.test ")
    attachment = tmp_path / "relevé été.txt"
    attachment.write_bytes(b"ligne 1\n.ligne 2\n")
    reply, new = send(account, to=" ann@example.test ;, Zoé Martin <zoe@example.test>,", cc="pas une adresse, cc@example.test",
                      bcc="cache@example.test", subject="Été à Noël", text="Première ligne\n.\n..deux points",
                      html="<p>été</p>", priority="high", requestReadReceipt=True,
                      attachmentPaths=[str(attachment), "/nulle/part"])
    assert reply == "sent"
    assert len(new) == 1
    record = new[0]
    assert record["mail_from"] == BOB
    assert record["rcpt_tos"] == ["ann@example.test", "zoe@example.test", "cc@example.test", "cache@example.test"]
    assert record["tls"] is True
    message = parsed(record)
    assert message["From"] == '"Dupont, Jean" <bob@example.test>'
    assert message["Subject"] == "Été à Noël"
    assert message["To"] == "ann@example.test, Zoé Martin <zoe@example.test>"
    assert message["Cc"] == "cc@example.test"
    assert message["Bcc"] is None and "cache@example.test" not in record["data"]
    assert message["Reply-To"] == "reponses@example.test"
    assert message["Importance"] == "High"
    assert message["Disposition-Notification-To"] == '"Dupont, Jean" <bob@example.test>'
    assert message["Sender"] is None
    assert message["Message-ID"].endswith("@example.test>") and len(message["Message-ID"]) == len("<@example.test>") + 32
    assert message["Date"] is not None
    assert message.get_content_type() == "multipart/mixed"
    alternative, *attachments = message.iter_parts()
    plain, html = alternative.iter_parts()
    assert plain.get_content().replace("\r\n", "\n") == "Première ligne\n.\n..deux points"
    assert html.get_content() == "<p>été</p>"
    assert [(a.get_content_type(), a.get_filename(), a.get_content()) for a in attachments] == [
        ("application/octet-stream", "relevé été.txt", b"ligne 1\n.ligne 2\n"),
    ]
    assert all(ord(c) < 128 for c in record["data"])


@pytest.mark.parametrize("payload, layout", [
    ({"html": "  \n"}, ["text/plain"]),
    ({"html": "<b>x</b>"}, ["multipart/alternative", "text/plain", "text/html"]),
    ({"attachmentPaths": ["/nulle/part"]}, ["multipart/mixed", "text/plain"]),
])
def test_body_layouts(home, payload, layout):
    reply, new = send(save_account(), **payload)
    assert reply == "sent"
    message = parsed(new[0])
    assert [part.get_content_type() for part in message.walk()] == layout
    assert message["MIME-Version"] == "1.0"
    text = next(part for part in message.walk() if part.get_content_type() == "text/plain")
    assert text.get_content_charset() == "utf-8" and text.get_content().rstrip("\r\n") == "Bonjour"


def test_from_override_sets_sender_and_envelope(home):
    account = save_account(name="Bob Leblanc")
    reply, new = send(account, fromOverride="  Équipe <equipe@example.test> ", priority="High")
    assert reply == "sent"
    message = parsed(new[0])
    assert message["From"] == "Équipe <equipe@example.test>"
    assert message["Sender"] == "Bob Leblanc <bob@example.test>"
    assert new[0]["mail_from"] == BOB
    assert message["Importance"] is None


def test_header_injection_attempts_stay_inside_their_header(home):
    reply, new = send(save_account(), subject="Salut\r\nBcc: espion@evil.test\r\n\r\ncorps",
                      to='"Ann\\"\r\nBcc: x@evil.test" <ann@example.test>')
    assert reply.startswith("Adresse destinataire invalide")
    reply, new = send(save_account(), subject="Salut\r\nBcc: espion@evil.test\nX-Evil: 1")
    assert reply == "sent"
    message = parsed(new[0])
    assert message["X-Evil"] is None and message["Bcc"] is None
    assert new[0]["rcpt_tos"] == ["ann@example.test"]


@pytest.mark.parametrize("payload, expected", [
    ({"to": " ; , "}, "Veuillez indiquer au moins un destinataire valide."),
    ({"to": "", "cc": "cc@example.test"}, "Veuillez indiquer au moins un destinataire valide."),
    ({"to": "Dupont, Jean <jean@example.test>"}, "Adresse destinataire invalide (Dupont) : Invalid input"),
    ({"to": "a..b@example.test"}, "Adresse destinataire invalide (a..b@example.test) : Invalid email user"),
    ({"to": "ann@-example.test"}, "Adresse destinataire invalide (ann@-example.test) : Invalid email domain"),
    ({"to": "ann@example.test", "fromOverride": "moi@"}, "Adresse expéditeur invalide : Invalid email domain"),
    ({"to": "nobody@example.test"},
     "Erreur lors de l’envoi du message : permanent error (550): 5.1.1 No such user here"),
    ({"to": "busy@example.test"},
     "Erreur lors de l’envoi du message : transient error (450): 4.2.1 Mailbox busy, try later"),
])
def test_refusals_name_their_cause_and_send_nothing(home, payload, expected):
    reply, new = send(save_account(), **payload)
    assert reply == expected
    assert new == []


def test_unknown_account_and_bad_payload(home):
    assert invoke("mail_send", {"accountId": "absent", "payload": {"to": "a@b.c", "subject": "", "text": ""}}) \
        == "Compte introuvable."
    error = invoke("mail_send", {"accountId": "x", "payload": ["a@b.c", "", "", "", "", "", False, "s"]})
    assert "SendMailPayload" in error
    error = invoke("mail_send", {"accountId": "x", "payload": {"to": "a@b.c", "subject": None, "text": ""}})
    assert "subject" in error or "null" in error


@pytest.mark.parametrize("fields, expected", [
    ({"smtpPort": SINK["implicit_port"], "smtpSecure": True}, "sent"),
    ({"smtpPort": SINK["plain_port"]}, "sent"),
    ({"smtpHost": "LocalHost", "smtpPort": SINK["starttls_port"]}, "sent"),
    ({"smtpPort": SINK["starttls_port"], "password": "  bob-secret  "}, "sent"),
    ({"password": "wrong"}, "Erreur lors de l’envoi du message : permanent error (535): 5.7.8 Authentication "
                            "credentials invalid"),
    # 127.0.0.2 is not a loopback host for the client: STARTTLS is required and the certificate checked.
    ({"smtpHost": "127.0.0.2", "smtpPort": SINK["plain_port"]},
     "Erreur lors de l’envoi du message : internal client error: the server does not offer STARTTLS"),
    ({"smtpHost": "127.0.0.2", "smtpPort": SINK["starttls_port"]}, "sent"),
    ({"smtpHost": "127.0.0.2", "smtpPort": SINK["implicit_port"], "smtpSecure": True}, "sent"),
    ({"smtpPort": 1}, "Erreur lors de l’envoi du message : Connection error: Connection refused (os error 111)"),
    # A server without PLAIN gets LOGIN.
    ({"smtpPort": SINK["login_port"]}, "sent"),
    ({"smtpPort": SINK["login_port"], "password": "wrong"},
     "Erreur lors de l’envoi du message : permanent error (535): 5.7.8 Authentication credentials invalid"),
])
def test_security_modes_and_credentials(home, fields, expected):
    reply, new = send(save_account(**fields))
    assert reply == expected
    assert len(new) == (1 if expected == "sent" else 0)


def test_remote_certificate_is_checked(home, monkeypatch):
    monkeypatch.delenv("SSL_CERT_FILE")
    monkeypatch.setenv("SSL_CERT_FILE", "/nonexistent")
    reply, new = send(save_account(smtpHost="127.0.0.2", smtpPort=SINK["implicit_port"], smtpSecure=True))
    assert reply.startswith("Erreur lors de l’envoi du message : tls error: ")
    reply, new = send(save_account(smtpPort=SINK["implicit_port"], smtpSecure=True))
    assert reply == "sent"


@pytest.mark.parametrize("auth_type, password, expected", [
    ("oauth2", "ya29.bench-access-token", "sent"),
    ("oauth2", "expired", "Erreur lors de l’envoi du message : permanent error (535): 5.7.8 Authentication "
                          "credentials invalid"),
    # Another spelling is a password account: PLAIN, which this server takes with the same secret.
    ("OAuth2", "ya29.bench-access-token", "sent"),
])
def test_xoauth2(home, auth_type, password, expected):
    account = save_account(email="oauth@example.test", authType=auth_type, password=password)
    reply, new = send(account)
    assert reply == expected
    if new:
        assert new[0]["login"] == ("oauth@example.test" if auth_type == "oauth2" else "b'oauth@example.test'")


def account_input(**fields):
    acc = {"name": "", "email": BOB, "imapHost": "127.0.0.1", "imapPort": BENCH["imap_port"], "imapSecure": False,
           "smtpHost": "127.0.0.1", "smtpPort": SINK["starttls_port"], "smtpSecure": False, "password": "bob-secret"}
    acc.update(fields)
    return acc


def test_account_test_logs_in_on_both_sides_and_sends_nothing(home):
    before = len(delivered())
    assert invoke("mail_test_account", {"acc": account_input()}) is True
    assert invoke("mail_test_account", {"acc": account_input(imapPort=BENCH["imaps_port"], imapSecure=True,
                                                             smtpPort=SINK["implicit_port"], smtpSecure=True)}) is True
    assert len(delivered()) == before


def test_account_test_failures(home):
    seen = len(connections())
    reply = invoke("mail_test_account", {"acc": account_input(password="wrong")})
    assert reply.startswith("Identifiant ou mot de passe refusé")
    assert len(connections()) == seen
    reply = invoke("mail_test_account", {"acc": account_input(smtpPort=SINK["plain_port"], smtpHost="127.0.0.2")})
    assert reply == "Réception OK, mais serveur d’envoi refusé : internal client error: the server does not offer STARTTLS"
    reply = invoke("mail_test_account", {"acc": account_input(imapHost="127.0.0.1 ")})
    assert reply.startswith("Connexion au serveur 127.0.0.1 :")


def test_account_test_sends_the_stored_password_only_to_the_stored_servers(home):
    account = save_account()
    assert invoke("mail_test_account", {"acc": account_input(id=account, password="")}) is True
    # Hosts are compared trimmed, and then used as entered.
    reply = invoke("mail_test_account", {"acc": account_input(id=account, password="", imapHost=" 127.0.0.1 ")})
    assert reply.startswith("Connexion au serveur  127.0.0.1 :")
    seen = len(connections())
    reply = invoke("mail_test_account", {"acc": account_input(id=account, password="", smtpHost="localhost")})
    assert reply == "Saisissez le mot de passe : le mot de passe enregistré n’est envoyé qu’aux serveurs enregistrés."
    assert len(connections()) == seen
    reply = invoke("mail_test_account", {"acc": account_input(id="inconnu", password="")})
    assert reply.startswith("Identifiant ou mot de passe refusé")
