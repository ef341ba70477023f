#!/usr/bin/python3
"""A private SMTP server on loopback for the mail tests, started and stopped by the tests.

Usage:
  smtp_sink.py start DIR BENCH_DIR   start the sink in DIR with the Dovecot bench's authority and users
  smtp_sink.py stop DIR              stop the sink started in DIR (by its pid) and wait for it
  smtp_sink.py serve DIR BENCH_DIR   run in the foreground (what start runs in the background)

start writes DIR/sink.json:
  implicit_port   TLS from the first byte, on 127.0.0.1 and 127.0.0.2
  starttls_port   STARTTLS offered and required before any other command, on both addresses
  plain_port      no TLS at all, on both addresses
  login_port      no TLS, and AUTH LOGIN and XOAUTH2 only (no PLAIN), on 127.0.0.1
  pid, ca, mail_dir, connections
The others offer AUTH PLAIN, LOGIN and XOAUTH2 and takes the Dovecot bench's users (the XOAUTH2
token of a user is its password). A recipient "busy@…" is answered 450 and "nobody@…" 550. Each
message is written as mail_dir/NNNN.json: mail_from, rcpt_tos, login, tls, data (latin-1 text of the
bytes as received). Each connection appends "PORT\n" to the connections file.
"""

import asyncio
import base64
import json
import os
import signal
import socket
import ssl
import subprocess
import sys
import time
from pathlib import Path

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import SMTP, AuthResult

START_LIMIT = 15
STOP_LIMIT = 10
ADDRESSES = ("127.0.0.1", "127.0.0.2")


def free_port():
    for _ in range(20):
        with socket.socket() as first:
            first.bind(("127.0.0.1", 0))
            port = first.getsockname()[1]
            try:
                with socket.socket() as second:
                    second.bind(("127.0.0.2", port))
                return port
            except OSError:
                continue
    raise RuntimeError("no free port")


class Handler:
    def __init__(self, root, users):
        self.mail_dir = root / "mail"
        self.users = users
        self.count = 0

    def authenticate(self, server, session, envelope, mechanism, auth_data):
        login = auth_data.login.decode(errors="replace")
        password = auth_data.password.decode(errors="replace")
        return AuthResult(success=self.users.get(login) == password, handled=False, auth_data=auth_data)

    async def auth_XOAUTH2(self, server, args):
        try:
            fields = base64.b64decode(args[1]).decode().split("\x01")
            user = fields[0].removeprefix("user=")
            token = fields[1].removeprefix("auth=Bearer ")
        except Exception:
            return AuthResult(success=False, handled=False)
        if self.users.get(user) == token:
            return AuthResult(success=True, handled=False, auth_data=user)
        # Servers answer a refused token with a challenge carrying the details, then the refusal.
        await server.challenge_auth(json.dumps({"status": "401"}))
        return AuthResult(success=False, handled=False)

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.startswith("busy@"):
            return "450 4.2.1 Mailbox busy, try later"
        if address.startswith("nobody@"):
            return "550 5.1.1 No such user here"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        record = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "login": str(session.login_data or session.auth_data or ""),
            "tls": session.ssl is not None,
            "data": envelope.original_content.decode("latin-1"),
        }
        name = self.mail_dir / f"{os.getpid()}-{self.count:04d}.json"
        temporary = name.with_suffix(".tmp")
        temporary.write_text(json.dumps(record))
        temporary.rename(name)
        return "250 Message accepted"


class LoggingSMTP(SMTP):
    connections = None

    def connection_made(self, transport):
        with open(self.connections, "a") as log:
            log.write(f"{transport.get_extra_info('sockname')[1]}\n")
        super().connection_made(transport)


class SinkController(Controller):
    def factory(self):
        return LoggingSMTP(self.handler, **self.SMTP_kwargs)


def serve(root, bench):
    info = json.loads((bench / "bench.json").read_text())
    users = info["users"]
    pki = bench / "pki"
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(pki / "server.pem", pki / "server.key")
    LoggingSMTP.connections = str(root / "connections")
    handler = Handler(root, users)
    ports = {"implicit_port": free_port(), "starttls_port": free_port(), "plain_port": free_port(),
             "login_port": free_port()}
    common = dict(authenticator=handler.authenticate, auth_require_tls=False, ready_timeout=10)
    controllers = []
    for address in ADDRESSES:
        controllers.append(SinkController(handler, hostname=address, port=ports["implicit_port"],
                                          ssl_context=context, **common))
        controllers.append(SinkController(handler, hostname=address, port=ports["starttls_port"],
                                          tls_context=context, require_starttls=True, **common))
        controllers.append(SinkController(handler, hostname=address, port=ports["plain_port"], **common))
    controllers.append(SinkController(handler, hostname="127.0.0.1", port=ports["login_port"],
                                      auth_exclude_mechanism=["PLAIN"], **common))
    for controller in controllers:
        controller.start()
    # Renamed into place, so the starter waiting for the file never reads half of it.
    (root / "ports.json.part").write_text(json.dumps(ports))
    os.replace(root / "ports.json.part", root / "ports.json")
    stopped = []
    signal.signal(signal.SIGTERM, lambda *_: stopped.append(True))
    while not stopped:
        time.sleep(0.2)
    for controller in controllers:
        controller.stop()
    return 0


def stop(root):
    pid_file = root / "pid"
    if not pid_file.is_file():
        return 0
    pid = int(pid_file.read_text())
    try:
        os.kill(pid, signal.SIGTERM)
        until = time.monotonic() + STOP_LIMIT
        while time.monotonic() < until:
            if not Path(f"/proc/{pid}").exists():
                break
            time.sleep(0.05)
        else:
            os.kill(pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    pid_file.unlink(missing_ok=True)
    return 0


def start(root, bench):
    stop(root)
    root.mkdir(parents=True, exist_ok=True)
    for old in [root / "ports.json", root / "sink.json", root / "connections"]:
        old.unlink(missing_ok=True)
    (root / "mail").mkdir(exist_ok=True)
    for old in (root / "mail").iterdir():
        old.unlink()
    (root / "connections").write_text("")
    with open(root / "sink.log", "wb") as log:
        process = subprocess.Popen([sys.executable, __file__, "serve", str(root), str(bench)], stdin=subprocess.DEVNULL,
                                   stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
    (root / "pid").write_text(str(process.pid))
    until = time.monotonic() + START_LIMIT
    while time.monotonic() < until and process.poll() is None and not (root / "ports.json").exists():
        time.sleep(0.05)
    if not (root / "ports.json").exists():
        stop(root)
        sys.stderr.write((root / "sink.log").read_text(errors="replace"))
        return 1
    info = json.loads((root / "ports.json").read_text())
    info.update({"pid": process.pid, "ca": str(bench / "pki" / "ca.pem"), "mail_dir": str(root / "mail"),
                 "connections": str(root / "connections"), "users": json.loads((bench / "bench.json").read_text())["users"]})
    (root / "sink.json").write_text(json.dumps(info, indent=2))
    print(f"smtp sink {process.pid} on ports {info['implicit_port']}, {info['starttls_port']}, {info['plain_port']}")
    return 0


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    command, root = sys.argv[1], Path(sys.argv[2]).resolve()
    if command == "start" and len(sys.argv) == 4:
        return start(root, Path(sys.argv[3]).resolve())
    if command == "serve" and len(sys.argv) == 4:
        return serve(root, Path(sys.argv[3]).resolve())
    if command == "stop" and len(sys.argv) == 3:
        return stop(root)
    sys.exit(__doc__)


if __name__ == "__main__":
    sys.exit(main())
