"""Runs inside a fresh network namespace (as root, under `unshare -n`): the transfer server answers a
sender on a private network and closes a sender from outside every local network unanswered.

Usage: drop_outside_sender.py FOLDER (the runner is VELMARIX_INVOKE, its home goes into FOLDER)

The server's namespace has the loopback interface and one end of a veth link, 198.51.100.1/32; the
other end lives in a second namespace (a child started with `unshare -n`) with two addresses, one in
10.9.0.0/24 (private) and one in 203.0.113.0/24 (neither private nor on any network of the server's
interfaces). Prints one line: the answers as JSON.
"""
import json
import os
import subprocess
import sys
import time

from pathlib import Path

from drop_harness import Runner


def run(*args):
    subprocess.run(list(args), check=True, timeout=20)


run("ip", "link", "set", "lo", "up")
client = subprocess.Popen(["unshare", "-n", "sleep", "60"])
try:
    deadline = time.monotonic() + 10
    while os.readlink(f"/proc/{client.pid}/ns/net") == os.readlink("/proc/self/ns/net"):
        assert time.monotonic() < deadline, "the client namespace did not appear"
        time.sleep(0.01)
    run("ip", "link", "add", "drop0", "type", "veth", "peer", "name", "drop1")
    run("ip", "link", "set", "drop1", "netns", str(client.pid))
    run("ip", "addr", "add", "198.51.100.1/32", "dev", "drop0")
    run("ip", "link", "set", "drop0", "up")
    run("ip", "route", "add", "10.9.0.0/24", "dev", "drop0")
    run("ip", "route", "add", "203.0.113.0/24", "dev", "drop0")
    inside = ["nsenter", "-t", str(client.pid), "-n"]
    run(*inside, "ip", "link", "set", "lo", "up")
    run(*inside, "ip", "addr", "add", "10.9.0.2/24", "dev", "drop1")
    run(*inside, "ip", "addr", "add", "203.0.113.9/24", "dev", "drop1")
    run(*inside, "ip", "link", "set", "drop1", "up")
    run(*inside, "ip", "route", "add", "198.51.100.1/32", "dev", "drop1")

    runner = Runner(Path(sys.argv[1]))
    port = runner.value("drop_start", {"port": 20000})["port"]
    answers = {}
    probe = ("import socket, sys\n"
             "s = socket.socket(); s.settimeout(10); s.bind((sys.argv[1], 0))\n"
             "s.connect(('198.51.100.1', int(sys.argv[2])))\n"
             "s.sendall(b'GET / HTTP/1.1\\r\\nHost: 198.51.100.1:' + sys.argv[2].encode() + b'\\r\\n\\r\\n')\n"
             "data = b''\n"
             "try:\n"
             "    while chunk := s.recv(65536): data += chunk\n"
             "except ConnectionResetError: pass\n"
             "print(data.split(b'\\r\\n')[0].decode())\n")
    for source in ["10.9.0.2", "203.0.113.9"]:
        out = subprocess.run([*inside, sys.executable, "-c", probe, source, str(port)], capture_output=True,
                             text=True, timeout=30)
        answers[source] = out.stdout.strip() if out.returncode == 0 else "error: " + out.stderr.strip()[-200:]
    runner.close()
    print(json.dumps(answers))
finally:
    client.kill()
    client.wait()
