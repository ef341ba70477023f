#!/usr/bin/python3
"""A private Dovecot IMAP server on loopback for the mail tests, started and stopped by the tests.

Usage:
  dovecot_bench.py start DIR          make DIR, its test authority and users, start Dovecot
  dovecot_bench.py stop DIR           stop the Dovecot started in DIR (by its pid) and wait for it
  dovecot_bench.py save DIR USER FOLDER FILE
                                      deliver the message in FILE to USER's FOLDER

start writes DIR/bench.json:
  imap_port, imaps_port   plain (STARTTLS offered) and implicit-TLS listeners on 127.0.0.1 and
                          127.0.0.2
  pid                     Dovecot's master process
  ca                      the test authority (PEM), for SSL_CERT_FILE; the server certificate names
                          localhost, 127.0.0.1 and 127.0.0.2
  users                   {name: password}: "alice@example.test" has a password holding a double
                          quote and a backslash; "oauth@example.test" has a password that is also
                          its XOAUTH2 bearer token; "bob@example.test" and "carol@example.test" are plain ones
  config, log, rawlog     the configuration file, Dovecot's log, and the folder of per-user raw
                          logs of every session after login (rawlog/USER/*.in and *.out)
  doveadm                 the doveadm command line for this instance (add the subcommand)

Mailboxes: INBOX, Drafts, Sent, Trash, Junk and Archive (special-use), separator "/". Failed logins
are answered at once (no failure delay). As root, Dovecot's own users run the login and internal
processes and the mail belongs to the user "dovecot"; otherwise everything runs as the caller.
"""

import grp
import json
import os
import pwd
import shutil
import signal
import socket
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import test_pki  # noqa: E402

USERS = {
    "alice@example.test": 'p"a\\ss w0rd',
    "bob@example.test": "bob-secret",
    "carol@example.test": "carol-secret",
    "oauth@example.test": "ya29.bench-access-token",
}
START_LIMIT = 15  # seconds for Dovecot to accept connections
STOP_LIMIT = 10


def free_port():
    """A port free on both listen addresses right now (the kernel's choice on 127.0.0.1)."""
    for _ in range(20):
        with socket.socket() as first:
            first.bind(("127.0.0.1", 0))
            port = first.getsockname()[1]
            try:
                with socket.socket() as second:
                    second.bind(("127.0.0.2", port))
            except OSError:
                continue
            return port
    raise SystemExit("no free port")


def accounts():
    """(user name, uid, gid) that owns the mail, and the login and internal users."""
    if os.geteuid() == 0:
        mail = pwd.getpwnam("dovecot")
        return mail.pw_name, mail.pw_uid, mail.pw_gid, "dovenull", "dovecot"
    me = pwd.getpwuid(os.geteuid())
    return me.pw_name, me.pw_uid, me.pw_gid, me.pw_name, me.pw_name


def write_pki(folder):
    from cryptography.hazmat.primitives import serialization

    folder.mkdir(parents=True, exist_ok=True)
    ca_key, ca_cert = test_pki.make_authority("Velmarix Mail Test Authority")
    (folder / "ca.pem").write_bytes(ca_cert.public_bytes(serialization.Encoding.PEM))
    key, cert = test_pki.make_server(ca_key, ca_cert, "localhost", ("127.0.0.1", "127.0.0.2"))
    test_pki.write_pair(folder, "server", key, cert)


def write_config(root, imap_port, imaps_port):
    mail_user, uid, gid, login_user, internal_user = accounts()
    internal_group = grp.getgrgid(pwd.getpwnam(internal_user).pw_gid).gr_name
    users = root / "users"
    users.write_text("".join(f"{name}:{{PLAIN}}{password}::::::\n" for name, password in USERS.items()))
    for sub in ("run", "state", "home", "rawlog"):
        (root / sub).mkdir(exist_ok=True)
    for name in USERS:
        for sub in (root / "home" / name, root / "rawlog" / name):
            sub.mkdir(parents=True, exist_ok=True)
            os.chown(sub, uid, gid)
    for path in [root, root / "home", root / "rawlog", *root.glob("pki*")]:
        path.chmod(0o755)
    for path in [users, root / "pki" / "ca.pem", root / "pki" / "server.pem", root / "pki" / "server.key"]:
        path.chmod(0o644)
    config = f"""# Written by dovecot_bench.py for one test run.
base_dir = {root}/run
state_dir = {root}/state
log_path = {root}/dovecot.log
protocols = imap
listen = 127.0.0.1, 127.0.0.2
default_login_user = {login_user}
default_internal_user = {internal_user}
default_internal_group = {internal_group}
first_valid_uid = {min(uid, 1) if uid else 0}
first_valid_gid = 0
login_greeting = Velmarix test bench ready.
ssl = yes
ssl_cert = <{root}/pki/server.pem
ssl_key = <{root}/pki/server.key
ssl_min_protocol = TLSv1.2
disable_plaintext_auth = no
auth_mechanisms = plain login xoauth2
auth_failure_delay = 0
auth_verbose = yes
mail_location = maildir:~/Maildir
namespace inbox {{
  inbox = yes
  separator = /
  mailbox Drafts {{
    special_use = \\Drafts
    auto = subscribe
  }}
  mailbox Sent {{
    special_use = \\Sent
    auto = subscribe
  }}
  mailbox Trash {{
    special_use = \\Trash
    auto = subscribe
  }}
  mailbox Junk {{
    special_use = \\Junk
    auto = subscribe
  }}
  mailbox Archive {{
    special_use = \\Archive
    auto = subscribe
  }}
}}
passdb {{
  driver = passwd-file
  args = scheme=PLAIN username_format=%u {users}
}}
userdb {{
  driver = static
  args = uid={uid} gid={gid} home={root}/home/%u
}}
service imap-login {{
  chroot =
  inet_listener imap {{
    port = {imap_port}
  }}
  inet_listener imaps {{
    port = {imaps_port}
    ssl = yes
  }}
}}
service anvil {{
  chroot =
}}
protocol imap {{
  rawlog_dir = {root}/rawlog/%u
}}
"""
    path = root / "dovecot.conf"
    path.write_text(config)
    path.chmod(0o644)
    return path


def accepting(port):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=1):
            return True
    except OSError:
        return False


def written_pid(pid_file):
    try:
        words = pid_file.read_text().split()
    except OSError:
        return None
    return int(words[0]) if words and words[0].isdigit() else None


def start(root):
    # A bench left by an earlier run is stopped and replaced: every run starts with empty mailboxes.
    stop(root)
    if root.exists():
        shutil.rmtree(root)
    root.mkdir(parents=True)
    write_pki(root / "pki")
    for attempt in range(3):
        imap_port, imaps_port = free_port(), free_port()
        config = write_config(root, imap_port, imaps_port)
        # The daemon keeps its standard streams, so they go to a file rather than to a pipe that
        # would never close.
        with open(root / "start.log", "wb") as output:
            run = subprocess.run(["dovecot", "-c", str(config)], stdin=subprocess.DEVNULL, stdout=output,
                                 stderr=subprocess.STDOUT, timeout=30)
        if run.returncode != 0:
            sys.stderr.write((root / "start.log").read_text(errors="replace"))
            continue
        # The master accepts connections a moment before it writes its pid file: both are awaited,
        # or a retry would find the first daemon still running and unaccounted for.
        # The file is made before its number is written, so it counts only once it holds one.
        pid_file = root / "run" / "master.pid"
        until = time.monotonic() + START_LIMIT
        while time.monotonic() < until and not (accepting(imap_port) and accepting(imaps_port) and written_pid(pid_file)):
            time.sleep(0.05)
        pid = written_pid(pid_file)
        if accepting(imap_port) and pid:
            info = {
                "imap_port": imap_port,
                "imaps_port": imaps_port,
                "pid": pid,
                "ca": str(root / "pki" / "ca.pem"),
                "users": USERS,
                "config": str(config),
                "log": str(root / "dovecot.log"),
                "rawlog": str(root / "rawlog"),
                "doveadm": ["doveadm", "-c", str(config)],
            }
            (root / "bench.json").write_text(json.dumps(info, indent=2))
            print(f"dovecot {pid} on ports {imap_port} and {imaps_port}")
            return 0
        stop(root)
    sys.stderr.write((root / "dovecot.log").read_text() if (root / "dovecot.log").exists() else "")
    return 1


def alive(pid):
    try:
        os.kill(pid, 0)
        return True
    except ProcessLookupError:
        return False
    except PermissionError:
        return True


def stop(root):
    pid_file = root / "run" / "master.pid"
    if not pid_file.is_file():
        return 0
    until = time.monotonic() + STOP_LIMIT
    while written_pid(pid_file) is None and time.monotonic() < until:
        time.sleep(0.05)
    pid = written_pid(pid_file)
    if pid and alive(pid):
        os.kill(pid, signal.SIGTERM)
        until = time.monotonic() + STOP_LIMIT
        while alive(pid) and time.monotonic() < until:
            time.sleep(0.05)
        if alive(pid):
            os.kill(pid, signal.SIGKILL)
    pid_file.unlink(missing_ok=True)
    return 0


def save(root, user, folder, message_file):
    info = json.loads((root / "bench.json").read_text())
    with open(message_file, "rb") as message:
        run = subprocess.run(info["doveadm"] + ["save", "-u", user, "-m", folder], stdin=message,
                             capture_output=True, timeout=30)
    sys.stderr.write(run.stderr.decode(errors="replace"))
    return run.returncode


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    command, root = sys.argv[1], Path(sys.argv[2]).resolve()
    if command == "start" and len(sys.argv) == 3:
        return start(root)
    if command == "stop" and len(sys.argv) == 3:
        return stop(root)
    if command == "save" and len(sys.argv) == 6:
        return save(root, *sys.argv[3:6])
    sys.exit(__doc__)


if __name__ == "__main__":
    sys.exit(main())
