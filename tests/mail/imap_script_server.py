#!/usr/bin/python3
"""A scripted IMAP server on loopback for what a real server never sends.

Usage: imap_script_server.py --script FILE [--host ADDRESS] [--cert PEM --key KEY] [--tls]
                             [--time-limit S]

It listens on ADDRESS (default 127.0.0.1) port 0, prints "PORT <n>", serves one connection by the
script and exits; the whole process ends after S seconds (default 20) whatever happens. Every line
received is appended to FILE.received, so the test sees exactly what the client sent.

The script is a JSON list of steps:
  ["send", TEXT]           send TEXT (UTF-8) as it stands
  ["send_bytes", N, CHAR]  send CHAR repeated N times (an endless line)
  ["recv"]                 read one line (up to LF) and record it
  ["starttls"]             run the server side of a TLS handshake (needs --cert and --key)
  ["close"]                close the connection at once
When the steps run out, lines are recorded until the client closes.
--tls starts TLS at once (implicit TLS).
"""

import argparse
import json
import signal
import socket
import ssl
import sys

MAX_LINE = 1024 * 1024


class Peer:
    def __init__(self, conn, record):
        self.conn = conn
        self.record = record
        self.pending = b""

    def recv_line(self):
        while b"\n" not in self.pending and len(self.pending) < MAX_LINE:
            data = self.conn.recv(65536)
            if not data:
                break
            self.pending += data
        line, sep, rest = self.pending.partition(b"\n")
        self.pending = rest
        if not line and not sep:
            return None
        self.record.write(line.rstrip(b"\r") + b"\n")
        self.record.flush()
        return line


def tls_context(args):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    return context


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--script", required=True)
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--tls", action="store_true")
    parser.add_argument("--time-limit", type=int, default=20)
    args = parser.parse_args()
    signal.alarm(args.time_limit)

    with open(args.script, encoding="utf-8") as f:
        steps = json.load(f)
    listener = socket.socket()
    listener.bind((args.host, 0))
    listener.listen(1)
    print(f"PORT {listener.getsockname()[1]}", flush=True)
    conn, _ = listener.accept()
    listener.close()
    conn.settimeout(args.time_limit)
    try:
        if args.tls:
            conn = tls_context(args).wrap_socket(conn, server_side=True)
        with open(args.script + ".received", "ab") as record:
            peer = Peer(conn, record)
            for step in steps:
                kind = step[0]
                if kind == "send":
                    conn.sendall(step[1].encode())
                elif kind == "send_bytes":
                    conn.sendall(step[2].encode() * step[1])
                elif kind == "recv":
                    if peer.recv_line() is None:
                        return 0
                elif kind == "starttls":
                    conn = tls_context(args).wrap_socket(conn, server_side=True)
                    peer = Peer(conn, record)
                elif kind == "close":
                    return 0
            while peer.recv_line() is not None:
                pass
    except (OSError, ssl.SSLError) as error:
        sys.stderr.write(f"peer: {error}\n")
    finally:
        try:
            conn.close()
        except OSError:
            pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
