"""Shared helpers of the transfer-server tests: the command runner as a live child, a private home
with a user-directories file and a fake opener log, and raw HTTP exchanges from chosen loopback
addresses (all of 127/8 is loopback, so each address is a distinct client)."""
import json
import os
import select
import socket
import subprocess
import time
from pathlib import Path

INVOKE = os.environ.get("VELMARIX_INVOKE") or str(
    Path(__file__).resolve().parents[2] / "build" / "src" / "runner" / "velmarix-invoke")


class Runner:
    """velmarix-invoke --batch with a private home; replies are read line by line, bounded in time.
    `prefix` is a command the runner is started through (one that execs it in place, such as a
    network namespace's)."""

    def __init__(self, root: Path, prefix=()):
        self.root = root
        self.home = root / "home"
        self.config = self.home / ".config"
        self.config.mkdir(parents=True)
        (self.config / "user-dirs.dirs").write_text('XDG_DOWNLOAD_DIR="$HOME/Téléchargements"\n')
        self.opener_log = root / "opener.log"
        env = dict(os.environ, HOME=str(self.home), XDG_CONFIG_HOME=str(self.config),
                   VONE_FAKE_OPENER_LOG=str(self.opener_log))
        self.process = subprocess.Popen([*prefix, INVOKE, "--batch"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        env=env, bufsize=0)
        self.buffer = b""
        self.next_id = 0

    @property
    def inbox(self) -> Path:
        return self.home / "Téléchargements" / "Velmarix Drop"

    def call(self, name, args=None, timeout=30):
        self.next_id += 1
        request = {"id": self.next_id, "cmd": name, "args": args or {}}
        self.process.stdin.write((json.dumps(request) + "\n").encode())
        deadline = time.monotonic() + timeout
        while b"\n" not in self.buffer:
            left = deadline - time.monotonic()
            ready, _, _ = select.select([self.process.stdout], [], [], max(left, 0))
            if not ready:
                raise TimeoutError(f"no reply to {name}")
            chunk = os.read(self.process.stdout.fileno(), 65536)
            if not chunk:
                raise EOFError("the runner ended")
            self.buffer += chunk
        line, _, self.buffer = self.buffer.partition(b"\n")
        reply = json.loads(line)
        assert reply["id"] == self.next_id
        return reply

    def value(self, name, args=None):
        reply = self.call(name, args)
        assert reply["ok"], reply
        return reply["value"]

    def close(self):
        self.process.stdin.close()
        try:
            self.process.wait(20)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def free_port_base(count=16):
    """A port from which count ports upward are free at the time of asking."""
    for _ in range(50):
        probe = socket.socket()
        probe.bind(("0.0.0.0", 0))
        base = probe.getsockname()[1]
        probe.close()
        if base + count > 65535:
            continue
        held = []
        try:
            for port in range(base, base + count):
                s = socket.socket()
                s.bind(("0.0.0.0", port))
                held.append(s)
            return base
        except OSError:
            continue
        finally:
            for s in held:
                s.close()
    raise RuntimeError("no free range of ports")


def connect(port, source="127.0.0.1", timeout=15):
    s = socket.socket()
    s.settimeout(timeout)
    s.bind((source, 0))
    s.connect(("127.0.0.1", port))
    return s


def read_all(s, limit=64 * 1024 * 1024, timeout=20):
    """Everything the server sends until it closes; None when it reset the connection unanswered."""
    data = b""
    deadline = time.monotonic() + timeout
    while len(data) < limit and time.monotonic() < deadline:
        try:
            chunk = s.recv(65536)
        except ConnectionResetError:
            return data or None
        except socket.timeout:
            break
        if not chunk:
            break
        data += chunk
    return data


def exchange(port, request: bytes, source="127.0.0.1", pieces=None, pause=0.0):
    """Sends a raw request (in pieces of the given size when asked) and reads the whole answer."""
    with connect(port, source) as s:
        if pieces:
            for i in range(0, len(request), pieces):
                s.sendall(request[i:i + pieces])
                if pause:
                    time.sleep(pause)
        else:
            s.sendall(request)
        return read_all(s)


def split_answer(answer: bytes):
    head, _, body = answer.partition(b"\r\n\r\n")
    return head.decode("latin-1") + "\r\n\r\n", body


def get(port, target, source="127.0.0.1", method="GET", body=b"", headers="", host=None):
    """One request as a browser sends it: Host names the server as the phone reached it, unless host
    says otherwise."""
    request = f"{method} {target} HTTP/1.1\r\nHost: {host or f'127.0.0.1:{port}'}\r\n{headers}"
    if body or method == "POST":
        request += f"Content-Length: {len(body)}\r\n"
    answer = exchange(port, request.encode() + b"\r\n" + body, source)
    return split_answer(answer or b"")


def status_code(head: str) -> int:
    return int(head.split(" ", 2)[1]) if head.startswith("HTTP/1.1 ") else 0


def fixed_head(status, content_type, length):
    return (f"HTTP/1.1 {status}\r\nContent-Type: {content_type}\r\nContent-Length: {length}\r\n"
            "Cache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\nX-Frame-Options: DENY\r\n"
            "Referrer-Policy: no-referrer\r\nContent-Security-Policy: default-src 'self' 'unsafe-inline'\r\n"
            "Connection: close\r\n\r\n")
