#!/usr/bin/python3
"""The video editor's export of a 60-second 1080p timeline, measured in the real program under Xvfb
(the end-to-end harness of tests/e2e). The source shows a white flash and plays a beep at the start
of every second. Printed, from one run:
  - the recording time over the timeline's length (the montage is recorded while it plays);
  - the hand-over of the recording from the page to the back end (the same bytes as a Blob);
  - the ffmpeg pass (the program's encoder job) against the same argument list run by ffmpeg
    directly on a copy of the same recording, and against melt rendering the source to the same
    codec settings;
  - the drift between picture and sound at the end of the export: the last flash against the last
    beep (ffprobe's frame luminance and silencedetect).
Run by hand after building:
    VELMARIX_SUITE_BIN=build/src/desktop/velmarix-suite VONE_FRONTEND_DIST=build/frontend/dist \\
        /usr/bin/python3 bench/video_export.py
"""
import json
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "tests" / "e2e"))
import conftest  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402

SECONDS = 60
VIEW = "#view-videoeditor"


def make_source(path):
    """Black 1080p with one white frame and a 50 ms beep at the start of every second."""
    subprocess.run(["ffmpeg", "-v", "error", "-y",
                    "-f", "lavfi", "-i", f"color=black:s=1920x1080:r=30:d={SECONDS}",
                    "-f", "lavfi", "-i", f"aevalsrc='if(lt(mod(t,1),0.05),0.8*sin(2*PI*1000*t),0)':s=48000:d={SECONDS}",
                    "-vf", "drawbox=x=0:y=0:w=iw:h=ih:color=white:t=fill:enable='lt(mod(t,1),0.034)'",
                    "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", str(path)],
                   check=True)


def export_arguments(source, target):
    """The encoder job's own argument list for an MP4 at 1920 × 1080, 30 fps, crf 21."""
    scale = "scale=1920:1080:force_original_aspect_ratio=decrease,pad=1920:1080:(ow-iw)/2:(oh-ih)/2"
    return ["ffmpeg", "-y", "-i", str(source), "-vf", scale, "-r", "30", "-c:v", "libx264", "-preset", "veryfast",
            "-crf", "21", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "192k", "-movflags", "+faststart", str(target)]


def timed(command):
    start = time.monotonic()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.monotonic() - start


def flash_times(path):
    reply = subprocess.run(["ffprobe", "-v", "error", "-f", "lavfi", "-i", f"movie={path},signalstats",
                            "-show_entries", "frame=pts_time:frame_tags=lavfi.signalstats.YAVG", "-of", "json"],
                           capture_output=True, text=True, check=True)
    frames = json.loads(reply.stdout)["frames"]
    times = []
    for frame in frames:
        bright = float(frame.get("tags", {}).get("lavfi.signalstats.YAVG", 0)) > 128
        if bright and (not times or float(frame["pts_time"]) - times[-1] > 0.5):
            times.append(float(frame["pts_time"]))
    return times


def beep_times(path):
    reply = subprocess.run(["ffmpeg", "-hide_banner", "-i", str(path), "-af", "silencedetect=n=-40dB:d=0.3", "-f", "null", "-"],
                           capture_output=True, text=True)
    return [float(value) for value in re.findall(r"silence_end: ([\d.]+)", reply.stderr)]


def keep_recording_copy(folder, copy, stop):
    """The job removes its input when it ends: a copy is taken as soon as the recording is written."""
    while not stop.is_set():
        for path in folder.glob("render_*"):
            time.sleep(0.5)
            shutil.copy(path, copy.with_suffix(path.suffix))
            return
        time.sleep(0.05)


def hand_over(app, recording, folder):
    """The recording's hand-over alone, as the export makes it: the same bytes as a Blob in the page
    (read through the file scheme first), given to video_save_temp_blob; returns the page's seconds."""
    copy = folder / f"handover{recording.suffix}"
    shutil.copy(recording, copy)
    app.driver.set_script_timeout(SECONDS * 10)
    outcome = app.call_bridge("""(async () => {
        const blob = await fetch(window.__VONE_IPC__.convertFileSrc(arguments[0])).then((r) => r.blob());
        const t0 = performance.now();
        const path = await window.__VONE_IPC__.invoke('video_save_temp_blob', { bytes: blob, ext: 'webm' });
        return { path, ms: performance.now() - t0 }; })()""", str(copy))
    if not outcome.get("ok"):
        raise SystemExit(f"the hand-over failed: {outcome}")
    written = Path(outcome["value"]["path"])
    if written.read_bytes() != recording.read_bytes():
        raise SystemExit("the handed-over recording differs from the page's bytes")
    written.unlink()
    copy.unlink()
    return outcome["value"]["ms"] / 1000


def main():
    root = Path(tempfile.mkdtemp(prefix="vone-bench-video-"))
    display = subprocess.Popen(["Xvfb", "-displayfd", "1", "-screen", "0", "1600x1000x24"], stdout=subprocess.PIPE)
    try:
        number = display.stdout.readline().decode().strip()
        home = conftest.TestHome(root)
        home.write_document("settings", {"langChosen": True})
        source = root / "source.mp4"
        make_source(source)
        project = root / "bench.velmarix-vid"
        project.write_text(json.dumps({"format": "velmarix-vid", "version": 1, "name": "bench", "width": 1920, "height": 1080,
                                       "fps": 30, "playheadSec": 0, "clips": [
                                           {"id": "vc_1", "track": "video1", "name": "source", "mediaType": "video",
                                            "sourcePath": str(source), "startSec": 0, "durationSec": SECONDS}]}))
        output = root / "export.mp4"
        app = conftest.App(home, ":" + number)
        app.driver.set_window_size(1440, 900)
        app.wait_for("document.documentElement.dataset.voneReady === 'true'", timeout=30)
        app.driver.find_element(By.CSS_SELECTOR, ".vone-nav-btn[data-app=videoeditor]").click()
        app.wait_for(f"document.querySelector('{VIEW} [data-ve=open]')", timeout=30)  # the view is built on first show
        app.set_dialog_answers({"open": [str(project)], "save": [str(output)]})
        app.js(f"document.querySelector('{VIEW} [data-ve=open]').click()")
        app.wait_for("document.getElementById('voneToast').textContent.includes('chargé')", timeout=30)
        copy = root / "recording"
        stop = threading.Event()
        watcher = threading.Thread(target=keep_recording_copy,
                                   args=(home.config / "Velmarix Suite" / "media-cache" / "tmp", copy, stop), daemon=True)
        watcher.start()
        banner = f"return document.querySelector('{VIEW} .ve-banner-text').textContent"
        start = time.monotonic()
        app.driver.find_element(By.CSS_SELECTOR, f"{VIEW} [data-ve=export]").click()
        app.wait_until(lambda: (app.js(banner) or "").startswith("⚙️"), timeout=SECONDS * 10, message="the encoding step")
        recorded = time.monotonic()
        app.wait_until(lambda: "Export réussi" in (app.js("return document.getElementById('voneToast').textContent") or ""),
                       timeout=SECONDS * 10, message="the export")
        encoded = time.monotonic()
        stop.set()
        recording = next(root.glob("recording.*"))
        handover = hand_over(app, recording, home.user_dirs["VIDEOS"])
        app.close()
        ffmpeg_direct = timed(export_arguments(recording, root / "direct.mp4"))
        # melt is the reference for the whole render; without it the other figures still stand.
        melt = timed(["melt", str(source), "-consumer", f"avformat:{root / 'melt.mp4'}", "vcodec=libx264", "preset=veryfast",
                      "crf=21", "acodec=aac", "ab=192k", "r=30", "width=1920", "height=1080", "real_time=-1"]) \
            if shutil.which("melt") else None
        ours = encoded - recorded
        flashes, beeps = flash_times(output), beep_times(output)
        print(f"timeline {SECONDS} s at 1920x1080, recording container {recording.suffix[1:]}")
        print(f"recording: {recorded - start:.1f} s, {((recorded - start) / SECONDS):.2f} × the timeline's length")
        print(f"hand-over of the recording ({recording.stat().st_size / 1e6:.1f} MB) as a Blob to video_save_temp_blob: "
              f"{handover:.2f} s")
        against_melt = f"melt from the source {melt:.1f} s (ratio {ours / melt:.2f})" if melt else "melt not installed"
        print(f"ffmpeg pass: ours {ours:.1f} s, ffmpeg directly {ffmpeg_direct:.1f} s (ratio {ours / ffmpeg_direct:.2f}), "
              f"{against_melt}")
        if flashes and beeps:
            print(f"last flash {flashes[-1]:.3f} s, last beep {beeps[-1]:.3f} s: drift {beeps[-1] - flashes[-1]:+.3f} s "
                  f"({len(flashes)} flashes, {len(beeps)} beeps seen)")
        else:
            print(f"drift not measurable: {len(flashes)} flashes, {len(beeps)} beeps seen")
    finally:
        display.terminate()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
