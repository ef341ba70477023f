"""The PDF studio in the real program under Xvfb (driven through WebKitWebDriver, as the end-to-end
tests drive it), against reference tools on the same files in the same run:
  - opening a 500-page LibreOffice-made PDF until its first page is painted, against
    `pdftoppm -f 1 -l 1 -r 96` and `mutool draw -r 96 … 1`: in one program whose studio is open, and
    as the first opening of a fresh program (from the home: the studio's scripts, the pdf.js worker
    and the document's fonts loaded for the first time);
  - the vector export of a 100-page document, against `qpdf --empty --pages in.pdf -- out.pdf`;
  - a 200-DPI flattened export of the same document, with the web process's resident memory sampled
    by `pidstat -r` every second during the export, and its peak since its start (VmHWM).
Usage: python3 bench/pdf_studio.py <scratch folder>. Figures are printed; nothing is asserted."""
import base64
import os
import statistics
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from webview_bench import Display, conftest, libreoffice_pdf, peak_kib, web_process_pids  # noqa: E402

RUNS = int(os.environ.get("RUNS", "3"))
scratch = Path(sys.argv[1])


def timed(argv):
    start = time.perf_counter()
    subprocess.run(argv, check=True, capture_output=True, timeout=600)
    return time.perf_counter() - start


def pidstat_peak_kib(output):
    """The largest RSS (KiB) in `pidstat -r` lines: the RSS column is found by its header."""
    column, peak = None, 0
    for line in output.splitlines():
        fields = line.split()
        if "RSS" in fields:
            column = fields.index("RSS") - len(fields)
        elif column is not None and len(fields) >= -column and fields[column].isdigit():
            peak = max(peak, int(fields[column]))
    return peak


# Times a PDF handed over as the shell hands one (the rail's pdf button, then the file into the
# studio's input once it exists) until the studio's toast. (Frame gaps: bench/view_frames.py.)
FIRST_OPENING = """const done = arguments[arguments.length - 1];
const binary = atob(arguments[0]); const bytes = new Uint8Array(binary.length);
for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
const toast = document.getElementById('voneToast'); toast.textContent = '';
const start = performance.now();
const watch = new MutationObserver(() => {
  if (toast.textContent.startsWith('Studio PDF prêt')) { watch.disconnect(); done(performance.now() - start); } });
watch.observe(toast, { childList: true, characterData: true, subtree: true });
if (arguments[2]) document.querySelector(".vone-nav-btn[data-app='pdf']").click();
const give = () => { const input = document.getElementById('psInput'); if (!input) { setTimeout(give, 5); return; }
  const transfer = new DataTransfer(); transfer.items.add(new File([bytes], arguments[1], { type: 'application/pdf' }));
  input.files = transfer.files; input.dispatchEvent(new Event('change', { bubbles: true })); };
give();"""


def first_openings(display, pdf):
    """Each run a fresh program: seconds to the toast of its first and its second opening."""
    data = base64.b64encode(pdf.read_bytes()).decode()
    figures = []
    for run in range(RUNS):
        app = conftest.App(conftest.TestHome(scratch / f"fresh-{run}"), display)
        try:
            app.driver.set_window_size(1440, 900)
            app.wait_for("document.documentElement.dataset.voneReady === 'true'")
            app.driver.set_script_timeout(600)
            first = app.driver.execute_async_script(FIRST_OPENING, data, pdf.name, True)
            second = app.driver.execute_async_script(FIRST_OPENING, data, pdf.name, False)
            figures.append((first / 1000, second / 1000))
        finally:
            app.close()
    return figures


def main():
    scratch.mkdir(parents=True, exist_ok=True)
    big = libreoffice_pdf(scratch, 500, "cinq-cents")
    hundred = libreoffice_pdf(scratch, 100, "cent")
    display = Display()
    app = None
    try:
        fresh = first_openings(display.name, big)
        print("fresh program, first opening; second opening: " + ", ".join(f"{a:.2f} s; {b:.2f} s" for a, b in fresh))
        first_median = statistics.median(f[0] for f in fresh)
        app = conftest.App(conftest.TestHome(scratch / "home"), display.name)
        app.driver.set_window_size(1440, 900)
        app.wait_for("document.documentElement.dataset.voneReady === 'true'")
        app.js("document.querySelector(\".vone-nav-btn[data-app='pdf']\").click()")
        app.wait_for("document.getElementById('psDrop') !== null")
        web = web_process_pids(app)

        def open_in_studio(pdf):
            data = base64.b64encode(pdf.read_bytes()).decode()
            return app.driver.execute_async_script("""const done = arguments[arguments.length - 1];
                const bytes = Uint8Array.from(atob(arguments[0]), (c) => c.charCodeAt(0));
                const transfer = new DataTransfer(); transfer.items.add(new File([bytes], arguments[1]));
                const toast = document.getElementById('voneToast'); toast.textContent = '';
                const input = document.getElementById('psInput'); input.files = transfer.files;
                const start = performance.now();
                const watch = new MutationObserver(() => {
                  if (toast.textContent.startsWith('Studio PDF prêt')) { watch.disconnect(); done(performance.now() - start); } });
                watch.observe(toast, { childList: true, characterData: true, subtree: true });
                input.dispatchEvent(new Event('change', { bubbles: true }));""", data, pdf.name) / 1000

        app.driver.set_script_timeout(600)
        ours = [open_in_studio(big) for _ in range(RUNS)]
        print("studio runs:", ", ".join(f"{t:.2f} s" for t in ours))
        poppler = [timed(["pdftoppm", "-f", "1", "-l", "1", "-r", "96", "-png", str(big), str(scratch / "p")]) for _ in range(RUNS)]
        mupdf = [timed(["mutool", "draw", "-r", "96", "-o", str(scratch / "m.png"), str(big), "1"]) for _ in range(RUNS)]
        o, p, m = (statistics.median(v) for v in (ours, poppler, mupdf))
        print(f"open {big.name} to its first painted page: studio {o:.2f} s, pdftoppm {p:.2f} s ({o / p:.1f}×), "
              f"mutool draw {m:.2f} s ({o / m:.1f}×); first opening in a fresh program {first_median:.2f} s "
              f"({first_median / p:.1f}× pdftoppm)")

        open_in_studio(hundred)
        answers = []

        def export(mode, name):
            target = scratch / name
            target.unlink(missing_ok=True)
            answers.append(str(target))
            app.set_dialog_answers({"save": answers})
            app.js("document.getElementById('psOptimizeMode').value = arguments[0];"
                   "document.getElementById('psFlattenRedacted').checked = true;"
                   "document.getElementById('psExportFormat').value = 'pdf';", mode)
            # Timed in the page, from the click until the button is back, the file saved by then.
            elapsed = app.driver.execute_async_script("""const done = arguments[arguments.length - 1];
                const button = document.getElementById('psExportPdfBtn'); const start = performance.now();
                const watch = new MutationObserver(() => {
                  if (button.textContent === '⬇ Exporter') { watch.disconnect(); done(performance.now() - start); } });
                watch.observe(button, { childList: true, characterData: true, subtree: true });
                button.click();""") / 1000
            app.wait_until(lambda: target.exists() and target.stat().st_size > 0, 60)
            return elapsed

        vector = [export("vector", f"vector-{i}.pdf") for i in range(RUNS)]
        copy = [timed(["qpdf", "--empty", "--pages", str(hundred), "--", str(scratch / "q.pdf")]) for _ in range(RUNS)]
        v, q = statistics.median(vector), statistics.median(copy)
        size = (scratch / "vector-0.pdf").stat().st_size // 1024
        print(f"vector export of {hundred.name}: studio {v:.2f} s ({size} KiB), qpdf --empty --pages {q:.3f} s "
              f"({(scratch / 'q.pdf').stat().st_size // 1024} KiB) ({v / q:.1f}×)")
        # 200 DPI: the "gray" mode flattens every page at 200 DPI (the optimisation is not "vector").
        peak_before = max((peak_kib(pid) for pid in web), default=0)
        sampler = subprocess.Popen(["pidstat", "-r", "-p", ",".join(str(p) for p in web), "1"],
                                   stdout=subprocess.PIPE, text=True, env={**os.environ, "LC_ALL": "C"})
        try:
            flat = export("gray", "flat.pdf")
        finally:
            sampler.terminate()
        sampled = pidstat_peak_kib(sampler.communicate(timeout=10)[0])
        peak_after = max((peak_kib(pid) for pid in web), default=0)
        print(f"200-DPI flattened export of {hundred.name}: {flat:.1f} s, {(scratch / 'flat.pdf').stat().st_size // 1024} KiB; "
              f"web process resident memory during the export (pidstat -r, each second) at most {sampled // 1024} MiB; "
              f"peak since its start (VmHWM) {peak_after // 1024} MiB, {peak_before // 1024} MiB before the export")
    finally:
        # The display goes too when the program could not be started.
        if app:
            app.close()
        display.close()


main()
