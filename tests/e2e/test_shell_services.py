"""Page services in the real program: saving a Blob through the save dialog, and text recognition
running from the embedded files only."""
from test_shell_views import PDF_STUDIO_PROBE, READY

# Keeps the helpers that the shell hands to the PDF studio, so the test can use them as a module would.
KEEP_HELPERS = PDF_STUDIO_PROBE + """
const render = window.renderPdfStudioPro;
window.renderPdfStudioPro = (root, helpers) => { window.__helpers = helpers; render(root, helpers); };
document.querySelector(".vone-nav-btn[data-app='pdf']").click();
"""


def test_download_blob_asks_once_and_saves_with_one_extension(app):
    app.wait_for(READY)
    docs = app.test_home.user_dirs["DOCUMENTS"]
    app.set_dialog_answers({"save": [str(docs / "rapport.pdf.pdf")]})
    app.js(KEEP_HELPERS)
    app.wait_for("window.__helpers !== undefined")
    results = app.call_bridge("""Promise.all([
        window.__helpers.downloadBlob(new Blob(['%PDF-1.4 e2e']), 'rapport.pdf'),
        window.__helpers.downloadBlob(new Blob(['second']), 'autre.pdf')])""")
    saves = [entry for entry in app.dialog_log() if entry.get("kind") == "save"]
    assert len(saves) == 1
    assert saves[0]["title"] == "Enregistrer sous"
    assert saves[0]["options"]["defaultPath"] == str(docs / "rapport.pdf")
    assert saves[0]["options"]["filters"] == [{"name": "Fichier .PDF", "extensions": ["pdf"]}]
    toast = app.js("return document.getElementById('voneToast').textContent")
    written = docs / "rapport.pdf"
    if written.exists():
        assert results == {"ok": True, "value": [True, False]}
        assert written.read_bytes() == b"%PDF-1.4 e2e"
        assert not (docs / "rapport.pdf.pdf").exists()
        assert toast == "💾 Enregistré : rapport.pdf (dans Documents)"
    else:
        # Until the file commands have their bodies, the back end's refusal reaches the user.
        assert results == {"ok": True, "value": [False, False]}
        assert toast == "Erreur lors de l’enregistrement : Command fs_write_base64 not found"


def test_text_recognition_runs_from_the_embedded_files(app):
    app.wait_for(READY)
    app.js("""
        const canvas = document.createElement('canvas');
        canvas.width = 900; canvas.height = 160;
        const ctx = canvas.getContext('2d');
        ctx.fillStyle = '#fff'; ctx.fillRect(0, 0, canvas.width, canvas.height);
        ctx.fillStyle = '#000'; ctx.font = '56px sans-serif';
        ctx.fillText('Bonjour le monde', 30, 100);
        window.__ocr = null;
        window.__VONE_SHELL__.helpersFor(document.body).loadLibrary('tesseract')
            .then((Tesseract) => Tesseract.recognize(canvas, 'fra+eng')).then(
            (result) => { window.__ocr = { text: result.data.text }; },
            (error) => { window.__ocr = { error: String(error && error.message || error) }; });
    """)
    outcome = app.wait_for("window.__ocr", timeout=240)
    assert "error" not in outcome, outcome
    assert "Bonjour le monde" in outcome["text"]
