"""The metadata studio in the real program, mounted by the toolbox's "exif" tab: photos made by
ImageMagick and exiftool and sounds made by ffmpeg are inspected (file texts shown literally),
erased and edited one at a time, one by one and in a ZIP, and the outputs saved through scripted
save dialogs are read back by exiftool, pngcheck and python3-mutagen."""
import base64
import hashlib
import json
import mimetypes
import shutil
import subprocess
import tempfile
import zipfile
from pathlib import Path

import mutagen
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
        program.js("document.querySelector(\".vone-nav-btn[data-app='toolbox']\").click()")
        program.wait_for("document.querySelector('.tb-tab[data-tab=exif]') !== null")
        program.js("document.querySelector('.tb-tab[data-tab=exif]').click()")
        program.wait_for("document.querySelector('#tbPane-exif #exsDrop') !== null")
        yield program
    finally:
        program.close()
        shutil.rmtree(root, ignore_errors=True)


def choose(app, selector, *paths):
    """Hands files to one of the studio's file inputs, as the file chooser would."""
    files = [[base64.b64encode(Path(p).read_bytes()).decode(), Path(p).name, mimetypes.guess_type(p)[0] or ""] for p in paths]
    app.js("""const input = document.querySelector(arguments[0]);
        const chosen = new DataTransfer();
        for (const [data, name, type] of arguments[1]) {
            chosen.items.add(new File([Uint8Array.from(atob(data), (c) => c.charCodeAt(0))], name, { type }));
        }
        input.files = chosen.files;
        input.dispatchEvent(new Event('change'));""", selector, files)


def give(app, *names):
    before = app.js("return document.querySelectorAll('.exs-row').length")
    choose(app, "#exsDrop input[type=file]", *[app.folder / n for n in names])
    app.wait_for(f"document.querySelectorAll('.exs-row').length >= {before + len(names)}")


def save_to(app, path):
    app.saves.append(str(path))
    app.set_dialog_answers({"save": app.saves})


def toast_after(app, action, expected, timeout=30):
    app.js("document.getElementById('voneToast').textContent = ''")
    action()
    app.wait_until(lambda: expected in (app.js(TOAST) or ""), timeout=timeout, message=f"the toast {expected!r} (last {app.js(TOAST)!r})")


def test_the_exif_tab_mounts_the_studio_once(app):
    assert app.js("return document.querySelector('.tb-tab[data-tab=exif]').textContent") == "🧹 Infos photo / vidéo"
    app.js("document.querySelector('.tb-tab[data-tab=hash]').click()")
    assert app.js("return document.getElementById('tbPane-exif').hidden")
    app.js("document.querySelector('.tb-tab[data-tab=exif]').click()")
    assert app.js("""const pane = document.getElementById('tbPane-exif');
        return !pane.hidden && document.querySelectorAll('#exsRoot').length === 1 && pane.contains(document.getElementById('exsRoot'))""")
    assert app.js("return document.querySelector('.exs-mode.is-active').dataset.mode") == "clean"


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


def test_language_switch_redraws_the_studio_in_french_with_file_texts_literal(app):
    app.js("document.querySelector('.exs-row[data-id]').click()")
    before = app.js("return document.getElementById('exsInspector').innerHTML")
    try:
        for code, direction in [("ar", "rtl"), ("en", "ltr")]:
            app.js("document.querySelector('.exs-badge').dataset.drawn = 'before'; window.voneI18n.setLang(arguments[0])", code)
            # The switch reached the shell and the studio drew its list and inspector again.
            assert app.js("return document.querySelector(\".vone-nav-btn[data-app='toolbox'] .vone-nav-label\").textContent") != "Boîte à outils"
            assert app.js("return document.documentElement.dir") == direction
            assert app.js("return document.querySelector('.exs-badge').dataset.drawn") is None
            # The studio's texts stay French; the file's texts stay text.
            assert app.js("return document.getElementById('exsInspector').innerHTML") == before
            assert app.js("return document.querySelector('.exs-meta[data-field=model] strong').textContent") == ODD_MODEL
            assert app.js("return document.querySelectorAll('#exsInspector img:not(.exs-preview), #exsList img').length") == 0
            assert app.js("return document.querySelector('.exs-row small').textContent").endswith("📍 GPS + 4")
    finally:
        app.js("window.voneI18n.setLang('fr')")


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


def sound_of(path):
    """The MP3's audio frames: the file without its leading ID3v2 tag and a trailing ID3v1 tag."""
    data = Path(path).read_bytes()
    start = 10 + ((data[6] << 21) | (data[7] << 14) | (data[8] << 7) | data[9]) if data[:3] == b"ID3" else 0
    end = len(data) - 128 if data[-128:-125] == b"TAG" else len(data)
    return data[start:end]


def test_mp3_cover_replaced_in_the_edit(app):
    cover = app.folder / "new-cover.png"
    run("convert", "-size", "12x12", "xc:#0a6f30", cover)
    toast_after(app, lambda: choose(app, "#exsCoverInput", cover), "Nouvelle pochette chargée !")
    out = app.folder / "tone-cover.mp3"
    save_to(app, out)
    toast_after(app, lambda: app.js("document.getElementById('exsSave').click()"), "Métadonnées modifiées et enregistrées !")
    app.wait_until(out.exists, message="the MP3 with its new cover")
    tag = mutagen.File(out).tags
    assert tag.version[:2] == (2, 3) and str(tag["TIT2"]) == "Chanson"
    pictures = tag.getall("APIC")
    assert [(p.mime, int(p.type), p.data) for p in pictures] == [("image/png", 3, cover.read_bytes())]
    assert sound_of(out) == sound_of(app.folder / "tone.mp3")


def recording_blobs(app):
    """From now on, every Blob the page makes is noted with when it was asked for, its size and type. The
    time is read as the constructor starts: copying the bytes may take a while on a loaded machine."""
    app.js("""window.__exsBlobs = [];
        window.__exsPlainBlob ??= window.Blob;
        window.Blob = class extends window.__exsPlainBlob {
            constructor(parts, options) {
                const at = performance.now();
                super(parts, options);
                window.__exsBlobs.push([at, this.size, this.type]);
            }
        };""")


def test_one_by_one_erase_saves_every_file_apart(app):
    app.js("document.querySelector('.exs-mode[data-mode=clean]').click()")
    outs = [app.folder / "batch" / n for n in ("gps-clean.jpg", "plain-clean.png", "tone-clean.mp3")]
    outs[0].parent.mkdir()
    for out in outs:
        save_to(app, out)
    logged = len(app.dialog_log())
    recording_blobs(app)
    try:
        toast_after(app, lambda: app.js("document.getElementById('exsCleanAll').click()"), "Tous les nouveaux fichiers nettoyés ont été téléchargés !")
        blobs = app.js("return window.__exsBlobs")
    finally:
        app.js("window.Blob = window.__exsPlainBlob")
    asked = [Path(d["options"]["defaultPath"]).name for d in app.dialog_log()[logged:]]
    assert asked == [o.name for o in outs]
    # Each file is handed over as a Blob of its own bytes: those are made at least 280 ms apart.
    mimes = ["image/jpeg", "image/png", "audio/mpeg"]
    handed = [next(at for at, size, kind in blobs if size == out.stat().st_size and kind == mime) for out, mime in zip(outs, mimes)]
    assert all(b - a >= 280 for a, b in zip(handed, handed[1:])), handed
    assert all(o.exists() for o in outs)
    t = tags(outs[0])
    assert not [k for k in t if "GPS" in k or k.endswith(":Model") or k.endswith(":Make")]
    assert "PNG:Author" not in tags(outs[1])
    run("pngcheck", "-q", outs[1])
    assert outs[2].read_bytes() == sound_of(app.folder / "tone.mp3")
    assert mutagen.File(outs[2]).tags is None


def test_zip_of_edits_holds_every_file_with_the_form(app):
    app.js("document.querySelector('.exs-mode[data-mode=edit]').click()")
    app.js("[...document.querySelectorAll('.exs-row')].find((r) => r.textContent.includes('tone.mp3')).click()")
    app.js("""const f = document.querySelector('#exsForm input[data-field=artist]');
        f.value = 'Zoé Lot'; f.dispatchEvent(new Event('input'));""")
    out = app.folder / "lot.zip"
    save_to(app, out)
    logged = len(app.dialog_log())
    toast_after(app, lambda: app.js("document.getElementById('exsApplyZip').click()"), "Archive ZIP modifiée téléchargée !")
    assert Path(app.dialog_log()[logged]["options"]["defaultPath"]).name == "velmarix-metadonnees-3.zip"
    members = app.folder / "lot"
    with zipfile.ZipFile(out) as archive:
        assert archive.testzip() is None
        assert sorted(archive.namelist()) == ["gps-edited.jpg", "plain-edited.png", "tone-edited.mp3"]
        archive.extractall(members)
    jpg = tags(members / "gps-edited.jpg")
    assert (jpg.get("IFD0:Artist"), jpg.get("IFD0:ImageDescription"), jpg.get("IFD0:Orientation")) == ("Zoé Lot", "Chanson", 6)
    assert not [k for k in jpg if "GPS" in k]
    run("jpeginfo", "-c", members / "gps-edited.jpg")
    png = tags(members / "plain-edited.png")
    assert (png.get("PNG:Author"), png.get("PNG:Title")) == ("Zoé Lot", "Chanson")
    run("pngcheck", "-q", members / "plain-edited.png")
    mp3 = mutagen.File(members / "tone-edited.mp3").tags
    assert (str(mp3["TPE1"]), str(mp3["TIT2"])) == ("Zoé Lot", "Chanson")
    assert hashlib.sha256(mp3.getall("APIC")[0].data).digest() == hashlib.sha256((app.folder / "new-cover.png").read_bytes()).digest()
    assert sound_of(members / "tone-edited.mp3") == sound_of(app.folder / "tone.mp3")
