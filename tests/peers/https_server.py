#!/usr/bin/python3
"""A scripted HTTPS server on 127.0.0.1 for tests of HTTPS clients.

Usage: https_server.py --cert PEM --key KEY --folder DIR [--port P] [--connections N] [--time-limit S]
                       [--stall-handshake] [--byte-interval S] [--replies NAME,NAME,...]

It listens on port P (default 0: one the system picks) and prints "PORT <n>" on its standard output once it accepts connections.
It serves at most N connections one after the other (default 1), then exits; the whole process
ends after S seconds whatever happens (default 30).

For each connection: TLS handshake, then the request head is read (at most 64 KiB, up to the
blank line, with the body its Content-Length announces) and written to DIR/<name>.request,
where <name> is the request path without its leading "/" and its query. The reply is the raw bytes of DIR/<name>.http sent as they stand,
then the connection is closed; a missing file gets "HTTP/1.1 404 Not Found". The name "stall"
gets no reply at all: the server waits for the client to close.

--stall-handshake   accept connections but never answer the TLS handshake
--byte-interval S   send the reply one byte at a time, S seconds apart
--replies A,B,...   the first connection is answered with A.http and its request written to
                    A.request, the second with B, and so on, whatever the request path (for
                    clients whose paths have several segments); names must match [A-Za-z0-9_-]+
"""

import argparse
import re
import signal
import socket
import ssl
import sys
import time
from pathlib import Path

MAX_HEAD = 64 * 1024
PER_CONNECTION_TIMEOUT = 20


def wait_for_close(conn):
    """Reads and drops whatever comes until the peer closes (bounded by the socket timeout)."""
    try:
        while conn.recv(4096):
            pass
    except (OSError, ssl.SSLError):
        pass


def read_head(conn):
    """The request head, and the body that a Content-Length announces (all within MAX_HEAD)."""
    head = b""
    while b"\r\n\r\n" not in head and len(head) < MAX_HEAD:
        data = conn.recv(4096)
        if not data:
            return head
        head += data
    match = re.search(rb"\r\ncontent-length:\s*(\d+)", head.split(b"\r\n\r\n", 1)[0], re.IGNORECASE)
    if match:
        wanted = head.index(b"\r\n\r\n") + 4 + int(match.group(1))
        while len(head) < min(wanted, MAX_HEAD):
            data = conn.recv(4096)
            if not data:
                break
            head += data
    return head


def reply_for(folder, head, fixed_name=None):
    if fixed_name is not None:
        (folder / f"{fixed_name}.request").write_bytes(head)
        reply = folder / f"{fixed_name}.http"
        if not reply.is_file():
            return fixed_name, b"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"
        return fixed_name, reply.read_bytes()
    request_line = head.split(b"\r\n", 1)[0].decode("latin-1")
    parts = request_line.split(" ")
    target = parts[1] if len(parts) == 3 else ""
    name = target.split("?", 1)[0].lstrip("/")
    if not re.fullmatch(r"[A-Za-z0-9_-]+", name):
        return None, b"HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n"
    (folder / f"{name}.request").write_bytes(head)
    if name == "stall":
        return name, None
    reply = folder / f"{name}.http"
    if not reply.is_file():
        return name, b"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"
    return name, reply.read_bytes()


def serve_one(conn, context, args, fixed_name=None):
    conn.settimeout(PER_CONNECTION_TIMEOUT)
    if args.stall_handshake:
        wait_for_close(conn)
        return
    try:
        tls = context.wrap_socket(conn, server_side=True)
    except (OSError, ssl.SSLError):
        return  # the client refused our certificate, or gave up
    try:
        _, reply = reply_for(args.folder, read_head(tls), fixed_name)
        if reply is None:
            wait_for_close(tls)
            return
        if args.byte_interval:
            for i in range(len(reply)):
                tls.sendall(reply[i : i + 1])
                time.sleep(args.byte_interval)
        else:
            tls.sendall(reply)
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
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--connections", type=int, default=1)
    parser.add_argument("--time-limit", type=int, default=30)
    parser.add_argument("--stall-handshake", action="store_true")
    parser.add_argument("--byte-interval", type=float, default=0.0)
    parser.add_argument("--replies", default="")
    args = parser.parse_args()
    replies = [name for name in args.replies.split(",") if name]
    if any(not re.fullmatch(r"[A-Za-z0-9_-]+", name) for name in replies):
        parser.error("--replies: names must match [A-Za-z0-9_-]+")

    # The default action of SIGALRM ends the process: the time limit holds even while blocked.
    signal.alarm(args.time_limit)

    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)

    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as listener:
        listener.bind(("127.0.0.1", args.port))
        listener.listen(8)
        print(f"PORT {listener.getsockname()[1]}", flush=True)
        for index in range(args.connections):
            conn, _ = listener.accept()
            with conn:
                serve_one(conn, context, args, replies[index] if index < len(replies) else None)


if __name__ == "__main__":
    sys.exit(main())
