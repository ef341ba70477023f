#!/usr/bin/python3
"""A scripted HTTPS server on 127.0.0.1 standing in for the maker's update server in tests.

Usage: update_server.py --cert PEM --key KEY --folder DIR [--connections N] [--time-limit S]

It listens on port 0 and prints "PORT <n>" once it accepts connections, serves at most N
connections one after the other (default 4), then exits; the process ends after S seconds
whatever happens (default 30).

For each connection: TLS handshake, the request head is read (at most 64 KiB) and its path,
without the query, names the reply: the leading "/" is dropped and every other "/" becomes "__",
so "/updates/velmarix-suite.json" is DIR/updates__velmarix-suite.json.http. That file's raw bytes
are sent as they stand and the request head is written to DIR/<name>.request. A missing file gets
"HTTP/1.1 404 Not Found".
"""

import argparse
import re
import signal
import socket
import ssl
import sys
from pathlib import Path

MAX_HEAD = 64 * 1024
PER_CONNECTION_TIMEOUT = 20
NOT_FOUND = b"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"


def read_head(conn):
    head = b""
    while b"\r\n\r\n" not in head and len(head) < MAX_HEAD:
        data = conn.recv(4096)
        if not data:
            break
        head += data
    return head


def reply_for(folder, head):
    parts = head.split(b"\r\n", 1)[0].decode("latin-1").split(" ")
    target = parts[1] if len(parts) == 3 else ""
    name = target.split("?", 1)[0].lstrip("/").replace("/", "__")
    if not re.fullmatch(r"[A-Za-z0-9_-][A-Za-z0-9_.-]*", name):
        return b"HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n"
    (folder / f"{name}.request").write_bytes(head)
    reply = folder / f"{name}.http"
    return reply.read_bytes() if reply.is_file() else NOT_FOUND


def serve_one(conn, context, folder):
    conn.settimeout(PER_CONNECTION_TIMEOUT)
    try:
        tls = context.wrap_socket(conn, server_side=True)
    except (OSError, ssl.SSLError):
        return
    try:
        tls.sendall(reply_for(folder, read_head(tls)))
        tls.unwrap()
    except (OSError, ssl.SSLError):
        pass
    finally:
        tls.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--folder", required=True, type=Path)
    parser.add_argument("--connections", type=int, default=4)
    parser.add_argument("--time-limit", type=int, default=30)
    args = parser.parse_args()

    # The default action of SIGALRM ends the process: the time limit holds even while blocked.
    signal.alarm(args.time_limit)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as listener:
        listener.bind(("127.0.0.1", 0))
        listener.listen(8)
        print(f"PORT {listener.getsockname()[1]}", flush=True)
        for _ in range(args.connections):
            conn, _ = listener.accept()
            with conn:
                serve_one(conn, context, args.folder)


if __name__ == "__main__":
    sys.exit(main())
