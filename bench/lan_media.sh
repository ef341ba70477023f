#!/usr/bin/env bash
# The LAN media server against minidlna on the same folder (3000 items and a 1 GiB file), both in a
# pair of network namespaces (server 10.200.0.1, client 10.200.0.2) and each driven from the client
# side: Browse of all items with the GUPnP control point of the tests, /media throughput of the 1 GiB
# file, 100 sequential curl of the device description, and wrk -t2 -c32 -d10s on it, with the server's
# thread count and RSS before and after. minidlna's package service is kept from starting; it is run
# by hand here. Needs root (namespaces), gupnp-tools' introspection data, minidlna and wrk.
source "$(dirname "$0")/common.sh"
[ "$(id -u)" = 0 ] || { echo "needs root for the network namespaces" >&2; exit 1; }
command -v minidlnad >/dev/null || { echo "install minidlna (see scripts/install-deps.sh)" >&2; exit 1; }
need_apt wrk wrk
export INVOKE SCRATCH RUNS
/usr/bin/python3 - "$REPO_DIR" <<'PY'
import json, os, shutil, statistics, subprocess, sys, time
from pathlib import Path

repo, scratch, invoke, runs = Path(sys.argv[1]), Path(os.environ["SCRATCH"]), os.environ["INVOKE"], int(os.environ["RUNS"])
S, C, SI, CI = "vlbs", "vlbc", "vlb-s0", "vlb-c0"
browse_script = repo / "tests" / "lan" / "upnp_browse.py"

def sh(*args, check=True, **kw):
    return subprocess.run(args, check=check, capture_output=True, text=True, **kw)

def client(*args, timeout=300):
    return sh("ip", "netns", "exec", C, *args, timeout=timeout, check=False)

def rig_up():
    for ns in (S, C):
        sh("ip", "netns", "del", ns, check=False)
        sh("ip", "netns", "add", ns)
    sh("ip", "link", "add", SI, "netns", S, "type", "veth", "peer", "name", CI, "netns", C)
    sh("ip", "-n", S, "addr", "add", "10.200.0.1/24", "dev", SI)
    sh("ip", "-n", C, "addr", "add", "10.200.0.2/24", "dev", CI)
    for ns, iface in ((S, SI), (C, CI)):
        sh("ip", "-n", ns, "link", "set", "lo", "up")
        sh("ip", "-n", ns, "link", "set", iface, "up", "multicast", "on")
    sh("ip", "-n", S, "route", "add", "default", "dev", SI)
    sh("ip", "-n", C, "route", "add", "default", "via", "10.200.0.1")

def rig_down():
    for ns in (S, C):
        sh("ip", "netns", "del", ns, check=False)

def proc_figures(pid):
    status = Path(f"/proc/{pid}/status").read_text()
    fields = dict(line.split(":", 1) for line in status.splitlines() if ":" in line)
    return int(fields["Threads"].strip()), int(fields["VmRSS"].split()[0])

def make_input():
    media = scratch / "media"
    media.mkdir()
    sample = scratch / "sample.mp3"
    sh("ffmpeg", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i", "sine=frequency=440", "-t", "1", str(sample))
    for i in range(2999):
        os.link(sample, media / f"piste {i:04d}.mp3")
    # About 1 GiB of valid video (raw frames of noise, stored as they are), so both servers list it.
    sh("ffmpeg", "-hide_banner", "-loglevel", "error", "-f", "rawvideo", "-pix_fmt", "yuv420p", "-s", "1280x720",
       "-r", "25", "-i", "/dev/urandom", "-t", "31", "-c:v", "copy", str(media / "gros fichier.mkv"), timeout=600)
    return media

def browse(name, object_id):
    run = client(sys.executable, str(browse_script), CI, name, "60", object_id)
    if run.returncode != 0:
        sys.exit(f"browse of {name} failed: {run.stdout}{run.stderr}")
    found = json.loads(run.stdout)
    return found["seconds"], found["whole"]["returned"], found["whole"]["objects"]

def measure(name, label, object_id, description_url, pid):
    figures = {}
    times, count, objects = [], 0, []
    for _ in range(runs):
        seconds, count, objects = browse(name, object_id)
        times.append(seconds)
    figures["browse_s"] = statistics.median(times)
    figures["items"] = count
    big = next(o["uri"] for o in objects if o["title"].startswith("gros fichier"))
    speeds = []
    for _ in range(runs):
        run = client("curl", "-s", "-o", "/dev/null", "-w", "%{speed_download}", big)
        speeds.append(float(run.stdout) / (1 << 20))
    figures["media_MiB_s"] = statistics.median(speeds)
    started = time.monotonic()
    for _ in range(100):
        client("curl", "-s", "-o", "/dev/null", description_url)
    figures["curl_100_s"] = time.monotonic() - started
    before = proc_figures(pid)
    run = client("wrk", "-t2", "-c32", "-d10s", description_url, timeout=60)
    requests = next((l.split()[1] for l in run.stdout.splitlines() if l.startswith("Requests/sec")), "?")
    figures["wrk_req_s"] = requests
    time.sleep(2)
    after = proc_figures(pid)
    figures["threads_before_after"] = f"{before[0]} -> {after[0]}"
    figures["rss_kib_before_after"] = f"{before[1]} -> {after[1]}"
    print(label, json.dumps(figures), flush=True)
    return figures

rig_up()
try:
    media = make_input()
    conf = scratch / "minidlna.conf"
    (scratch / "mdb").mkdir()
    conf.write_text(f"media_dir={media}\nport=8200\nfriendly_name=Reference\ndb_dir={scratch}/mdb\n"
                    f"log_dir={scratch}/mdb\ninotify=no\nnetwork_interface={SI}\n")
    reference = subprocess.Popen(["ip", "netns", "exec", S, "minidlnad", "-f", str(conf), "-P", str(scratch / "mdb" / "pid"), "-d"],
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # minidlna scans in the background: wait until its folder view lists everything.
    deadline = time.monotonic() + 300
    while time.monotonic() < deadline:
        time.sleep(2)
        run = client(sys.executable, str(browse_script), CI, "Reference", "20", "64")
        if run.returncode == 0 and json.loads(run.stdout)["whole"]["returned"] >= 3000:
            break
    pid = int((scratch / "mdb" / "pid").read_text())
    ref = measure("Reference", "minidlna", "64", "http://10.200.0.1:8200/rootDesc.xml", pid)
    reference.terminate()
    reference.wait(30)

    env = dict(os.environ)
    ours_proc = subprocess.Popen(["ip", "netns", "exec", S, invoke, "--batch"], stdin=subprocess.PIPE,
                                 stdout=subprocess.PIPE, env=env, text=True)
    request = {"id": 1, "cmd": "lan_media_start", "args": {"folders": [str(media)], "port": 8096, "name": "Ours"}}
    ours_proc.stdin.write(json.dumps(request) + "\n")
    ours_proc.stdin.flush()
    status = json.loads(ours_proc.stdout.readline())["value"]
    ours = measure("Ours", "ours", "0", f"http://10.200.0.1:{status['port']}/dlna/device.xml", ours_proc.pid)
    ours_proc.stdin.close()
    ours_proc.wait(30)
    print(f"ratios ours/minidlna: browse time {ours['browse_s'] / ref['browse_s']:.2f}, "
          f"/media throughput {ours['media_MiB_s'] / ref['media_MiB_s']:.2f}, "
          f"100 curl {ours['curl_100_s'] / ref['curl_100_s']:.2f}")
finally:
    rig_down()
PY
