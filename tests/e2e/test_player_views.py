"""The media player and the music view in the real program, with media made here by ffmpeg: files
played through the local stream server, the live conversion of an HEVC file and its seeks, the
playlist, subtitles, the sound graph, snapshots, clips, crossfades, "music_meta" and detached windows."""
import json
import shutil
import subprocess
import tempfile
import time
from pathlib import Path

import pytest
from selenium.webdriver.common.by import By
from selenium.webdriver.support import expected_conditions
from selenium.webdriver.support.wait import WebDriverWait

import conftest

READY = "document.documentElement.dataset.voneReady === 'true'"
MEDIA_TIMEOUT = 90
SUBTITLES = "1\n00:00:00,000 --> 00:00:30,000\n<i>Bonjour</i> le monde\n\n"


def ffmpeg(*args):
    subprocess.run(["ffmpeg", "-v", "error", "-y", *map(str, args)], check=True, timeout=120)


@pytest.fixture(scope="module")
def media():
    folder = Path(tempfile.mkdtemp(prefix="vone-player-media-"))
    films = folder / "films"
    music = folder / "musique"
    films.mkdir()
    music.mkdir()
    picture = ["-f", "lavfi", "-i", "testsrc=s=160x120:r=15:d=12"]
    sound = ["-f", "lavfi", "-i", "sine=f=440:d=12"]
    ffmpeg(*picture, *sound, "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-g", "15", "-c:a", "aac", "-shortest",
           films / "a-clip.mp4")
    ffmpeg(*picture, *sound, "-c:v", "libvpx", "-deadline", "realtime", "-cpu-used", "8", "-b:v", "300k", "-c:a", "libvorbis", "-shortest", films / "b-clip.webm")
    ffmpeg(*picture, *sound, "-c:v", "libx265", "-preset", "ultrafast", "-x265-params", "log-level=error",
           "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", films / "c-hevc.mkv")
    (films / "a-clip.srt").write_text(SUBTITLES)
    ffmpeg("-f", "lavfi", "-i", "sine=f=440:d=12", "-ac", "2", music / "grave.wav")
    ffmpeg("-f", "lavfi", "-i", "sine=f=2000:d=12", "-ac", "2", "-c:a", "libvorbis", music / "aigu.ogg")
    yield {"films": films, "music": music, "root": folder}
    shutil.rmtree(folder, ignore_errors=True)


class Session:
    """The one program of this file and the native dialogs it is told to answer."""

    def __init__(self, app, home):
        self.app = app
        self.home = home
        self.answers = {"open": [], "save": []}

    def answer(self, kind, value):
        # Answers are counted from the program's start: each new one goes after the earlier ones.
        self.answers[kind].append(value)
        self.app.set_dialog_answers(self.answers)

    def click(self, element_id):
        self.app.driver.find_element(By.ID, element_id).click()

    def text(self, element_id):
        return self.app.js("return document.getElementById(arguments[0]).textContent", element_id)

    def toast_seen(self, text, timeout=MEDIA_TIMEOUT):
        self.app.wait_for(f"window.__toasts && window.__toasts.includes({json.dumps(text)})", timeout)

    def switch(self, app_id):
        self.app.js(f"document.querySelector('.vone-nav-btn[data-app={app_id}]').click()")


@pytest.fixture(scope="module")
def session(display):
    root = Path(tempfile.mkdtemp(prefix="vone-e2e-player-"))
    home = conftest.TestHome(root)
    home.write_document("settings", {"langChosen": True})
    program = conftest.App(home, display)
    try:
        program.wait_for(READY, MEDIA_TIMEOUT)
        # Every toast text is kept, so that a short-lived one is not missed between two polls.
        program.js("""window.__toasts = [];
            new MutationObserver(() => window.__toasts.push(document.getElementById('voneToast').textContent))
              .observe(document.getElementById('voneToast'), { childList: true, characterData: true, subtree: true });""")
        yield Session(program, home)
    finally:
        program.close()
        shutil.rmtree(root, ignore_errors=True)


VIDEO = "document.getElementById('mpVideo')"


def wait_playing(app, beyond, timeout=MEDIA_TIMEOUT):
    """Waits until the player's element has played past `beyond` seconds without a media error."""
    app.wait_for(f"{VIDEO}.error || {VIDEO}.currentTime > {beyond}", timeout)
    assert app.js(f"return {VIDEO}.error && {VIDEO}.error.code") is None


def test_direct_files_play_with_their_playlist_and_subtitles(session, media):
    app = session.app
    session.switch("media")
    app.wait_for("document.getElementById('mpOpenBtn')", MEDIA_TIMEOUT)
    session.answer("open", [str(media["films"] / "a-clip.mp4")])
    session.click("mpOpenBtn")
    app.wait_for(f"{VIDEO}.src.includes('/stream?')", MEDIA_TIMEOUT)
    assert app.js(f"return {VIDEO}.crossOrigin") == "anonymous"
    wait_playing(app, 1.0)
    session.toast_seen("Sous-titres détectés automatiquement : a-clip.srt")
    app.wait_for("!document.getElementById('mpSubOverlay').hidden", MEDIA_TIMEOUT)
    assert session.text("mpSubOverlay") == "Bonjour le monde"
    assert session.text("mpTitleLabel") == "a-clip.mp4"
    items = app.js("return [...document.querySelectorAll('#mpPlaylistItems button')].map(b => b.textContent)")
    assert items == ["▶ a-clip.mp4", "2. b-clip.webm", "3. c-hevc.mkv"]

    session.click("mpNextBtn")
    app.wait_for("document.getElementById('mpTitleLabel').textContent === 'b-clip.webm'", MEDIA_TIMEOUT)
    app.wait_for(f"{VIDEO}.currentTime < 1 && {VIDEO}.src.includes('b-clip.webm')", MEDIA_TIMEOUT)
    wait_playing(app, 1.0)
    assert app.js("return document.querySelector('#mpPlaylistItems .active').textContent") == "▶ b-clip.webm"


def test_the_equaliser_preset_and_the_boost_set_the_nodes(session):
    app = session.app
    app.js("const s = document.getElementById('maPreset'); s.value = 'rock'; s.dispatchEvent(new Event('change'));"
           "const v = document.getElementById('mpVol'); v.value = '150'; v.dispatchEvent(new Event('input'));")
    graph = app.js("""const g = window.__VONE_SHELL__.handle('media').audioGraph();
        return { gains: g.filters.map(f => f.gain.value), frequencies: g.filters.map(f => f.frequency.value),
                 q: g.filters[0].Q.value, boost: g.gain.gain.value, element: document.getElementById('mpVideo').volume };""")
    assert graph["gains"] == [5, 2, -1, 3, 5, 4]
    assert graph["frequencies"] == [60, 250, 1000, 4000, 8000, 16000]
    assert abs(graph["q"] - 1.1) < 1e-6
    assert abs(graph["boost"] - 1.5) < 1e-6
    assert graph["element"] == 1
    assert session.text("mpVolLbl") == "150%" and session.text("maBoostV") == "150"
    assert session.text("eqVal0") == "+5 dB" and session.text("eqVal2") == "-1 dB"
    assert session.text("mpMuteBtn") == "📢"


def saved_file(session, name):
    path = session.home.root / name
    session.app.wait_until(lambda: path.exists() and path.stat().st_size > 0, MEDIA_TIMEOUT, f"{name} written")
    return path


def test_snapshot_and_clip_are_saved_with_matching_types(session, media):
    app = session.app
    wait_playing(app, 0.5)
    session.answer("save", str(session.home.root / "capture.png"))
    session.click("mpSnapBtn")
    snapshot = saved_file(session, "capture.png")
    assert snapshot.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
    asked = [entry for entry in app.dialog_log() if entry.get("kind") == "save"][-1]
    assert "capture-00-0" in json.dumps(asked, ensure_ascii=False)

    clip_type = app.js("return ['video/webm', 'video/mp4'].find(t => MediaRecorder.isTypeSupported(t)) || null")
    assert clip_type, "the engine records neither WebM nor MP4"
    extension = {"video/webm": "webm", "video/mp4": "mp4"}[clip_type]
    target = session.home.root / f"extrait.{extension}"
    session.answer("save", str(target))
    session.click("mpRecBtn")
    assert session.text("mpRecBtn") == "⏹ Arrêter & sauvegarder"
    session.toast_seen("Enregistrement de l’extrait retouché démarré… Cliquez à nouveau pour sauvegarder.")
    time.sleep(2.5)  # the clip's length: there is no event to wait for while the recorder records
    session.click("mpRecBtn")
    assert session.text("mpRecBtn") == "⏺ Enregistrer extrait"
    nothing = "Aucune image enregistrée : l’enregistrement d’extraits est indisponible sur ce système."
    app.wait_until(lambda: target.exists() or app.js("return window.__toasts.includes(arguments[0])", nothing),
                   MEDIA_TIMEOUT, "the clip or the message that none was recorded")
    if not target.exists():
        # WebKitGTK 2.50 on GStreamer 1.22 accepts the type but its recorder produces no bytes: nothing
        # is saved and the user is told so.
        print(f"{clip_type}: the engine recorded nothing")
        assert not any(entry.get("kind") == "save" and f"-extrait.{extension}" in json.dumps(entry, ensure_ascii=False)
                       for entry in app.dialog_log())
        return
    saved_file(session, target.name)
    asked = [entry for entry in app.dialog_log() if entry.get("kind") == "save"][-1]
    assert f"b-clip-extrait.{extension}" in json.dumps(asked, ensure_ascii=False)
    probe = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "format=format_name:stream=codec_type",
                            "-of", "json", str(target)], capture_output=True, text=True, timeout=60, check=True)
    info = json.loads(probe.stdout)
    expected = "matroska,webm" if extension == "webm" else "mov,mp4,m4a,3gp,3g2,mj2"
    assert info["format"]["format_name"] == expected
    assert "video" in [stream["codec_type"] for stream in info["streams"]]


def test_picture_in_picture_fails_softly(session):
    session.click("mpPipBtn")
    session.toast_seen("Mini-lecteur indisponible pour ce média.")


def test_hevc_plays_live_in_full_mode_and_a_seek_restarts_the_stream(session, media):
    app = session.app
    app.js("[...document.querySelectorAll('#mpPlaylistItems button')].find(b => b.textContent.includes('c-hevc')).click()")
    app.wait_for(f"{VIDEO}.src.includes('/live?') && {VIDEO}.src.includes('mode=full')", MEDIA_TIMEOUT)
    first = app.js(f"return {VIDEO}.src")
    assert "&t=0.000&" in first and "&cb=" in first
    wait_playing(app, 1.0)
    assert app.js(f"return {VIDEO}.videoWidth") == 160
    assert session.text("mpDurTime") == "00:12"

    app.js("const s = document.getElementById('mpSeek'); s.value = '500'; s.dispatchEvent(new Event('change'));")
    app.wait_for(f"{VIDEO}.src !== {json.dumps(first)} && {VIDEO}.src.includes('/live?')", MEDIA_TIMEOUT)
    # Half of the probed duration (about 12 s), with three decimals.
    start = float(app.js(f"return new URL({VIDEO}.src).searchParams.get('t')"))
    assert 5.9 < start < 6.2, start
    assert app.js(f"return new URL({VIDEO}.src).searchParams.get('mode')") == "full"
    wait_playing(app, 0.5)
    # The label follows the element's time updates, which reach it a moment after the new stream plays.
    app.wait_for("document.getElementById('mpCurTime').textContent >= '00:06'", MEDIA_TIMEOUT)
    label = session.text("mpCurTime")
    assert "00:06" <= label <= "00:12", label
    assert "c-hevc" in session.text("mpTitleLabel")


def test_detach_opens_a_window_at_the_current_position(session, media):
    app = session.app
    driver = app.driver
    before = set(driver.window_handles)
    position = app.js("""window.dispatchEvent(new CustomEvent('vone-miniplayer-cmd', { detail: { source: 'media', cmd: 'detach' } }));
        return 6 + document.getElementById('mpVideo').currentTime;""")
    app.wait_until(lambda: len(set(driver.window_handles) - before) == 1, MEDIA_TIMEOUT, "the detached window")
    assert app.js(f"return {VIDEO}.paused") is True
    assert session.text("mpPlayBtn") == "▶ Lire"
    handle = (set(driver.window_handles) - before).pop()
    driver.switch_to.window(handle)
    try:
        app.wait_for(READY, MEDIA_TIMEOUT)
        launch = app.js("return window.__VONE_LAUNCH__")
        assert launch["app"] == "media"
        assert launch["media"] == str(media["films"] / "c-hevc.mkv")
        assert abs(float(launch["t"]) - position) < 1.0
        app.wait_for(f"{VIDEO} && {VIDEO}.src.includes('/live?')", MEDIA_TIMEOUT)
        start = float(app.js(f"return new URL({VIDEO}.src).searchParams.get('t')"))
        assert abs(start - float(launch["t"])) < 0.01
    finally:
        driver.close()
        driver.switch_to.window(app.main_handle)


DECKS = "window.__VONE_SHELL__.handle('music').audioGraph()"

DOMINANT = f"""const g = {DECKS};
const bins = new Float32Array(g.analyser.frequencyBinCount);
g.analyser.getFloatFrequencyData(bins);
let best = 0;
for (let i = 1; i < bins.length; i += 1) if (bins[i] > bins[best]) best = i;
return {{ hz: best * g.context.sampleRate / g.analyser.fftSize, a: g.deckGains[0].gain.value, b: g.deckGains[1].gain.value }};"""


def dominant_near(app, hz, timeout=MEDIA_TIMEOUT):
    """Waits until the analyser's loudest bin is within one bin of hz; returns the reading."""
    deadline = time.monotonic() + timeout
    reading = None
    while time.monotonic() < deadline:
        reading = app.js(DOMINANT)
        bin_width = app.js(f"const g = {DECKS}; return g.context.sampleRate / g.analyser.fftSize")
        if abs(reading["hz"] - hz) <= bin_width:
            return reading
        time.sleep(0.2)
    raise AssertionError(f"no dominant frequency near {hz} Hz (last: {reading})")


def test_two_tracks_crossfade_on_the_decks(session, media):
    app = session.app
    session.switch("music")
    app.wait_for("document.getElementById('muOpenBtn')", MEDIA_TIMEOUT)
    session.answer("open", [str(media["music"] / "grave.wav"), str(media["music"] / "aigu.ogg")])
    session.click("muOpenBtn")
    app.wait_for("document.getElementById('muTitle').textContent === 'grave'", MEDIA_TIMEOUT)
    assert app.js("return [...document.querySelectorAll('#muDeckA, #muDeckB')].map(d => d.crossOrigin)") == ["anonymous"] * 2
    app.wait_for("document.getElementById('muDeckA').currentTime > 0.5", MEDIA_TIMEOUT)
    low = dominant_near(app, 440)
    assert low["a"] == 1 and low["b"] == 0
    assert session.text("muLibCount") == "2 pistes"

    # Repeat "off": the last track ends the list, so the tests after this one keep it as the current track.
    session.click("muRepBtn")
    session.click("muRepBtn")
    assert session.text("muRepBtn") == "➡️ Off"
    app.js("const r = document.getElementById('muXfRange'); r.value = '2'; r.dispatchEvent(new Event('input'));")
    assert session.text("muXfLbl") == "2 s"
    session.click("muNextBtn")
    app.wait_for("document.getElementById('muTitle').textContent === 'aigu'", MEDIA_TIMEOUT)
    app.wait_for(f"{DECKS}.deckGains[0].gain.value < 0.01 && {DECKS}.deckGains[1].gain.value > 0.99", MEDIA_TIMEOUT)
    high = dominant_near(app, 2000)
    assert high["b"] > 0.99
    app.wait_for("document.getElementById('muDeckA').paused && document.getElementById('muDeckA').currentTime === 0", MEDIA_TIMEOUT)
    assert not app.js("return document.getElementById('muDeckB').paused")


def test_music_play_controls_are_in_view_in_a_small_window(session):
    app = session.app
    session.switch("music")
    size = app.driver.get_window_size()
    app.driver.set_window_size(1024, 680)
    try:
        app.wait_for("window.innerWidth === 1024 && window.innerHeight === 680")
        app.js("document.getElementById('view-music').scrollTop = 0")
        below = app.js("""
            return ['muPrevBtn', 'muPlayBtn', 'muNextBtn', 'muSeek']
              .filter((id) => document.getElementById(id).getBoundingClientRect().bottom > innerHeight);
        """)
        assert below == []
    finally:
        app.driver.set_window_size(size["width"], size["height"])


def next_prompt(driver):
    return WebDriverWait(driver, MEDIA_TIMEOUT).until(expected_conditions.alert_is_present())


def test_infos_prompts_write_music_meta(session, media):
    app = session.app
    driver = app.driver
    path = str(media["music"] / "aigu.ogg")
    session.click("muEditMetaBtn")
    prompt = next_prompt(driver)
    assert prompt.text == "Titre de la piste :"
    prompt.send_keys("  Sifflet  ")
    prompt.accept()
    prompt = next_prompt(driver)
    assert prompt.text == "Artiste :"
    prompt.send_keys("Oscillateur")
    prompt.accept()
    prompt = next_prompt(driver)
    assert prompt.text == "Album :"
    prompt.dismiss()
    stored = session.home.config / "Velmarix Suite" / "music_meta.json"
    app.wait_until(lambda: stored.exists() and "Sifflet" in stored.read_text(), MEDIA_TIMEOUT, "music_meta written")
    assert json.loads(stored.read_text()) == {path: {"title": "Sifflet", "artist": "Oscillateur", "album": ""}}
    app.wait_for("document.getElementById('muTitle').textContent === 'Sifflet'", MEDIA_TIMEOUT)
    assert session.text("muArtist") == "Oscillateur"


def test_music_detach_opens_the_track_in_a_window(session, media):
    app = session.app
    driver = app.driver
    before = set(driver.window_handles)
    app.js("window.dispatchEvent(new CustomEvent('vone-miniplayer-cmd', { detail: { source: 'music', cmd: 'detach' } }))")
    app.wait_until(lambda: len(set(driver.window_handles) - before) == 1, MEDIA_TIMEOUT, "the detached window")
    assert session.text("muPlayBtn") == "▶ Lire"
    handle = (set(driver.window_handles) - before).pop()
    driver.switch_to.window(handle)
    try:
        app.wait_for(READY, MEDIA_TIMEOUT)
        launch = app.js("return window.__VONE_LAUNCH__")
        assert launch["app"] == "music"
        assert launch["media"] == str(media["music"] / "aigu.ogg")
        app.wait_for("document.getElementById('muTitle') && document.getElementById('muTitle').textContent === 'Sifflet'",
                     MEDIA_TIMEOUT)
    finally:
        driver.close()
        driver.switch_to.window(app.main_handle)
