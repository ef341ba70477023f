"""What the pages get from the program: local storage that lasts, the PDF worker and WebAssembly from the
embedded table, local files through the asset scheme, and WebKit features the views use."""
import base64
import struct
import zlib

from conftest import frontend_dist

# A one-page PDF, written out with its cross-reference table.
def tiny_pdf():
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >>"]
    out = b"%PDF-1.4\n"
    offsets = []
    for number, body in enumerate(objects, start=1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += b"".join(b"%010d 00000 n \n" % offset for offset in offsets)
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return out


def tiny_png(width=3, height=2):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = b"".join(b"\0" + b"\xff\x00\x00" * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def test_local_storage_survives_a_restart(app):
    app.js("localStorage.setItem('e2e_key', 'de'); localStorage.setItem('e2e', 'é✓');")
    app.restart()
    assert app.js("return [localStorage.getItem('e2e_key'), localStorage.getItem('e2e')]") == ["de", "é✓"]


def test_pdf_worker_starts_from_the_embedded_table(app):
    app.js("""
        if (!window.pdfjsLib) {
            const s = document.createElement('script');
            s.src = '/vendor/pdf.min.js';
            document.head.appendChild(s);
        }
    """)
    app.wait_for("window.pdfjsLib && true")
    pdf = list(tiny_pdf())
    result = app.call_bridge("""(async () => {
        pdfjsLib.GlobalWorkerOptions.workerSrc = '/vendor/pdf.worker.min.js';
        const worker = new pdfjsLib.PDFWorker();
        await worker.promise;
        const doc = await pdfjsLib.getDocument({ data: new Uint8Array(arguments[0]), worker,
                                                 isEvalSupported: false }).promise;
        const page = await doc.getPage(1);
        return { real: worker.port instanceof Worker, pages: doc.numPages, width: page.view[2] };
    })()""", pdf)
    assert result == {"ok": True, "value": {"real": True, "pages": 1, "width": 200}}


def test_webassembly_runs_and_modules_compile_from_the_table(app):
    # The smallest module exporting a function that returns 42; the policy admits WebAssembly.
    module = list(bytes.fromhex("0061736d01000000" "0105016000017f" "03020100" "070501016100" "00" "0a060104004" "12a0b"))
    assert app.call_bridge("WebAssembly.instantiate(new Uint8Array(arguments[0]))"
                           ".then((r) => r.instance.exports.a())", module) == {"ok": True, "value": 42}
    served = sorted("/" + p.relative_to(frontend_dist()).as_posix() for p in frontend_dist().rglob("*.wasm"))
    for path in served[:2]:
        compiled = app.call_bridge("WebAssembly.compileStreaming(fetch(arguments[0]))"
                                   ".then((m) => WebAssembly.Module.exports(m).length >= 0)", path)
        assert compiled == {"ok": True, "value": True}, path


def test_asset_scheme_serves_user_folders_but_not_the_data_folder(app, test_home):
    picture = test_home.user_dirs["PICTURES"] / "vacances été.png"
    picture.write_bytes(tiny_png(3, 2))
    # The same picture inside the program's data folder, and ways of reaching it from a user folder.
    data_folder = test_home.config / "Velmarix Suite"
    (data_folder / "probe.png").write_bytes(tiny_png(3, 2))
    (test_home.user_dirs["PICTURES"] / "link-to-data").symlink_to(data_folder)
    outside = test_home.root / "outside"
    outside.mkdir()
    (outside / "probe.png").write_bytes(tiny_png(3, 2))
    (test_home.user_dirs["PICTURES"] / "escape.png").symlink_to(outside / "probe.png")
    load = """new Promise((ok) => {
        const img = new Image();
        img.onload = () => ok([img.naturalWidth, img.naturalHeight]);
        img.onerror = () => ok('refused');
        img.src = window.__VONE_IPC__.convertFileSrc(arguments[0]);
    })"""
    assert app.call_bridge(load, str(picture))["value"] == [3, 2]
    for path in (data_folder / "probe.png", test_home.user_dirs["PICTURES"] / "link-to-data" / "probe.png",
                 test_home.user_dirs["PICTURES"] / ".." / ".config" / "Velmarix Suite" / "probe.png",
                 test_home.user_dirs["PICTURES"] / "escape.png", outside / "probe.png"):
        assert app.call_bridge(load, str(path))["value"] == "refused", path


def test_canvas_filters_and_clipboard_access_are_on(app):
    assert app.js("""
        const c = document.createElement('canvas');
        document.body.appendChild(c);
        const ctx = c.getContext('2d');
        ctx.filter = 'grayscale(100%)';
        return ctx.filter;
    """) == "grayscale(100%)"
    assert app.js("return typeof navigator.clipboard.readText === 'function' && window.isSecureContext") is True
