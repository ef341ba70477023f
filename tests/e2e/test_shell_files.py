"""Opening files from the shell in the real program: the top bar's open dialog and files dropped on
the window (the desktop layer's `vone-native-drop`, alone and together with the browser's drop)."""
from test_shell_views import PDF_STUDIO_PROBE, READY

PDF_A = b"%PDF-1.4\n% first\n%%EOF\n"
PDF_B = b"%PDF-1.4\n% the second one, longer\n%%EOF\n"
PNG = bytes.fromhex("89504e470d0a1a0a0000000d4948445200000001000000010806000000"
                    "1f15c4890000000d49444154789c6360000002000100e221bc330000000049454e44ae426082")
VCARD = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ana Lima\r\nEMAIL:ana@example.org\r\nEND:VCARD\r\n"


def current(app):
    return app.js("return window.__VONE_SHELL__.currentApp()")


def test_open_dialog_with_two_pdfs_and_an_image(app):
    app.wait_for(READY)
    docs = app.test_home.user_dirs["DOCUMENTS"]
    paths = [docs / "a.pdf", docs / "b.pdf", docs / "photo.png"]
    for path, data in zip(paths, (PDF_A, PDF_B, PNG)):
        path.write_bytes(data)
    app.set_dialog_answers({"open": [[str(p) for p in paths]]})
    app.js(PDF_STUDIO_PROBE)

    app.js("document.getElementById('topOpenFileBtn').click()")
    app.wait_for("window.__VONE_SHELL__.currentApp() === 'photos'")
    # Both PDFs reached the studio together, as one choice of two files, before the image.
    assert app.js("return window.__probe.changes") == [
        [["a.pdf", "application/pdf", len(PDF_A)], ["b.pdf", "application/pdf", len(PDF_B)]]]
    dialog = [entry for entry in app.dialog_log() if entry.get("kind") == "open"][-1]
    assert dialog["title"] == "Ouvrir des fichiers"
    options = dialog["options"]
    assert options["multiple"] is True and options["directory"] is False
    assert options["filters"][0]["name"] == "Tous fichiers pris en charge"
    assert {"pdf", "docx", "eml", "voneenc"} <= set(options["filters"][0]["extensions"])
    assert options["defaultPath"] == str(docs)


def test_cancelled_open_dialog_changes_nothing(app):
    app.wait_for(READY)
    app.set_dialog_answers({"open": [None]})
    app.js("document.getElementById('topOpenFileBtn').click()")
    app.wait_until(lambda: [e for e in app.dialog_log() if e.get("kind") == "open"], message="the dialog")
    assert current(app) == "home"


def test_native_drop_opens_the_file_by_its_path(app):
    app.wait_for(READY)
    card = app.test_home.user_dirs["DOWNLOAD"] / "ana.vcf"
    card.write_text(VCARD, encoding="utf-8")
    app.js("window.dispatchEvent(new CustomEvent('vone-native-drop', { detail: { paths: [arguments[0]] } }))",
           str(card))
    app.wait_for("window.__VONE_SHELL__.currentApp() === 'contacts'")
    recents = app.invoke("fs_get_recents")
    assert recents["ok"] and str(card) in [entry["path"] for entry in recents["value"]]


def test_native_and_browser_halves_of_one_drop_open_it_once_by_path(app):
    app.wait_for(READY)
    pdf = app.test_home.user_dirs["DOWNLOAD"] / "scan.pdf"
    pdf.write_bytes(PDF_B)
    app.js(PDF_STUDIO_PROBE)
    # What the desktop layer and WebKit deliver for one drop: the paths first, then the browser's
    # drop event, whose file has the bytes but no path.
    app.js("""
        window.dispatchEvent(new CustomEvent('vone-native-drop', { detail: { paths: [arguments[0]] } }));
        const transfer = new DataTransfer();
        transfer.items.add(new File([new Uint8Array([1, 2, 3])], 'scan.pdf', { type: 'application/pdf' }));
        document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    """, str(pdf))
    app.wait_for("window.__probe.changes.length > 0")
    # Past the time a lone half waits for the other, still one opening, with the file's own bytes.
    changes = app.driver.execute_async_script(
        "const done = arguments[0]; setTimeout(() => done(window.__probe.changes), 2000);")
    assert changes == [[["scan.pdf", "application/pdf", len(PDF_B)]]]
    assert current(app) == "pdf"
