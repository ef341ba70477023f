"""The metadata studio in the real program, mounted through its global in the toolbox: photos made by
ImageMagick and exiftool are inspected (file texts shown literally), erased and edited, and the
outputs saved through scripted save dialogs are read back by exiftool."""
import base64
import json
import shutil
import subprocess
import tempfile
from pathlib import Path

import pytest

import conftest

READY = "document.documentElement.dataset.voneReady === 'true'"
TOAST = "return document.getElementById('voneToast').textContent"
ODD_MODEL = "<img src=x>"


def run(*args):
    return subprocess.run([str(a) for a in args], check=True, timeout=60, capture_output=True, text=True).stdout


def tags(path):
    return json.loads(run("exiftool", "-j", "-a", "-G1", "-n", path))[0]


@pytest.fixture(scope="module")
def app(display):
    root = Path(tempfile.mkdtemp(prefix="vone-e2e-exif-"))
    home = conftest.TestHome(root)
    home.write_document("settings", {"langChosen": True})
    folder = root / "photos"
    folder.mkdir()
    run("convert", "-size", "80x60", "gradient:#c03020-#2030c0", folder / "gps.jpg")
    run("exiftool", "-q", "-overwrite_original", f"-Model={ODD_MODEL}", "-Make=Testeur", "-Orientation#=6", "-GPSLatitude=48.85",
        "-GPSLatitudeRef=N", "-GPSLongitude=2.35", "-GPSLongitudeRef=E", folder / "gps.jpg")
    run("convert", "-size", "40x30", "xc:#30a050", folder / "plain.png")
    run("exiftool", "-q", "-overwrite_original", "-PNG:Author=Alice", folder / "plain.png")
    program = conftest.App(home, display)
    program.folder = folder
    program.saves = []
    try:
        program.wait_for(READY)
        program.js("""document.querySelector(".vone-nav-btn[data-app='toolbox']").click();
            const host = document.createElement('div');
            host.id = 'exsTestHost';
            document.getElementById('view-toolbox').append(host);
            window.__exsHandle = window.renderExifStudio(host, window.__VONE_SHELL__.helpersFor(host));""")
        program.wait_for("document.getElementById('exsDrop') !== null")
        yield program
    finally:
        program.close()
        shutil.rmtree(root, ignore_errors=True)


def give(app, *names):
    files = [[base64.b64encode((app.folder / n).read_bytes()).decode(), n] for n in names]
    app.js("""return window.__exsHandle.addFiles(arguments[0].map(([data, name]) =>
        new File([Uint8Array.from(atob(data), (c) => c.charCodeAt(0))], name)));""", files)
    app.wait_for(f"document.querySelectorAll('.exs-row').length >= {len(names)}")


def save_to(app, path):
    app.saves.append(str(path))
    app.set_dialog_answers({"save": app.saves})


def toast_after(app, action, expected, timeout=30):
    app.js("document.getElementById('voneToast').textContent = ''")
    action()
    app.wait_until(lambda: expected in (app.js(TOAST) or ""), timeout=timeout, message=f"the toast {expected!r} (last {app.js(TOAST)!r})")


def test_inspection_shows_file_texts_literally(app):
    assert app.js("return Object.isFrozen(window.__EXIF_ENGINE__) && typeof window.__EXIF_ENGINE__.buildTiffExif") == "function"
    give(app, "gps.jpg", "plain.png")
    assert app.js("return document.getElementById('exsSummary').textContent").startswith("2 fichier(s) • ")
    assert app.js("return document.querySelector('.exs-badge').textContent") == "📸 PHOTO (JPEG)"
    model = app.js("return document.querySelector('.exs-meta[data-field=model] strong').textContent")
    assert model == ODD_MODEL
    assert app.js("return document.querySelectorAll('#exsInspector img:not(.exs-preview)').length") == 0
    rows = app.js("return [...document.querySelectorAll('.exs-row small')].map((s) => s.textContent)")
    assert rows[0].endswith("📍 GPS + 4") and rows[1].endswith("🏷️ 1 métadonnées")


def test_erase_writes_a_blank_copy(app):
    out = app.folder / "gps-clean.jpg"
    save_to(app, out)
    toast_after(app, lambda: app.js("document.querySelector('.exs-row[data-id] .exs-down').click()"), "Nouveau fichier 100 % vierge créé")
    app.wait_until(out.exists, message="the erased copy")
    t = tags(out)
    assert not [k for k in t if "GPS" in k or k.endswith(":Model") or k.endswith(":Make")]
    assert run("identify", "-format", "%m", out) == "JPEG"


def test_edit_keeps_the_orientation_and_writes_the_form(app):
    app.js("document.querySelector('.exs-mode[data-mode=edit]').click()")
    toast_after(app, lambda: app.js("document.getElementById('exsClearGps').click()"), "Coordonnées GPS effacées du formulaire.")
    app.js("""const f = document.querySelector('#exsForm input[data-field=artist]');
        f.value = '  Zoé  '; f.dispatchEvent(new Event('input'));""")
    out = app.folder / "gps-edited.jpg"
    save_to(app, out)
    toast_after(app, lambda: app.js("document.getElementById('exsSave').click()"), "Métadonnées modifiées et enregistrées !")
    app.wait_until(out.exists, message="the edited copy")
    t = tags(out)
    assert (t.get("IFD0:Artist"), t.get("IFD0:Model"), t.get("IFD0:Orientation")) == ("Zoé", ODD_MODEL, 6)
    assert not [k for k in t if "GPS" in k]
    # The picture data is the source's, byte for byte after the metadata.
    source = (app.folder / "gps.jpg").read_bytes()
    edited = out.read_bytes()
    sos = source.index(b"\xff\xda")
    assert edited.endswith(source[sos:])


def test_mp3_cover_shown_and_removed_in_the_edit(app):
    cover = app.folder / "cover.png"
    run("convert", "-size", "16x16", "xc:#aa3300", cover)
    run("ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=0.3", "-i", cover, "-map", "0:a", "-map", "1:v",
        "-id3v2_version", "3", "-metadata", "title=Chanson", "-y", app.folder / "tone.mp3")
    app.js("document.querySelector('.exs-mode[data-mode=edit]').click()")
    give(app, "tone.mp3")
    app.js("[...document.querySelectorAll('.exs-row')].find((r) => r.textContent.includes('tone.mp3')).click()")
    assert app.js("return document.querySelector('.exs-badge').textContent") == "🎵 MUSIQUE (MP3)"
    assert app.js("return [...document.querySelectorAll('.exs-meta span')].some((s) => s.textContent === '🖼 Pochette intégrée')")
    app.js("document.getElementById('exsCoverRemove').click()")
    out = app.folder / "tone-edited.mp3"
    save_to(app, out)
    toast_after(app, lambda: app.js("document.getElementById('exsSave').click()"), "Métadonnées modifiées et enregistrées !")
    app.wait_until(out.exists, message="the edited MP3")
    probe = json.loads(run("ffprobe", "-v", "error", "-show_format", "-show_streams", "-of", "json", out))
    assert probe["format"]["tags"]["title"] == "Chanson"
    assert [s["codec_type"] for s in probe["streams"]] == ["audio"]
