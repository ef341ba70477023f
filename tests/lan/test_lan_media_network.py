"""The LAN media server on the loopback interface: the exact SSDP datagram a search gets, and real
ffmpeg behind /media and /transcode, read back by ffprobe; no ffmpeg is left once the client goes."""
import json
import os
import shutil
import socket
import subprocess
import time
from pathlib import Path

import pytest

from drop_harness import Runner, connect, read_all

SEARCH = ("M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nMAN: \"ssdp:discover\"\r\nMX: 1\r\n"
          "ST: {}\r\n\r\n")


def wait_for(predicate, timeout=10.0, what="condition"):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.05)
    raise AssertionError(f"timed out waiting for {what}")


@pytest.fixture(scope="module")
def clips(tmp_path_factory):
    folder = tmp_path_factory.mktemp("clips")
    # Two seconds of test picture and a tone: h264 in MP4, and a 6-channel MKV the transcode must
    # bring down to stereo AAC.
    base = ["ffmpeg", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25",
            "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000", "-t", "2"]
    subprocess.run(base + ["-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-ac", "2",
                           str(folder / "clip.mp4")], check=True, timeout=120)
    subprocess.run(base + ["-c:v", "mpeg4", "-c:a", "pcm_s16le", "-ac", "6", str(folder / "surround.mkv")],
                   check=True, timeout=120)
    return folder


@pytest.fixture(scope="module")
def runner(tmp_path_factory):
    r = Runner(tmp_path_factory.mktemp("lan-network"))
    yield r
    r.close()


@pytest.fixture(scope="module")
def server(runner, clips):
    status = runner.value("lan_media_start", {"folders": [str(clips)], "port": 0, "name": "Salon"})
    yield status
    runner.value("lan_media_stop")


def search(target, timeout=2.0):
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.settimeout(timeout)
        s.sendto(SEARCH.format(target).encode(), ("127.0.0.1", 1900))
        try:
            return s.recv(4096)
        except socket.timeout:
            return None


def device_uuid(runner):
    return json.loads((runner.config / "Velmarix Suite" / "lan_media_device.json").read_text())["uuid"]


def test_a_search_gets_the_exact_datagram(runner, server):
    uuid = device_uuid(runner)
    location = f"http://{server['localIp']}:{server['port']}/dlna/device.xml"
    answer = wait_for(lambda: search("ssdp:all"), what="an SSDP answer")
    assert answer == (
        "HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=1800\r\nEXT:\r\n"
        f"LOCATION: {location}\r\n"
        "SERVER: Velmarix/1.0 UPnP/1.0 DLNADOC/1.50\r\n"
        "ST: urn:schemas-upnp-org:device:MediaServer:1\r\n"
        f"USN: uuid:{uuid}::urn:schemas-upnp-org:device:MediaServer:1\r\n\r\n").encode()
    root = search("upnp:rootdevice")
    assert b"\r\nST: upnp:rootdevice\r\n" in root and f"USN: uuid:{uuid}::upnp:rootdevice\r\n".encode() in root
    assert search("urn:schemas-upnp-org:device:MediaRenderer:1", timeout=0.5) is None


def ffprobe(url):
    run = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "stream=codec_type,codec_name,channels",
                          "-of", "json", url], capture_output=True, text=True, timeout=60)
    assert run.returncode == 0, run.stderr
    return sorted((s["codec_type"], s["codec_name"], s.get("channels")) for s in json.loads(run.stdout)["streams"])


def ffmpeg_children(runner):
    found = []
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            stat = (entry / "stat").read_text()
        except OSError:
            continue
        fields = stat[stat.rfind(")") + 2:].split()
        if int(fields[1]) == runner.process.pid and fields[0] != "Z":
            found.append(int(entry.name))
    return found


def test_files_and_transcodes_read_back(server):
    base = f"http://127.0.0.1:{server['port']}"
    # Ids follow the names: clip.mp4 is 1, surround.mkv is 2.
    assert ffprobe(f"{base}/media/1") == [("audio", "aac", 2), ("video", "h264", None)]
    assert ffprobe(f"{base}/media/2") == [("audio", "pcm_s16le", 6), ("video", "mpeg4", None)]
    assert ffprobe(f"{base}/transcode/2") == [("audio", "aac", 2), ("video", "h264", None)]


def test_no_ffmpeg_is_left_once_the_client_goes(runner, server):
    with connect(server["port"]) as s:
        s.sendall(f"GET /transcode/2 HTTP/1.1\r\nHost: 127.0.0.1:{server['port']}\r\n\r\n".encode())
        s.settimeout(20)
        first = s.recv(65536)
        assert first.startswith(b"HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\n")
        wait_for(lambda: ffmpeg_children(runner), what="the transcoding ffmpeg")
    wait_for(lambda: not ffmpeg_children(runner), what="ffmpeg to be ended")
