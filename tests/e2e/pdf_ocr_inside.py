"""The PDF studio's page recognition in the real program, run by test_pdf_ocr_offline.py inside a
network namespace whose outgoing packets are recorded. Runs on its own too: it then only recognises."""
import base64
import shutil
import subprocess
import tempfile
from pathlib import Path

import conftest


def test_a_rendered_text_page_is_recognised(display):
    folder = Path(tempfile.mkdtemp(prefix="vone-pdf-ocr-"))
    pdf_lib = conftest.REPO / "frontend" / "node_modules" / "pdf-lib"
    subprocess.run(["node", str(Path(__file__).with_name("pdf_fixtures.mjs")), str(pdf_lib), str(folder)], check=True, timeout=60)
    root = Path(tempfile.mkdtemp(prefix="vone-e2e-"))
    home = conftest.TestHome(root)
    # The check for updates at start-up is the one request the program makes of its own accord.
    home.write_document("settings", {"autoCheckUpdates": False})
    app = conftest.App(home, display)
    try:
        app.wait_for("document.documentElement.dataset.voneReady === 'true'", conftest.STARTUP_TIMEOUT)
        app.js("document.querySelector(\".vone-nav-btn[data-app='pdf']\").click()")
        app.wait_for("document.getElementById('psDrop') !== null")
        data = base64.b64encode((folder / "trois.pdf").read_bytes()).decode()
        app.js("""const transfer = new DataTransfer();
            transfer.items.add(new File([Uint8Array.from(atob(arguments[0]), (c) => c.charCodeAt(0))], 'trois.pdf'));
            const input = document.getElementById('psInput'); input.files = transfer.files;
            input.dispatchEvent(new Event('change', { bubbles: true }));""", data)
        app.wait_for("document.getElementById('voneToast').textContent === 'Studio PDF prêt (3 pages).'", 120)
        app.js("document.querySelector(\"[data-itab='pro']\").click(); document.getElementById('psOcrPageBtn').click()")
        app.wait_for("document.getElementById('voneToast').textContent.startsWith('OCR terminé')", 240)
        words = app.js("return document.getElementById('psOcrOut').value")
        assert "velours" in words and "Page" in words, words
    finally:
        app.close()
        shutil.rmtree(root, ignore_errors=True)
        shutil.rmtree(folder, ignore_errors=True)
