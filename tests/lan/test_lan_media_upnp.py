"""The LAN media server among UPnP peers: two network namespaces joined by a veth link (server
10.200.0.1, client 10.200.0.2, default routes; multicast only there), made and removed by this file.
gssdp-discover and a GUPnP control point find and browse the server, run first against minidlna on
the same folder as a control; a search from outside the local networks gets no answer; a stop and an
immediate start stay discoverable."""
import json
import os
import shutil
import socket
import subprocess
import sys
import time
from pathlib import Path

import pytest

from drop_harness import INVOKE, Runner

HERE = Path(__file__).resolve().parent
SERVER_IP, CLIENT_IP, OUTSIDE_IP = "10.200.0.1", "10.200.0.2", "198.51.100.2"
TAG = f"{os.getpid() % 100000}"
SERVER_NS, CLIENT_NS = f"vls{TAG}", f"vlc{TAG}"
SERVER_IF, CLIENT_IF = "vls0", "vlc0"
MEDIA_SERVER = "urn:schemas-upnp-org:device:MediaServer:1"
NAMES = ["clip.mp4", "film & <suite>.mkv", "chanson.mp3", "photo.jpg"]


def have_gupnp():
    check = [sys.executable, "-c", "import gi; gi.require_version('GUPnP', '1.6'); gi.require_version('GUPnPAV', '1.0'); "
             "from gi.repository import GUPnP, GUPnPAV"]
    return subprocess.run(check, capture_output=True).returncode == 0


pytestmark = pytest.mark.skipif(
    os.geteuid() != 0 or not shutil.which("ip") or not shutil.which("gssdp-discover") or not have_gupnp(),
    reason="needs root for network namespaces, iproute2, gupnp-tools and the GUPnP introspection data")


def ip(*args, check=True):
    return subprocess.run(["ip", *args], capture_output=True, text=True, timeout=20, check=check)


def in_client(*command, timeout=30):
    return subprocess.run(["ip", "netns", "exec", CLIENT_NS, *command], capture_output=True, text=True,
                          timeout=timeout)


class NamespacedRunner(Runner):
    """The command runner started inside the server's namespace."""

    def __init__(self, root: Path):
        self.root = root
        self.home = root / "home"
        self.config = self.home / ".config"
        self.config.mkdir(parents=True)
        env = dict(os.environ, HOME=str(self.home), XDG_CONFIG_HOME=str(self.config))
        self.process = subprocess.Popen(["ip", "netns", "exec", SERVER_NS, INVOKE, "--batch"], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, env=env, bufsize=0)
        self.buffer = b""
        self.next_id = 0


@pytest.fixture(scope="module")
def rig():
    if ip("netns", "add", SERVER_NS, check=False).returncode != 0:
        pytest.skip("network namespaces cannot be made here")
    try:
        ip("netns", "add", CLIENT_NS)
        ip("link", "add", SERVER_IF, "netns", SERVER_NS, "type", "veth", "peer", "name", CLIENT_IF, "netns", CLIENT_NS)
        ip("-n", SERVER_NS, "addr", "add", f"{SERVER_IP}/24", "dev", SERVER_IF)
        ip("-n", CLIENT_NS, "addr", "add", f"{CLIENT_IP}/24", "dev", CLIENT_IF)
        for namespace, interface in ((SERVER_NS, SERVER_IF), (CLIENT_NS, CLIENT_IF)):
            ip("-n", namespace, "link", "set", "lo", "up")
            ip("-n", namespace, "link", "set", interface, "up", "multicast", "on")
        ip("-n", SERVER_NS, "route", "add", "default", "dev", SERVER_IF)
        ip("-n", CLIENT_NS, "route", "add", "default", "via", SERVER_IP)
        yield
    finally:
        ip("netns", "del", CLIENT_NS, check=False)
        ip("netns", "del", SERVER_NS, check=False)


@pytest.fixture(scope="module")
def media(tmp_path_factory):
    folder = tmp_path_factory.mktemp("upnp-media")
    for index, name in enumerate(NAMES):
        (folder / name).write_bytes(b"x" * (100 + index))
    return folder


@pytest.fixture(scope="module")
def runner(rig, tmp_path_factory):
    r = NamespacedRunner(tmp_path_factory.mktemp("lan-upnp"))
    yield r
    r.close()


@pytest.fixture(scope="module")
def server(runner, media):
    status = runner.value("lan_media_start", {"folders": [str(media)], "port": 0, "name": "Salon"})
    # Port 0 asks for 8096, which is free in a namespace of our own.
    assert (status["localIp"], status["port"]) == (SERVER_IP, 8096)
    yield status
    runner.value("lan_media_stop")


def control_point(name, timeout=10):
    run = in_client(sys.executable, str(HERE / "upnp_browse.py"), CLIENT_IF, name, str(timeout), timeout=timeout + 20)
    assert run.returncode == 0, run.stdout + run.stderr
    return json.loads(run.stdout)


def search_from(source, timeout=1.5):
    """One multicast M-SEARCH from the client namespace; the answers that come within timeout."""
    script = ("import socket, sys\n"
              "s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)\n"
              f"s.bind(('{source}', 0))\n"
              f"s.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_IF, socket.inet_aton('{source}'))\n"
              f"s.settimeout({timeout})\n"
              "s.sendto(b'M-SEARCH * HTTP/1.1\\r\\nHOST: 239.255.255.250:1900\\r\\nMAN: \"ssdp:discover\"\\r\\n"
              "MX: 1\\r\\nST: ssdp:all\\r\\n\\r\\n', ('239.255.255.250', 1900))\n"
              "try:\n    sys.stdout.write(s.recv(4096).decode())\nexcept socket.timeout:\n    pass\n")
    run = in_client(sys.executable, "-c", script)
    assert run.returncode == 0, run.stderr
    return run.stdout


def device_uuid(runner):
    return json.loads((runner.config / "Velmarix Suite" / "lan_media_device.json").read_text())["uuid"]


@pytest.mark.skipif(not shutil.which("minidlnad"), reason="minidlna is not installed")
def test_the_control_point_works_against_minidlna(rig, media, tmp_path):
    config = tmp_path / "minidlna.conf"
    config.write_text(f"media_dir={media}\nport=8200\nfriendly_name=Controle\ndb_dir={tmp_path}\nlog_dir={tmp_path}\n"
                      f"inotify=no\nnetwork_interface={SERVER_IF}\n")
    control = subprocess.Popen(["ip", "netns", "exec", SERVER_NS, "minidlnad", "-f", str(config), "-P",
                                str(tmp_path / "pid"), "-d"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        found = control_point("Controle")
        assert found["whole"]["returned"] >= 1 and found["whole"]["objects"], found
        assert found["root"]["objects"][0]["container"]
    finally:
        control.terminate()
        control.wait(20)


def test_gssdp_discover_lists_the_server(runner, server):
    run = in_client("timeout", "15", "gssdp-discover", "-i", CLIENT_IF, "-n", "3", "-t", MEDIA_SERVER, timeout=30)
    assert f"USN:      uuid:{device_uuid(runner)}::{MEDIA_SERVER}" in run.stdout, run.stdout + run.stderr
    assert f"Location: http://{SERVER_IP}:{server['port']}/dlna/device.xml" in run.stdout


def test_a_control_point_browses_whole_by_pages_and_metadata(runner, server):
    found = control_point("Salon")
    assert found["udn"] == f"uuid:{device_uuid(runner)}"
    whole = found["whole"]
    ordered = sorted(NAMES, key=str.lower)
    assert (whole["returned"], whole["total"]) == (4, 4)
    assert [o["title"] for o in whole["objects"]] == ordered
    assert [o["id"] for o in whole["objects"]] == ["1", "2", "3", "4"]
    assert {o["class"] for o in whole["objects"]} == {"object.item.videoItem", "object.item.audioItem.musicTrack",
                                                      "object.item.imageItem.photo"}
    assert whole["objects"][0]["uri"] == f"http://{SERVER_IP}:{server['port']}/media/1"
    page = found["page"]
    assert (page["returned"], page["total"]) == (2, 4)
    assert [o["id"] for o in page["objects"]] == ["2", "3"]
    root = found["root"]["objects"]
    assert len(root) == 1 and root[0]["id"] == "0" and root[0]["container"] and root[0]["childCount"] == 4
    assert [o["title"] for o in found["item"]["objects"]] == [ordered[0]]


def test_a_search_from_outside_the_local_networks_gets_no_answer(server):
    ip("-n", CLIENT_NS, "addr", "add", f"{OUTSIDE_IP}/32", "dev", CLIENT_IF)
    try:
        assert search_from(OUTSIDE_IP) == ""
        assert "ST: urn:schemas-upnp-org:device:MediaServer:1" in search_from(CLIENT_IP)
    finally:
        ip("-n", CLIENT_NS, "addr", "del", f"{OUTSIDE_IP}/32", "dev", CLIENT_IF)


def test_a_stop_then_an_immediate_start_stays_discoverable(runner, server, media):
    runner.value("lan_media_stop")
    status = runner.value("lan_media_start", {"folders": [str(media)], "port": server["port"], "name": "Salon"})
    assert status["running"]
    location = f"LOCATION: http://{SERVER_IP}:{status['port']}/dlna/device.xml"
    answer = ""
    deadline = time.monotonic() + 5
    while location not in answer and time.monotonic() < deadline:
        answer = search_from(CLIENT_IP, timeout=0.5)
    assert location in answer


def test_without_a_route_the_address_is_loopback(tmp_path):
    bare = f"vlb{TAG}"
    if ip("netns", "add", bare, check=False).returncode != 0:
        pytest.skip("network namespaces cannot be made here")
    try:
        ip("-n", bare, "link", "set", "lo", "up")
        env = dict(os.environ, HOME=str(tmp_path), XDG_CONFIG_HOME=str(tmp_path / "config"))
        run = subprocess.run(["ip", "netns", "exec", bare, INVOKE, "lan_media_status", "{}"], capture_output=True,
                             text=True, timeout=30, env=env)
        status = json.loads(run.stdout)["value"]
        assert (status["localIp"], status["webUrl"]) == ("127.0.0.1", "http://127.0.0.1:8096/"), run.stdout
    finally:
        ip("netns", "del", bare, check=False)
