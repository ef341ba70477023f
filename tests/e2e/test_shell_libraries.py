"""The page's libraries and editor modules are loaded when a view first needs them: the home starts
without any of them, and a PDF opened from the home loads the PDF studio and PDF.js once, however
many files follow, and no PDF writer for a document without form fields."""
import pypdf

READY = "document.documentElement.dataset.voneReady === 'true'"

# The eleven scripts the page once ran before its bundle.
LIBRARY_SCRIPTS = {
    "/vendor/jszip.min.js", "/vendor/purify.min.js", "/vendor/pdf-lib.min.js", "/vendor/pdf.min.js",
    "/vendor/qrcode.js", "/vendor/tesseract.min.js", "/modules/pdf-studio.js", "/modules/exif-studio.js",
    "/modules/id-photo-studio.js", "/modules/office-docs.js", "/modules/office-slides.js",
}

# Every script element of the page (the webview keeps no resource timing for its own scheme).
SCRIPTS = "return [...document.scripts].filter((s) => s.src).map((s) => new URL(s.src).pathname)"
TOAST = "return document.getElementById('voneToast').textContent"


def write_pdf(path, pages, title):
    writer = pypdf.PdfWriter()
    for _ in range(pages):
        writer.add_blank_page(width=595, height=842)
    writer.add_metadata({"/Title": title, "/Author": "Équipe mesure"})
    with path.open("wb") as out:
        writer.write(out)


def library_scripts(app):
    return sorted(path for path in app.js(SCRIPTS) if path in LIBRARY_SCRIPTS)


def open_from_home(app, toast):
    """The top bar's open button, from the home, with the next scripted answer of the open dialog."""
    app.js("document.getElementById('voneBrandHome').click()")
    app.js("document.getElementById('voneToast').textContent = ''; document.getElementById('topOpenFileBtn').click()")
    app.wait_for(f"document.getElementById('voneToast').textContent === {toast!r}", timeout=60)


def test_home_loads_no_library_and_the_pdf_studio_loads_pdfjs_once(app):
    documents = app.test_home.user_dirs["DOCUMENTS"]
    write_pdf(documents / "un.pdf", 2, "Rapport annuel")
    write_pdf(documents / "deux.pdf", 3, "Annexe")
    app.set_dialog_answers({"open": [[str(documents / "un.pdf")], [str(documents / "deux.pdf")]]})
    app.wait_for(READY)
    assert app.js("return window.__VONE_SHELL__.currentApp()") == "home"
    assert library_scripts(app) == []
    assert app.js("return typeof window.pdfjsLib + typeof window.PDFLib + typeof window.renderPdfStudioPro") == \
        "undefinedundefinedundefined"

    open_from_home(app, "Studio PDF prêt (2 pages).")
    assert app.js("return window.__VONE_SHELL__.currentApp()") == "pdf"
    # The information dictionary comes from PDF.js: no PDF writer is needed to show it.
    assert app.js("return ['psMetaTitle', 'psMetaAuthor'].map((id) => document.getElementById(id).value)") == \
        ["Rapport annuel", "Équipe mesure"]
    open_from_home(app, "Studio PDF prêt (3 pages).")

    assert library_scripts(app) == ["/modules/pdf-studio.js", "/vendor/pdf.min.js"]
