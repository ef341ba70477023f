"""The local stream server seen from our own pages: a cross-origin <video> plays from /stream and from
/live, seeks, and its frames can be read back from a canvas without a security error."""
import socket
import subprocess
import threading
import time
from urllib.parse import urlsplit

import pytest

from conftest import DEFAULT_TIMEOUT


class RecordingRelay:
    """A loopback relay in front of the stream server that keeps each request head it passes on."""

    def __init__(self, port):
        self.port = port
        self.heads = []
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.listener.settimeout(0.5)
        self.stopped = False
        self.thread = threading.Thread(target=self._serve, daemon=True)
        self.thread.start()

    @property
    def own_port(self):
        return self.listener.getsockname()[1]

    def _serve(self):
        while not self.stopped:
            try:
                client, _ = self.listener.accept()
            except OSError:
                continue
            threading.Thread(target=self._relay, args=(client,), daemon=True).start()

    def _relay(self, client):
        with client:
            client.settimeout(30)
            head = b""
            while b"\r\n\r\n" not in head and len(head) < 8192:
                chunk = client.recv(4096)
                if not chunk:
                    return
                head += chunk
            self.heads.append(head.decode("latin-1"))
            with socket.create_connection(("127.0.0.1", self.port), timeout=30) as server:
                server.sendall(head)
                try:
                    # Passed on at about 1.6 MB/s, like a slow disk: the player must ask for the index
                    # at the end of the file with a range rather than wait for the whole file.
                    while True:
                        data = server.recv(16384)
                        if not data:
                            break
                        client.sendall(data)
                        time.sleep(0.01)
                except OSError:
                    pass

    def header_values(self, name):
        values = []
        for head in self.heads:
            for line in head.split("\r\n")[1:]:
                key, _, value = line.partition(":")
                if key.strip().lower() == name.lower():
                    values.append(value.strip())
        return values

    def close(self):
        self.stopped = True
        self.thread.join(5)
        self.listener.close()


@pytest.fixture(scope="module")
def clip(tmp_path_factory):
    path = tmp_path_factory.mktemp("media") / "clip.mp4"
    # Noise keeps the picture at 4 Mbit/s (about 15 MB, its index at the end): through the slowed relay
    # the whole file takes far longer to arrive than the index takes to ask for, even on a busy machine,
    # so the player must use ranges.
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=s=160x120:r=25:d=30",
                    "-f", "lavfi", "-i", "sine=d=30", "-vf", "noise=alls=30:allf=t", "-c:v", "libx264",
                    "-preset", "ultrafast", "-profile:v", "baseline", "-pix_fmt", "yuv420p", "-g", "25",
                    "-b:v", "4M", "-minrate", "4M", "-maxrate", "4M", "-bufsize", "2M", "-c:a", "aac", "-shortest",
                    str(path)],
                   check=True, timeout=120)
    return path


PLAY_SEEK_AND_DRAW = """
const url = arguments[0];
const video = document.createElement('video');
video.crossOrigin = 'anonymous';
video.muted = true;
document.body.appendChild(video);
const event = (name) => new Promise((ok, fail) => {
  video.addEventListener(name, ok, { once: true });
  video.addEventListener('error', () => fail('media error ' + (video.error && video.error.code)), { once: true });
});
const loaded = event('loadeddata');
video.src = url;
return loaded
  .then(() => { const seeked = event('seeked'); video.currentTime = arguments[1]; return seeked; })
  .then(() => {
    const canvas = document.createElement('canvas');
    canvas.width = video.videoWidth;
    canvas.height = video.videoHeight;
    const context = canvas.getContext('2d');
    context.drawImage(video, 0, 0);
    const pixels = context.getImageData(0, 0, canvas.width, canvas.height).data;
    let sum = 0;
    for (let i = 0; i < pixels.length; i += 4) sum += pixels[i] + pixels[i + 1] + pixels[i + 2];
    const result = { width: canvas.width, height: canvas.height, sum, time: video.currentTime };
    video.remove();
    return result;
  })
  .catch((error) => { video.remove(); throw String(error && error.name ? error.name + ': ' + error.message : error); });
"""


def through_relay(url, relay):
    parts = urlsplit(url)
    return f"http://127.0.0.1:{relay.own_port}{parts.path}?{parts.query}"


def test_cross_origin_video_plays_seeks_and_draws_from_the_file_route(app, clip):
    url = app.invoke("media_stream_url", {"filePath": str(clip)})["value"]
    relay = RecordingRelay(urlsplit(url).port)
    # Playing through the slowed relay, and the live route's ffmpeg start, take longer than the harness's
    # usual wait when the machine is busy with other tests.
    app.driver.set_script_timeout(90)
    try:
        drawn = app.call_bridge(f"(function () {{ {PLAY_SEEK_AND_DRAW} }}).apply(null, arguments)",
                                through_relay(url, relay), 25.5)
        assert drawn["ok"], drawn
        assert drawn["value"]["width"] == 160 and drawn["value"]["height"] == 120
        assert drawn["value"]["sum"] > 0
        origins = set(relay.header_values("Origin"))
        print("Origin sent for /stream:", origins)
        assert origins == {"vone://localhost"}
        print("Ranges asked for /stream:", relay.header_values("Range"))
        assert relay.header_values("Range"), "the player asked for no byte range"
    finally:
        app.driver.set_script_timeout(DEFAULT_TIMEOUT)
        relay.close()


PLAY_AND_DRAW = """
const url = arguments[0];
const video = document.createElement('video');
video.crossOrigin = 'anonymous';
video.muted = true;
document.body.appendChild(video);
const failure = new Promise((ok, fail) => {
  video.addEventListener('error', () => fail('media error ' + (video.error && video.error.code)), { once: true });
});
// Played, not seeked: a body without a length is a live stream to the webview, which ignores seeks
// within it until the whole body has arrived.
const advanced = new Promise((ok) => {
  const check = () => { if (video.currentTime >= 0.5 && video.videoWidth > 0) { video.removeEventListener('timeupdate', check); ok(); } };
  video.addEventListener('timeupdate', check);
});
video.src = url;
video.play().catch(() => {});
return Promise.race([advanced, failure])
  .then(() => {
    const canvas = document.createElement('canvas');
    canvas.width = video.videoWidth;
    canvas.height = video.videoHeight;
    const context = canvas.getContext('2d');
    context.drawImage(video, 0, 0);
    const pixels = context.getImageData(0, 0, canvas.width, canvas.height).data;
    let sum = 0;
    for (let i = 0; i < pixels.length; i += 4) sum += pixels[i] + pixels[i + 1] + pixels[i + 2];
    const result = { width: canvas.width, height: canvas.height, sum, time: video.currentTime,
                     duration: String(video.duration) };
    video.remove();
    return result;
  })
  .catch((error) => { video.remove(); throw String(error && error.name ? error.name + ': ' + error.message : error); });
"""


def test_cross_origin_video_plays_from_the_live_route_and_restarts_it_to_seek(app, clip):
    relay = None
    app.driver.set_script_timeout(90)
    try:
        for start in (1, 20):
            live = app.invoke("media_live_url", {"filePath": str(clip), "startSec": start, "mode": "audio"})["value"]
            relay = relay or RecordingRelay(urlsplit(live).port)
            before = len(relay.heads)
            drawn = app.call_bridge(f"(function () {{ {PLAY_AND_DRAW} }}).apply(null, arguments)",
                                    through_relay(live, relay))
            assert drawn["ok"], (start, drawn)
            assert drawn["value"]["width"] == 160 and drawn["value"]["height"] == 120
            assert drawn["value"]["sum"] > 0
            live_heads = relay.heads[before:]
            assert live_heads and all(" /live?" in head.split("\r\n")[0] for head in live_heads)
            assert all(f"&t={start}.000&" in head.split("\r\n")[0] for head in live_heads)
        print("Origin sent for /live:", set(relay.header_values("Origin")))
    finally:
        app.driver.set_script_timeout(DEFAULT_TIMEOUT)
        if relay:
            relay.close()
