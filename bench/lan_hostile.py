#!/usr/bin/env python3
"""The three local servers under hostile clients, against nginx-light on the same attacks.

In a pair of network namespaces made here (server 10.201.0.1, clients 10.201.1.1 to 10.201.1.50 and
the normal client 10.201.2.1, joined by a veth link), the runner serves the LAN media server, the
transfer server and the loopback stream server (reached inside the server's namespace from 127.0.1.1
to 127.0.1.50, the normal client from 127.0.0.1). For each server, and for nginx-light serving a small
file, two attacks run in turn:

- slowloris: 200 connections from 50 addresses, each sending one byte of a never-ending head every
  5 s, and connecting again as soon as it is cut;
- idle: 1,000 connections from 50 addresses that send nothing, each replaced as soon as it is cut.

During each, a normal client makes 100 requests one after the other; a try counts when the whole
answer (status 200) has come within 2 s. The server's resident memory is sampled every 0.2 s; its
growth is the largest sample less the one taken before the attack. Goal: at least 99 of 100 tries
and less than 64 MiB of growth on each of our servers.

Run as root from the repository (python3 bench/lan_hostile.py); INVOKE names another runner. Needs
nginx-light (installed from Debian's packages when missing). Every phase is bounded in time.
"""
import json
import os
import selectors
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "lan"))
import drop_harness  # noqa: E402

HERE = Path(__file__).resolve().parent
REPO = HERE.parent
S, C, SI, CI = "vlh-s", "vlh-c", "vlh-s0", "vlh-c0"
SERVER_IP = "10.201.0.1"
NORMAL_IP = "10.201.2.1"
ATTACK_NETWORK = "10.201.1."
LOCAL_ATTACK_NETWORK = "127.0.1."
TRIES = 100
TRY_LIMIT = 2.0


# ---- inside a namespace: the attacker and the normal client ------------------------------------

SLOW_HEAD = b"GET / HTTP/1.1\r\nHost: x\r\nX-Slow: " + b"a" * 4000


def attack(mode, network, host, port, duration):
    """Keeps the connections of one attack open until interrupted (at most duration seconds), each
    replaced when cut; then prints how many were opened and cut."""
    count = 200 if mode == "slowloris" else 1000
    sources = [f"{network}{i}" for i in range(1, 51)]
    selector = selectors.DefaultSelector()
    state = {}  # socket -> [bytes sent, next send time]
    opened = 0
    counts = {"cut": 0}
    stop_at = time.monotonic() + duration

    def open_one(index):
        nonlocal opened
        s = socket.socket()
        s.setblocking(False)
        try:
            s.bind((sources[index % len(sources)], 0))
            s.connect_ex((host, port))
        except OSError:
            s.close()
            return
        opened += 1
        # Staggered over the 5 s so that the bytes do not all come at once.
        state[s] = [index, 0, time.monotonic() + (index % 50) * 0.1]
        selector.register(s, selectors.EVENT_READ)

    for i in range(count):
        open_one(i)
    try:
        run_attack(mode, selector, state, stop_at, open_one, counts)
    except KeyboardInterrupt:
        pass
    print(json.dumps({"opened": opened, "cut": counts["cut"]}), flush=True)


def run_attack(mode, selector, state, stop_at, open_one, counts):
    while time.monotonic() < stop_at:
        for key, _ in selector.select(timeout=0.1):
            s = key.fileobj
            try:
                gone = s.recv(65536) == b""
            except BlockingIOError:
                gone = False
            except OSError:
                gone = True
            if gone:
                index = state.pop(s)[0]
                selector.unregister(s)
                s.close()
                counts["cut"] += 1
                open_one(index)
        if mode == "slowloris":
            now = time.monotonic()
            for s, entry in list(state.items()):
                if now >= entry[2]:
                    try:
                        s.send(SLOW_HEAD[entry[1]:entry[1] + 1])
                        entry[1] += 1
                    except OSError:
                        pass
                    entry[2] = now + 5


def normal_client(source, host, port, request):
    """TRIES requests one after the other; prints the times of the answered ones and the failures."""
    times, failures = [], 0
    for _ in range(TRIES):
        started = time.monotonic()
        ok = False
        try:
            with socket.socket() as s:
                s.settimeout(TRY_LIMIT)
                s.bind((source, 0))
                s.connect((host, port))
                s.sendall(request)
                data = b""
                while time.monotonic() - started < TRY_LIMIT:
                    chunk = s.recv(65536)
                    if not chunk:
                        break
                    data += chunk
                ok = data.startswith(b"HTTP/1.1 200") and time.monotonic() - started <= TRY_LIMIT
        except OSError:
            ok = False
        elapsed = time.monotonic() - started
        if ok:
            times.append(elapsed)
        else:
            failures += 1
        time.sleep(max(0.0, 0.15 - elapsed))
    times.sort()
    print(json.dumps({"ok": len(times), "failures": failures,
                      "median_ms": round(times[len(times) // 2] * 1000, 1) if times else None,
                      "max_ms": round(times[-1] * 1000, 1) if times else None}), flush=True)


# ---- the rig --------------------------------------------------------------------------------------

def sh(*args, check=True, **kw):
    return subprocess.run(args, check=check, capture_output=True, text=True, timeout=120, **kw)


def rig_up():
    rig_down()
    for ns in (S, C):
        sh("ip", "netns", "add", ns)
    sh("ip", "link", "add", SI, "netns", S, "type", "veth", "peer", "name", CI, "netns", C)
    sh("ip", "-n", S, "addr", "add", f"{SERVER_IP}/16", "dev", SI)
    sh("ip", "-n", C, "addr", "add", f"{NORMAL_IP}/16", "dev", CI)
    for i in range(1, 51):
        sh("ip", "-n", C, "addr", "add", f"{ATTACK_NETWORK}{i}/16", "dev", CI)
    for ns, iface in ((S, SI), (C, CI)):
        sh("ip", "-n", ns, "link", "set", "lo", "up")
        sh("ip", "-n", ns, "link", "set", iface, "up")
    sh("ip", "-n", S, "route", "add", "default", "dev", SI)


def rig_down():
    for ns in (S, C):
        sh("ip", "netns", "del", ns, check=False)


def in_ns(ns, *args):
    return ["ip", "netns", "exec", ns, "prlimit", "--nofile=8192:8192", *args]


def rss_kib(pid):
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("VmRSS:"):
            return int(line.split()[1])
    return 0


def threads(pid):
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("Threads:"):
            return int(line.split()[1])
    return 0


def run_case(name, pid, ns, network, host, port, request, normal_source):
    """One attack on one server with the normal client beside it: one line of figures."""
    figures = {}
    for mode in ("slowloris", "idle"):
        before = rss_kib(pid)
        most, most_threads = before, threads(pid)
        attacker = subprocess.Popen(in_ns(ns, sys.executable, __file__, "attack", mode, network, host, str(port),
                                          "300"), stdout=subprocess.PIPE, text=True)
        sampling = True

        def sample():
            nonlocal most, most_threads
            while sampling:
                try:
                    most = max(most, rss_kib(pid))
                    most_threads = max(most_threads, threads(pid))
                except OSError:
                    pass
                time.sleep(0.2)

        sampler = threading.Thread(target=sample)
        sampler.start()
        time.sleep(4)  # every attacking connection is open before the first try
        client = subprocess.run(in_ns(ns, sys.executable, __file__, "client", normal_source, host, str(port),
                                      request.hex()), capture_output=True, text=True, timeout=600)
        attacker.send_signal(signal.SIGINT)
        out, _ = attacker.communicate(timeout=120)
        sampling = False
        sampler.join()
        result = json.loads(client.stdout.strip().splitlines()[-1])
        result.update(json.loads(out.strip().splitlines()[-1]))
        result["rss_growth_mib"] = round((most - before) / 1024, 1)
        result["threads_max"] = most_threads
        figures[mode] = result
        print(f"{name:12} {mode:9} {result['ok']:3}/{TRIES} within {TRY_LIMIT:.0f} s, median {result['median_ms']} ms,"
              f" max {result['max_ms']} ms; RSS growth {result['rss_growth_mib']} MiB, threads at most"
              f" {most_threads}; attack: {result['opened']} connections, {result['cut']} cut", flush=True)
    return figures


def lan_request(target, port):
    """A normal client's request to a server on the LAN side, naming it by its address as devices do."""
    return f"GET {target} HTTP/1.1\r\nHost: {SERVER_IP}:{port}\r\n\r\n".encode()


def start_nginx(scratch, root):
    conf = scratch / "nginx.conf"
    conf.write_text(f"""daemon off;
user root;
worker_processes 1;
pid {scratch}/nginx.pid;
error_log {scratch}/nginx-error.log;
worker_rlimit_nofile 8192;
events {{ worker_connections 4096; }}
http {{
    access_log off;
    keepalive_timeout 0;
    server {{ listen {SERVER_IP}:8099; root {root}; }}
}}
""")
    process = subprocess.Popen(in_ns(S, "nginx", "-c", str(conf), "-p", str(scratch)))
    time.sleep(1)
    return process


def main():
    if os.geteuid() != 0:
        sys.exit("needs root for the network namespaces")
    invoke = os.environ.get("INVOKE") or str(REPO / "build" / "src" / "runner" / "velmarix-invoke")
    if not os.access(invoke, os.X_OK):
        sys.exit(f"build the project first (no {invoke})")
    if not shutil.which("nginx"):
        subprocess.run(["apt-get", "-o", "DPkg::Lock::Timeout=600", "install", "-y", "nginx-light"], check=True,
                       capture_output=True)
    print("load average before:", " ".join(Path("/proc/loadavg").read_text().split()[:3]), flush=True)
    scratch = Path(tempfile.mkdtemp(prefix="vone-hostile.", dir=os.environ.get("TMPDIR", "/var/tmp")))
    runner = nginx = None
    try:
        copy = scratch / "velmarix-invoke"
        shutil.copy(invoke, copy)  # a rebuild during the run changes nothing
        media = scratch / "media"
        media.mkdir()
        (media / "clip.mp4").write_bytes(os.urandom(16384))
        (media / "small.bin").write_bytes(os.urandom(16384))
        rig_up()
        drop_harness.INVOKE = str(copy)
        runner = drop_harness.Runner(scratch / "runner", prefix=in_ns(S))
        lan = runner.value("lan_media_start", {"folders": [str(media)], "port": 8096, "name": "Banc"})
        drop = runner.value("drop_start", {"port": 8098})
        stream_url = runner.value("media_stream_url", {"filePath": str(media / "clip.mp4")})
        stream_port = int(stream_url.split(":")[2].split("/")[0])
        stream_target = stream_url[stream_url.index("/stream"):]
        # The runner itself: ip netns exec and prlimit exec it in place.
        pid = runner.process.pid
        nginx = start_nginx(scratch, media)
        results = {}
        cases = [
            ("TV server", C, ATTACK_NETWORK, SERVER_IP, lan["port"], lan_request("/dlna/device.xml", lan["port"]),
             NORMAL_IP, pid),
            ("Drop", C, ATTACK_NETWORK, SERVER_IP, drop["port"],
             lan_request(f"/api/state?pin={drop['pin']}", drop["port"]), NORMAL_IP, pid),
            ("stream", S, LOCAL_ATTACK_NETWORK, "127.0.0.1", stream_port,
             f"GET {stream_target} HTTP/1.1\r\n\r\n".encode(), "127.0.0.1", pid),
            ("nginx-light", C, ATTACK_NETWORK, SERVER_IP, 8099, b"GET /small.bin HTTP/1.1\r\nHost: x\r\n\r\n",
             NORMAL_IP, nginx_worker_pid(nginx.pid)),
        ]
        for name, ns, network, host, port, request, source, server_pid in cases:
            results[name] = run_case(name, server_pid, ns, network, host, port, request, source)
        print("load average after:", " ".join(Path("/proc/loadavg").read_text().split()[:3]), flush=True)
        ours = [f for name, modes in results.items() if name != "nginx-light" for f in modes.values()]
        met = all(f["ok"] >= 99 and f["rss_growth_mib"] < 64 for f in ours)
        print("goal (99 of 100 within 2 s, growth under 64 MiB on each of ours):", "met" if met else "NOT met")
    finally:
        if runner:
            runner.close()
        if nginx:
            nginx.terminate()
            nginx.wait(20)
        rig_down()
        shutil.rmtree(scratch, ignore_errors=True)


def nginx_worker_pid(master):
    """nginx's one worker, which holds the connections; the master process when it has none yet."""
    for _ in range(50):
        for entry in Path("/proc").iterdir():
            if entry.name.isdigit():
                try:
                    fields = (entry / "stat").read_text().rsplit(")", 1)[1].split()
                except OSError:
                    continue
                if int(fields[1]) == master and (entry / "comm").read_text().strip() == "nginx":
                    return int(entry.name)
        time.sleep(0.1)
    return master


if __name__ == "__main__":
    if len(sys.argv) > 1 and sys.argv[1] == "attack":
        attack(sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5]), float(sys.argv[6]))
    elif len(sys.argv) > 1 and sys.argv[1] == "client":
        normal_client(sys.argv[2], sys.argv[3], int(sys.argv[4]), bytes.fromhex(sys.argv[5]))
    else:
        main()
