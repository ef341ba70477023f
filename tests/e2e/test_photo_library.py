"""The photo library in the real program: a folder of ImageMagick and exiftool pictures (JPEG with GPS,
PNG, TIFF, TGA) listed with thumbnails, rated and flagged by keys, developed with auto tone, and
exported in batches through the back end's converter and through the page (watermark, WebP, no
replaced file, PDF album), with the catalogue kept in the store."""
import json
import re
import shutil
import subprocess
import tempfile
from pathlib import Path

import pytest
from selenium.webdriver.support import expected_conditions
from selenium.webdriver.support.ui import WebDriverWait

import conftest

READY = "document.documentElement.dataset.voneReady === 'true'"
TOAST = "return document.getElementById('voneToast').textContent"
HOST = "window.__PHOTO_LIBRARY_TEST__"
ODD_MODEL = "<img src=x>"


def run(*args, **kwargs):
    return subprocess.run([str(a) for a in args], check=True, timeout=60, capture_output=True, text=True, **kwargs)


def make_fixtures(folder: Path):
    run("convert", "-size", "320x240", "gradient:#d04020-#2040c0", folder / "gps.jpg")
    run("exiftool", "-q", "-overwrite_original", f"-Model={ODD_MODEL}", "-Make=Testeur", "-GPSLatitude=48.85",
        "-GPSLatitudeRef=N", "-GPSLongitude=2.35", "-GPSLongitudeRef=E", folder / "gps.jpg")
    run("convert", "-size", "200x150", "xc:#3c8c50", folder / "flat.png")
    run("convert", "-size", "160x120", "gradient:#ffffff-#000000", "-compress", "none", folder / "scan.tiff")
    run("convert", "-size", "64x48", "xc:#808000", folder / "old.tga")


@pytest.fixture(scope="module")
def app(display):
    root = Path(tempfile.mkdtemp(prefix="vone-e2e-library-"))
    home = conftest.TestHome(root)
    home.write_document("settings", {"langChosen": True})
    folder = home.user_dirs["PICTURES"] / "Séance"
    folder.mkdir()
    make_fixtures(folder)
    home.write_document("photo_lightroom_catalog_v1", {"version": 1, "records": {}, "lastFolder": str(folder)})
    program = conftest.App(home, display)
    program.folder = folder
    program.answers = {"save": []}
    try:
        program.wait_for(READY)
        program.js("document.querySelector('.vone-nav-btn[data-app=photos]').click()")
        program.wait_for(f"{HOST} && document.querySelectorAll('.lr-photo').length === 4")
        yield program
    finally:
        program.close()
        shutil.rmtree(root, ignore_errors=True)


def record(app, name):
    return app.js(f"return Object.values({HOST}.catalog.records).find((r) => r.name === arguments[0])", name)


def card(app, name):
    return f"document.querySelector('.lr-photo[data-path$=\"/{name}\"]')"


def click_card(app, name, **mods):
    app.js(f"{card(app, name)}.dispatchEvent(new MouseEvent('click', {{bubbles: true, ...arguments[0]}}))", mods)


def key(app, key):
    app.js("document.body.focus(); document.dispatchEvent(new KeyboardEvent('keydown', {key: arguments[0], bubbles: true}))", key)


def set_value(app, element_id, value):
    app.js("""const e = document.getElementById(arguments[0]);
        if (e.type === 'checkbox') e.checked = arguments[1]; else e.value = arguments[1];
        e.dispatchEvent(new Event('input', {bubbles: true})); e.dispatchEvent(new Event('change', {bubbles: true}));""", element_id, value)


def toast_after(app, action, expected, timeout=30):
    app.js("document.getElementById('voneToast').textContent = ''")
    action()
    app.wait_until(lambda: expected in (app.js(TOAST) or ""), timeout=timeout, message=f"the toast {expected!r} (last {app.js(TOAST)!r})")


def stored_catalog(app):
    path = app.test_home.config / "Velmarix Suite" / "photo_lightroom_catalog_v1.json"
    return json.loads(path.read_text()) if path.exists() else {}


def run_batch(app, expected_toast="Lot terminé"):
    app.js("document.querySelector('.pv-mode[data-mode=batch]').click()")
    toast_after(app, lambda: app.js("document.getElementById('lrRun').click()"), expected_toast, timeout=60)
    return app.js("return document.getElementById('lrSummary').textContent")


def test_listing_thumbnails_and_file_texts(app):
    assert app.js("return [...document.querySelectorAll('.pv-mode:disabled')].length") == 0
    assert app.js("return document.getElementById('pvRoot').dataset.mode") == "library"
    names = app.js("return [...document.querySelectorAll('.lr-photo .lr-name')].map((n) => n.textContent)")
    assert names == ["flat.png", "gps.jpg", "old.tga", "scan.tiff"]
    assert app.js("return document.getElementById('lrStatus').textContent").startswith("4 photo(s) affichée(s) · ")
    # JPEG, PNG and TIFF get their thumbnails from the engine; the TGA card keeps its extension.
    app.wait_for("document.querySelectorAll('.lr-photo .lr-thumb img').length === 3")
    assert app.js(f"return {card(app, 'old.tga')}.querySelector('.lr-ext').textContent") == "TGA"
    click_card(app, "gps.jpg")
    meta = app.js("return [...document.querySelectorAll('#lrMeta dd')].map((d) => d.textContent)")
    assert ODD_MODEL in " ".join(meta)
    assert app.js("return document.querySelectorAll('#lrMeta img, #lrMeta [src]').length") == 0
    assert app.js("return document.getElementById('lrMeta').textContent.includes('320 × 240 px')")
    # The catalogue's rules are offered to the page as one frozen object.
    assert app.js("return Object.isFrozen(window.__PHOTO_CATALOG__)") is True
    assert app.js("return window.__PHOTO_CATALOG__.exportName('{index3}_{name}', 'IMG 7.JPG', 4, '.WEBP', '')") == "004_IMG 7.webp"


def test_rating_and_flag_keys_and_the_stored_catalogue(app):
    click_card(app, "flat.png")
    click_card(app, "scan.tiff", ctrlKey=True)
    key(app, "4")
    key(app, "p")
    assert [record(app, n)["rating"] for n in ("flat.png", "scan.tiff", "gps.jpg")] == [4, 4, 0]
    assert [record(app, n)["flag"] for n in ("flat.png", "scan.tiff", "gps.jpg")] == ["pick", "pick", "none"]
    # A star at the current rating clears it; the pick button toggles back to no flag.
    app.js(f"{card(app, 'flat.png')}.querySelector('[data-star=\"4\"]').click()")
    app.js(f"{card(app, 'scan.tiff')}.querySelector('[data-flag=pick]').click()")
    assert record(app, "flat.png")["rating"] == 0 and record(app, "scan.tiff")["flag"] == "none"
    click_card(app, "gps.jpg")
    key(app, "x")
    key(app, "ArrowRight")
    assert app.js(f"return {HOST}.focused").endswith("/old.tga")
    key(app, "u")
    app.wait_until(lambda: stored_catalog(app).get("records", {}).get(str(app.folder / "gps.jpg"), {}).get("flag") == "reject",
                   message="the catalogue written to the store")
    stored = stored_catalog(app)
    assert stored["lastFolder"] == str(app.folder)
    assert stored["records"][str(app.folder / "scan.tiff")]["rating"] == 4
    assert [c["id"] for c in stored["collections"]] == ["col_client", "col_social"]


def test_development_auto_tone_and_sources_the_webview_cannot_read(app):
    app.js(f"{card(app, 'gps.jpg')}.dispatchEvent(new MouseEvent('dblclick', {{bubbles: true}}))")
    assert app.js("return document.getElementById('pvRoot').dataset.mode") == "develop"
    app.wait_for("document.getElementById('lrDevCanvas').width === 320")
    toast_after(app, lambda: app.js("document.getElementById('lrAuto').click()"), "Ton Auto appliqué")
    recipe = record(app, "gps.jpg")["recipe"]
    assert recipe["vibrance"] == 16 and recipe["clarity"] == 8
    assert app.js("return document.querySelector('.lr-photo[data-path$=\"/gps.jpg\"] .lr-edited') !== null") is True
    app.js("document.getElementById('lrRotR').click()")
    app.wait_for("document.getElementById('lrDevCanvas').width === 240")
    # A TIFF is converted by the engine into the program's own temporary folder, at full size.
    app.js(f"{HOST}.focusOnly(Object.keys({HOST}.catalog.records).find((p) => p.endsWith('/scan.tiff')))")
    app.wait_for("document.getElementById('lrDevCanvas').width === 160 && !document.getElementById('lrDevCanvas').hidden")
    temp = list(app.test_home.home.rglob("media-cache/tmp/library_source_*.png"))
    assert temp, "the converted TIFF in media-cache/tmp"
    app.js(f"{HOST}.focusOnly(Object.keys({HOST}.catalog.records).find((p) => p.endsWith('/old.tga')))")
    app.wait_for("!document.getElementById('lrDevError').hidden")
    assert app.js("return document.getElementById('lrDevError').textContent") == "Format non décodable dans la visionneuse (tga)"
    # Back to a neutral gps.jpg for the batch tests.
    app.js(f"{HOST}.focusOnly(Object.keys({HOST}.catalog.records).find((p) => p.endsWith('/gps.jpg')))")
    app.js("document.getElementById('lrReset').click()")
    assert record(app, "gps.jpg")["recipe"]["rotateDeg"] == 0


def select_only(app, *names):
    app.js("document.querySelector('.pv-mode[data-mode=library]').click()")
    click_card(app, names[0])
    for name in names[1:]:
        click_card(app, name, ctrlKey=True)


def test_native_batch_strips_gps(app):
    out = app.folder.parent / "sortie-native"
    select_only(app, "gps.jpg", "flat.png")
    for element_id, value in (("lrFormatOut", "jpg"), ("lrResize", "maxEdge"), ("lrMaxEdge", "1200"), ("lrTemplate", "{name}_export"), ("lrWatermark", "")):
        set_value(app, element_id, value)
    app.js("document.getElementById('lrDest').value = arguments[0]", str(out))
    summary = run_batch(app)
    assert app.js("return document.getElementById('lrProgressLabel').textContent") == "Conversion native multi-cœurs de 2 photo(s)…"
    assert summary.startswith("Conversion terminée : 2 réussie(s), 0 échouée(s)")
    assert sorted(p.name for p in out.iterdir()) == ["flat_export.jpg", "gps_export.jpg"]
    tags = json.loads(run("exiftool", "-j", "-a", "-G1", "-n", out / "gps_export.jpg").stdout)[0]
    assert not [k for k in tags if "GPS" in k]
    assert ODD_MODEL not in json.dumps(tags)


def test_page_batch_watermark_webp_and_existing_files_kept(app):
    out = app.folder.parent / "sortie-page"
    out.mkdir()
    existing = out / "flat_export.webp"
    existing.write_bytes(b"not to be replaced")
    select_only(app, "flat.png", "gps.jpg")
    for element_id, value in (("lrFormatOut", "webp"), ("lrResize", "orig"), ("lrWatermark", "© Studio"), ("lrOverwrite", False)):
        set_value(app, element_id, value)
    app.js("document.getElementById('lrDest').value = arguments[0]", str(out))
    summary = run_batch(app)
    assert summary.startswith("Conversion terminée : 2 réussie(s), 0 échouée(s)")
    assert existing.read_bytes() == b"not to be replaced"
    assert sorted(p.name for p in out.iterdir()) == ["flat_export.webp", "flat_export_1.webp", "gps_export.webp"]
    for name in ("flat_export_1.webp", "gps_export.webp"):
        info = subprocess.run(["webpinfo", str(out / name)], capture_output=True, text=True, timeout=30)
        assert info.returncode == 0 and "Errors detected" not in info.stdout, info.stdout
    # The watermark changed pixels of the flat green picture in its bottom-right corner only.
    corner = run("convert", out / "flat_export_1.webp", "-crop", "60x20+130+120", "-format", "%[fx:maxima.r]", "info:").stdout
    top = run("convert", out / "flat_export_1.webp", "-crop", "60x20+0+0", "-format", "%[fx:maxima.r]", "info:").stdout
    assert float(corner) > 0.6 > float(top)
    # A PNG through the page path is written by the engine's encoder.
    set_value(app, "lrFormatOut", "png")
    run_batch(app)
    assert run("identify", "-format", "%m %w %h", out / "flat_export.png").stdout == "PNG 200 150"


def test_pdf_album_is_saved(app):
    target = app.folder.parent / "album.pdf"
    app.answers["save"].append(str(target))
    app.set_dialog_answers(app.answers)
    select_only(app, "flat.png", "gps.jpg")
    set_value(app, "lrFormatOut", "pdf")
    app.js("document.querySelector('.pv-mode[data-mode=batch]').click()")
    toast_after(app, lambda: app.js("document.getElementById('lrRun').click()"), "Lot terminé : 2 photo(s)", timeout=60)
    app.wait_until(lambda: target.exists() and target.stat().st_size > 0, message="the album PDF")
    assert re.search(r"^Pages:\s+2$", run("pdfinfo", target).stdout, re.M)


def prompt_answer(app, button_id, answer):
    """Clicks a button that asks for a text and answers the prompt (None dismisses it); returns its text."""
    app.js("setTimeout(() => document.getElementById(arguments[0]).click(), 0)", button_id)
    alert = WebDriverWait(app.driver, 20).until(expected_conditions.alert_is_present())
    text = alert.text
    if answer is None:
        alert.dismiss()
    else:
        alert.send_keys(answer)
        alert.accept()
    return text


def stored_record(app, name):
    return stored_catalog(app).get("records", {}).get(str(app.folder / name), {})


def test_synchronise_copies_the_chosen_groups_and_a_preset_is_created(app):
    # Only one selected photo: nothing to synchronise.
    select_only(app, "flat.png")
    app.js("document.querySelector('.pv-mode[data-mode=develop]').click()")
    toast_after(app, lambda: app.js("document.getElementById('lrSync').click()"),
                "Sélectionnez au moins 2 photos pour synchroniser les retouches.")
    assert app.js("return document.getElementById('lrSyncModal')") is None
    # The focused photo (the last one clicked) carries a preset and a quarter turn.
    select_only(app, "gps.jpg", "scan.tiff", "flat.png")
    app.js("document.querySelector('.pv-mode[data-mode=develop]').click()")
    app.js("document.querySelector('#lrPresets [data-preset=cinema_ombre]').click()")
    app.js("document.getElementById('lrRotR').click()")
    source = record(app, "flat.png")["recipe"]
    assert (source["presetId"], source["clarity"], source["rotateDeg"]) == ("cinema_ombre", 22, 90)
    # Cancel closes the modal and changes nothing.
    app.js("document.getElementById('lrSync').click()")
    assert app.js("return document.querySelector('#lrSyncModal h3').textContent") == "Synchroniser les retouches sur 3 photo(s)"
    boxes = app.js("return [...document.querySelectorAll('#lrSyncModal input')].map((i) => [i.dataset.group, i.checked])")
    assert boxes == [["tone", True], ["colour", True], ["detail", True], ["effects", True], ["geometry", False]]
    app.js("[...document.querySelectorAll('#lrSyncModal button')].find((b) => b.textContent === 'Annuler').click()")
    assert app.js("return document.getElementById('lrSyncModal')") is None
    assert record(app, "gps.jpg")["recipe"]["contrast"] == 0
    # Details left out: tone, colour and effects reach the two other selected photos, not clarity or the turn.
    app.js("document.getElementById('lrSync').click()")
    app.js("document.querySelector('#lrSyncModal input[data-group=detail]').click()")
    toast_after(app, lambda: app.js("document.getElementById('lrSyncApply').click()"), "Retouche synchronisée sur 2 autre(s) photo(s)")
    assert app.js("return document.getElementById('lrSyncModal')") is None

    def synced(name):
        r = stored_record(app, name).get("recipe", {})
        return (r.get("presetId"), r.get("contrast"), r.get("temp"), r.get("vignette"), r.get("clarity"), r.get("rotateDeg"))
    app.wait_until(lambda: synced("gps.jpg") == synced("scan.tiff") == ("cinema_ombre", 28, -12, -28, 0, 0),
                   message=f"the synchronised recipes in the stored catalogue (gps.jpg {synced('gps.jpg')})")
    assert stored_record(app, "old.tga")["recipe"]["contrast"] == 0
    # The focused recipe becomes a user preset; a dismissed prompt makes none.
    assert prompt_answer(app, "lrNewPreset", None) == "Nom du préréglage photo personnalisé :"
    toast_after(app, lambda: prompt_answer(app, "lrNewPreset", "Soir d’hiver"), "Préréglage « Soir d’hiver » enregistré")
    app.wait_until(lambda: [p["name"] for p in stored_catalog(app).get("presets", [])] == ["Soir d’hiver"], message="the stored preset")
    preset = stored_catalog(app)["presets"][0]
    assert preset["category"] == "Perso" and preset["custom"] is True and preset["id"].startswith("usr_")
    assert preset["recipe"]["contrast"] == 28 and preset["recipe"]["rotateDeg"] == 90
    assert app.js("return [...document.querySelectorAll('#lrPresets strong')].pop().textContent") == "Soir d’hiver"


def test_album_created_filled_shown_and_deleted(app):
    select_only(app, "flat.png", "gps.jpg")
    assert prompt_answer(app, "lrNewAlbum", None) == "Nom du nouvel album photo :"
    assert len(app.js(f"return {HOST}.catalog.collections")) == 2
    toast_after(app, lambda: prompt_answer(app, "lrNewAlbum", "  Mariage <b>  "), "Album « Mariage <b> » créé")
    album = app.js(f"return {HOST}.catalog.collections[2]")
    # The third album takes the third colour of the cycle.
    assert (album["name"], album["color"]) == ("Mariage <b>", "#5e826b")
    row = f"document.querySelector('#lrCollections [data-collection=\"{album['id']}\"]')"
    assert app.js(f"return {row}.textContent") == "Mariage <b>0×"
    app.js("""const s = document.getElementById('lrAddAlbum'); s.value = arguments[0];
        s.dispatchEvent(new Event('change', {bubbles: true}))""", album["id"])
    assert "2 photo(s) ajoutée(s) à l’album" in app.js(TOAST)
    app.js(f"{row}.click()")
    names = app.js("return [...document.querySelectorAll('.lr-photo .lr-name')].map((n) => n.textContent)")
    assert names == ["flat.png", "gps.jpg"]
    app.wait_until(lambda: stored_record(app, "gps.jpg").get("collections") == [album["id"]]
                   and album["id"] in [c["id"] for c in stored_catalog(app)["collections"]], message="the stored album")
    # Deleting the album takes it out of every record and shows the open folder again.
    app.js(f"{row}.querySelector('.lr-del').click()")
    app.wait_until(lambda: stored_record(app, "flat.png").get("collections") == []
                   and [c["id"] for c in stored_catalog(app)["collections"]] == ["col_client", "col_social"], message="the album deleted")
    app.js("document.querySelector('#lrCollections [data-collection=all]').click()")
    assert app.js("return document.querySelectorAll('.lr-photo').length") == 4


def compare_pair(app):
    app.wait_for("document.querySelectorAll('#lrCompare figure').length === 2")
    return app.js("return [...document.querySelectorAll('#lrCompare figure')].map((f) => f.dataset.path.split('/').pop())")


def test_compare_keeps_its_partner_while_the_focus_moves(app):
    # Shown in name order: flat.png, gps.jpg, old.tga, scan.tiff.
    select_only(app, "scan.tiff", "gps.jpg")
    key(app, "c")
    assert app.js(f"return {HOST}.sub") == "compare"
    assert not app.js("return document.getElementById('lrCompare').hidden") and app.js("return document.getElementById('lrGrid').hidden")
    assert compare_pair(app) == ["gps.jpg", "scan.tiff"]
    assert app.js("return document.querySelector('#lrCompare figure canvas').width") == 320
    # The focus moves on and selects only old.tga; scan.tiff stays as the partner instead of the first other photo.
    key(app, "ArrowRight")
    app.wait_for("document.querySelector('#lrCompare figure')?.dataset.path.endsWith('/old.tga')")
    assert compare_pair(app) == ["old.tga", "scan.tiff"]
    assert app.js("return document.querySelector('#lrCompare figure .lr-deverror').textContent") == "Format non décodable dans la visionneuse (tga)"
    # Focused on the partner itself, another shown photo takes its place.
    key(app, "ArrowRight")
    app.wait_for("document.querySelector('#lrCompare figure')?.dataset.path.endsWith('/scan.tiff')")
    assert compare_pair(app) == ["scan.tiff", "flat.png"]
    key(app, "c")
    assert app.js(f"return {HOST}.sub") == "grid" and not app.js("return document.getElementById('lrGrid').hidden")
    # A new pair chosen with Ctrl in the grid replaces the remembered partner.
    select_only(app, "old.tga", "gps.jpg")
    app.js("document.getElementById('lrViewCompare').click()")
    app.wait_for("document.querySelector('#lrCompare figure')?.dataset.path.endsWith('/gps.jpg')")
    assert compare_pair(app) == ["gps.jpg", "old.tga"]
    key(app, "g")
    assert app.js(f"return {HOST}.sub") == "grid"


def test_a_large_folder_gives_each_card_its_own_thumbnail(app):
    # More photos than the grid draws at once: the others come in later slices, after a redraw too.
    folder = app.folder.parent / "Grande séance"
    folder.mkdir()
    colours = [f"xc:rgb({(i * 37) % 256},{(i * 91) % 256},{i})" for i in range(150)]
    run("convert", "-size", "24x16", *colours, "+adjoin", folder / "p%03d.jpg")
    try:
        # Two redraws while the first draw's slices are still to come: each draw ends the one before.
        app.js(f"{HOST}.listFolder(arguments[0]).then(() => {{ {HOST}.drawLibrary(); {HOST}.drawLibrary(); }})", str(folder))
        app.wait_for("document.querySelectorAll('.lr-photo .lr-thumb img').length === 150", timeout=120)
        cards = app.js(f"""return [...document.querySelectorAll('.lr-photo')].map((c) =>
            [c.dataset.path, c.querySelector('.lr-thumb img').getAttribute('src') === {HOST}.thumbs.get(c.dataset.path)])""")
        assert [path for path, _ in cards] == [str(folder / f"p{i:03d}.jpg") for i in range(150)]
        assert all(own for _, own in cards)
        # Pictures of different colours have different thumbnails: no card shows another's.
        assert len(set(app.js(f"return [...{HOST}.thumbs.values()]"))) >= 150
    finally:
        app.js(f"{HOST}.listFolder(arguments[0])", str(app.folder))
        app.wait_for("document.querySelectorAll('.lr-photo').length === 4")
