"""The video editor in the real program with real ffmpeg: media through the stream server, peaks,
speech segments, subtitles, project files, the autosave across a restart, and exports whose files
ffprobe reads with their sound. Fixtures are made here: a test pattern with a tone, and speech with
pauses spoken by espeak-ng and joined by sox."""
import json
import re
import shutil
import subprocess
import tempfile
import time
from pathlib import Path

import pytest
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

import conftest

READY = "document.documentElement.dataset.voneReady === 'true'"
VIEW = "#view-videoeditor"
TOAST = "return document.getElementById('voneToast').textContent"


def run(*command):
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)


def make_fixtures(folder):
    clip = folder / "mire.mp4"
    run("ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=s=320x240:r=25:d=2", "-f", "lavfi",
        "-i", "sine=frequency=440:duration=2", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", str(clip))
    parts = []
    for index, words in enumerate(["bonjour tout le monde", "voici la deuxième phrase", "et enfin la dernière"]):
        spoken = folder / f"phrase{index}.wav"
        run("espeak-ng", "-v", "fr", "-s", "150", "-w", str(spoken), words)
        parts.append(str(spoken))
    speech = folder / "parole.wav"
    silence = folder / "silence.wav"
    run("sox", "-n", "-r", "22050", "-c", "1", str(silence), "trim", "0", "1.2")
    run("sox", parts[0], str(silence), parts[1], str(silence), parts[2], str(speech))
    return {"clip": clip, "speech": speech}


def start_program(display, home, environment=None):
    if environment is not None:
        home.environment = environment
    program = conftest.App(home, display)
    program.answers = {"open": [], "save": []}
    program.wait_for(READY, timeout=30)
    program.driver.find_element(By.CSS_SELECTOR, ".vone-nav-btn[data-app=videoeditor]").click()
    program.wait_for(f"document.querySelector('{VIEW} .ve-editor')")
    return program


@pytest.fixture(scope="module")
def session(display):
    root = Path(tempfile.mkdtemp(prefix="vone-e2e-video-"))
    files = root / "fichiers"
    files.mkdir()
    home = conftest.TestHome(root)
    home.write_document("settings", {"langChosen": True})

    class Session:
        pass

    state = Session()
    state.files = files
    state.fixtures = make_fixtures(files)
    state.home = home
    state.display = display
    state.app = start_program(display, home)
    try:
        yield state
    finally:
        state.app.close()
        shutil.rmtree(root, ignore_errors=True)


def answer_next(app, kind, value):
    """Scripts the next dialog of a kind; the program counts the answers it used, so lists only grow."""
    app.answers.setdefault(kind, []).append(value)
    app.set_dialog_answers(app.answers)


def click(app, action):
    """A real click (a user gesture, which the page's audio needs)."""
    app.driver.find_element(By.CSS_SELECTOR, f"{VIEW} [data-ve={action}]").click()


def wait_toast(app, fragment, timeout=30):
    # Polled by the harness's wait, which retries a reading the driver fails to return, as it may
    # while an export hands its file to the dialogs.
    toast = "(document.getElementById('voneToast')?.textContent ?? '')"
    return app.wait_for(f"{toast}.includes({json.dumps(fragment)}) && {toast}", timeout=timeout)


def blocks(app, track=None):
    """The names of the clip blocks, of one lane or of all, in timeline order."""
    scope = f"{VIEW} .ve-lane-area[data-track={track}]" if track else VIEW
    return app.js(f"return [...document.querySelectorAll('{scope} .ve-block')].map((b) => b.textContent)")


def select_block(app, text):
    app.js(f"const b = [...document.querySelectorAll('{VIEW} .ve-block')].find((x) => x.textContent === arguments[0]);"
           "const r = b.getBoundingClientRect();"
           "b.dispatchEvent(new PointerEvent('pointerdown', {bubbles: true, button: 0, clientX: r.left + r.width / 2}));"
           "window.dispatchEvent(new PointerEvent('pointerup'));", text)


def save_project(app, target):
    answer_next(app, "save", str(target))
    click(app, "save")
    app.wait_until(lambda: target.exists() and target.stat().st_size > 0, message="the project file")
    return json.loads(target.read_text(encoding="utf-8"))


def open_project(app, path):
    answer_next(app, "open", str(path))
    click(app, "open")


def write_project(path, clips, name="Essai export"):
    path.write_text(json.dumps({"format": "velmarix-vid", "version": 1, "name": name, "width": 1280, "height": 720,
                                "fps": 30, "playheadSec": 0, "clips": clips}), encoding="utf-8")


def probe(path):
    reply = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "stream=codec_type,codec_name,width,height:format=duration",
                            "-of", "json", str(path)], capture_output=True, text=True, timeout=60)
    return json.loads(reply.stdout or "{}")


def mean_volume(path):
    reply = subprocess.run(["ffmpeg", "-hide_banner", "-i", str(path), "-af", "volumedetect", "-f", "null", "-"],
                           capture_output=True, text=True, timeout=60)
    match = re.search(r"mean_volume: (-?[\d.]+) dB", reply.stderr)
    return float(match.group(1)) if match else None


def test_media_come_through_the_stream_server_with_their_peaks(session):
    app = session.app
    assert app.js(f"return document.querySelector('{VIEW} .ve-empty').hidden") is False
    assert app.js("return Object.isFrozen(window.__VIDEO_CORE__)")
    answer_next(app, "open", [str(session.fixtures["clip"])])
    click(app, "addVideo")
    wait_toast(app, "Ajouté : mire.mp4")
    assert blocks(app) == ["🎬 mire.mp4"]
    app.wait_for(f"document.querySelectorAll('{VIEW} .ve-wave span').length === 80", timeout=30)
    # The length comes from the metadata, and the picture reaches the canvas without tainting it:
    # the stream server answered our origin's CORS request.
    app.wait_for(f"(() => {{ const c = document.querySelector('{VIEW} .ve-canvas');"
                 "const d = c.getContext('2d').getImageData(c.width / 2, c.height / 2, 1, 1).data;"
                 "return d[0] + d[1] + d[2] > 0; })()", timeout=20)
    project = save_project(app, session.files / "premier.velmarix-vid")
    assert [(c["name"], c["track"], c["mediaType"], c["durationSec"]) for c in project["clips"]] == [
        ("🎬 mire.mp4", "video1", "video", 2.0)]
    assert list(project) == ["format", "version", "id", "name", "width", "height", "fps", "savedAt", "playheadSec", "clips"]


def test_srt_import_and_export_bytes(session):
    app = session.app
    srt = session.files / "entree.srt"
    srt.write_bytes("1\r\n00:00:00.5 --> 00:00:01,250\r\nPremière ligne\r\n\r\n"
                    "2\r\n00:00:01,500 -->  00:00:02,000\r\n<b>deux</b> & plus\r\n\r\n"
                    "3\r\n00:00:03,000 --> 00:00:02,000\r\nà l’envers\r\n".encode("utf-8"))
    answer_next(app, "open", str(srt))
    click(app, "importSrt")
    wait_toast(app, "2 sous-titres importés !")
    assert blocks(app, "text") == ["💬 Première ligne", "💬 <b>deux</b> & "]
    assert app.js(f"return document.querySelector('{VIEW} .ve-lane-area[data-track=text] b')") is None
    out = session.files / "sortie.srt"
    answer_next(app, "save", str(out))
    click(app, "exportSrt")
    app.wait_until(lambda: out.exists() and out.stat().st_size > 0, message="the exported subtitles")
    assert out.read_bytes() == ("1\n00:00:00,500 --> 00:00:01,250\nPremière ligne\n\n"
                                "2\n00:00:01,500 --> 00:00:02,000\n<b>deux</b> & plus\n").encode("utf-8")


def test_automatic_subtitles_and_silence_removal_follow_the_speech(session):
    app = session.app
    segments = app.invoke("video_detect_speech", {"inputPath": str(session.fixtures["speech"])})
    assert segments["ok"] and len(segments["value"]) >= 2, segments
    count = len(segments["value"])
    answer_next(app, "open", [str(session.fixtures["speech"])])
    click(app, "addAudio")
    wait_toast(app, "Ajouté : parole.wav")
    select_block(app, "🎵 parole.wav")
    before = len(blocks(app, "text"))
    click(app, "autoSubs")
    wait_toast(app, f"{count} sous-titres synchronisés créés !")
    subs = blocks(app, "text")[before:]
    assert subs == [f"💬 Sub #{i + 1}" for i in range(count)]
    select_block(app, "🎵 parole.wav")
    click(app, "silences")
    wait_toast(app, f"{count} séquences dynamiques conservées sans silences !")
    assert blocks(app, "audio") == [f"🎵 parole.wav #{i + 1}" for i in range(count)]
    project = save_project(app, session.files / "silences.velmarix-vid")
    cuts = [c for c in project["clips"] if c["track"] == "audio"]
    first = segments["value"][0]
    assert cuts[0]["inOffsetSec"] == pytest.approx(first["start_sec"])
    assert cuts[1]["startSec"] == pytest.approx(cuts[0]["startSec"] + cuts[0]["durationSec"], abs=0.011)
    ids = [c["id"] for c in project["clips"]]
    assert len(ids) == len(set(ids))
    # Undo brings the uncut clip back.
    ActionChains(app.driver).key_down(Keys.CONTROL).send_keys("z").key_up(Keys.CONTROL).perform()
    app.wait_until(lambda: blocks(app, "audio") == ["🎵 parole.wav"], message="the undone cut")


def test_a_project_saved_and_reopened_keeps_its_clips_and_new_ids_do_not_repeat(session):
    app = session.app
    saved = save_project(app, session.files / "montage.velmarix-vid")
    names = blocks(app)
    click(app, "stop")
    app.js(f"document.querySelector('{VIEW} [data-ve=delete]').click()")
    open_project(app, session.files / "montage.velmarix-vid")
    wait_toast(app, "Projet « Mon montage » chargé !")
    assert blocks(app) == names
    # A title added after the load takes an id above every loaded one.
    app.driver.find_element(By.CSS_SELECTOR, f"{VIEW} [data-ve=addTitle]").click()
    prompt = app.driver.switch_to.alert
    prompt.send_keys("Titre après")
    prompt.accept()
    app.wait_until(lambda: "𝐓 Titre après" in blocks(app), message="the title")
    again = save_project(app, session.files / "montage2.velmarix-vid")
    ids = [c["id"] for c in again["clips"]]
    assert len(ids) == len(set(ids)) == len(saved["clips"]) + 1


def export_to(app, target, timeout=90):
    app.js("document.getElementById('voneToast').textContent = ''")
    answer_next(app, "save", str(target))
    click(app, "export")
    return wait_toast(app, "Export", timeout=timeout)


def test_exports_carry_picture_and_sound(session):
    app = session.app
    project = session.files / "court.velmarix-vid"
    write_project(project, [{"id": "vc_1", "track": "video1", "name": "mire", "mediaType": "video",
                             "sourcePath": str(session.fixtures["clip"]), "startSec": 0, "durationSec": 2},
                            {"id": "vc_2", "track": "text", "name": "titre", "mediaType": "text", "text": "Bonjour",
                             "startSec": 0, "durationSec": 2, "subtitleStyle": "pill"}])
    open_project(app, project)
    wait_toast(app, "Projet « Essai export » chargé !")
    app.wait_for(f"document.querySelectorAll('{VIEW} .ve-wave span').length === 80", timeout=30)

    mp4 = session.files / "export.mp4"
    assert export_to(app, mp4) == f"Export réussi : {mp4}"
    info = probe(mp4)
    video = [s for s in info["streams"] if s["codec_type"] == "video"]
    audio = [s for s in info["streams"] if s["codec_type"] == "audio"]
    assert video and video[0]["codec_name"] == "h264" and (video[0]["width"], video[0]["height"]) == (1280, 720)
    assert audio, info
    assert float(info["format"]["duration"]) == pytest.approx(4, abs=0.5)  # the timeline lasts at least 4 s
    assert mean_volume(mp4) > -45

    mp3 = session.files / "export.mp3"
    assert export_to(app, mp3) == f"Export réussi : {mp3}"
    assert [s["codec_name"] for s in probe(mp3)["streams"]] == ["mp3"]
    assert mean_volume(mp3) > -45
    assert not list((session.home.config / "Velmarix Suite" / "media-cache" / "tmp").glob("render_*"))


def test_cancel_during_encoding_leaves_no_file(session):
    app = session.app
    target = session.files / "annule.webm"
    app.js("document.getElementById('voneToast').textContent = ''")
    answer_next(app, "save", str(target))
    click(app, "export")
    # The encoder's own progress shows once ffmpeg runs (VP9 at 1280 × 720 takes a while).
    app.wait_until(lambda: re.match(r"⚙️ Encodage (FFmpeg démarré|\d+ %)",
                                    app.js(f"return document.querySelector('{VIEW} .ve-banner-text').textContent") or ""),
                   timeout=60, message="the encoder's progress")
    click(app, "cancelExport")
    wait_toast(app, "Exportation annulée.", timeout=60)
    assert not target.exists()
    assert app.js(f"return document.querySelector('{VIEW} .ve-banner').hidden")


def test_webm_and_gif_exports(session):
    app = session.app
    project = session.files / "petit.velmarix-vid"
    write_project(project, [{"id": "vc_1", "track": "video1", "name": "mire", "mediaType": "video",
                             "sourcePath": str(session.fixtures["clip"]), "startSec": 0, "durationSec": 2}], name="Petit")
    data = json.loads(project.read_text())
    data.update(width=320, height=240)
    project.write_text(json.dumps(data))
    open_project(app, project)
    wait_toast(app, "Projet « Petit » chargé !")
    # A recorder that records WebM has its recording saved as it is, through the bridge's byte path.
    records_webm = app.js("return MediaRecorder.isTypeSupported('video/webm')")
    for name, codecs in (("export.webm", {"vp9", "vp8"}), ("export.gif", {"gif"})):
        target = session.files / name
        toast = export_to(app, target)
        if name.endswith(".webm") and records_webm:
            assert toast == "Export WebM terminé !", toast
        else:
            assert toast in (f"Export réussi : {target}", "Export WebM terminé !"), toast
        streams = probe(target)["streams"]
        assert streams[0]["codec_name"] in codecs and (streams[0]["width"], streams[0]["height"]) == (320, 240), name


def test_autosave_is_offered_after_a_restart_and_without_ffmpeg_the_recording_is_saved(session):
    app = session.app
    document = session.home.config / "Velmarix Suite" / "autosave_video_v1.json"
    names = blocks(app)
    select_block(app, names[0])  # pressing a clip takes a snapshot, which starts the autosave's timer

    def autosaved_names():
        if not document.exists():
            return None
        stored = json.loads(json.loads(document.read_text(encoding="utf-8")))
        return stored["format"] == "velmarix-vid" and [c["name"] for c in stored["clips"]] == names

    app.wait_until(autosaved_names, timeout=20, message="the autosave of the current clips")
    app.close()
    # The second start finds no ffmpeg: the search path holds only the harness's own tools.
    plain = session.home.environment

    def without_ffmpeg(display):
        env = plain(display)
        env["PATH"] = str(session.home.bin)
        return env

    session.app = app = start_program(session.display, session.home, without_ffmpeg)
    app.wait_for(f"!document.querySelector('{VIEW} [data-ve=recover]').hidden")
    click(app, "recover")
    wait_toast(app, "Dernier projet restauré !")
    assert blocks(app) == names
    target = session.files / "sans-ffmpeg.mp4"
    fallback = session.files / "Mon montage.avi"
    answer_next(app, "save", str(target))
    answer_next(app, "save", str(fallback))
    app.js("document.getElementById('voneToast').textContent = ''")
    click(app, "export")
    toast = wait_toast(app, "Exporté en", timeout=90)
    assert "Veuillez installer ffmpeg" in toast
    assert not target.exists()
    assert fallback.read_bytes()[:4] in (b"RIFF", b"\x1aE\xdf\xa3") or fallback.read_bytes()[4:8] == b"ftyp"
