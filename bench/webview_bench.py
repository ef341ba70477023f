"""What the benchmarks of the real program share: a private Xvfb, the program's web processes and
their peak memory, and LibreOffice-made PDFs of a given length."""
import os
import subprocess
import sys
import time
from pathlib import Path

REPO = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(REPO / "tests" / "e2e"))
import conftest  # noqa: E402


def libreoffice_pdf(scratch, pages, name):
    """A text document of `pages` pages converted to PDF by LibreOffice: 30 lines a page, each page
    ended by a form feed, which LibreOffice's text import turns into a page break. Made once."""
    pdf = scratch / f"{name}.pdf"
    if not pdf.exists():
        text = scratch / f"{name}.txt"
        blocks = ["\n".join(f"Page {page + 1}, ligne {i} du document de mesure." for i in range(30)) for page in range(pages)]
        text.write_text("\n\f".join(blocks), encoding="utf-8")
        subprocess.run(["soffice", "--headless", f"-env:UserInstallation=file://{scratch}/lo", "--convert-to", "pdf",
                        "--outdir", str(scratch), str(text)], check=True, capture_output=True, timeout=900)
    count = subprocess.run(["pdfinfo", str(pdf)], capture_output=True, check=True).stdout.decode()
    print(f"{pdf.name}: {[l for l in count.splitlines() if l.startswith('Pages')][0]}, {pdf.stat().st_size // 1024} KiB")
    return pdf


def web_process_pids(app):
    """The web processes of this program: descendants of its driver named by WebKit."""
    pids = []
    for pid in conftest._descendants(app.service.process.pid):
        try:
            if Path(f"/proc/{pid}/comm").read_text().startswith("WebKitWebProces"):
                pids.append(pid)
        except OSError:
            pass
    return pids


def peak_kib(pid):
    """The process's peak resident memory since its start (VmHWM), 0 once it is gone."""
    try:
        for line in Path(f"/proc/{pid}/status").read_text().splitlines():
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    except OSError:
        pass
    return 0


class Display:
    """VONE_TEST_DISPLAY when set, else a private Xvfb for the run."""

    def __init__(self, number=":97"):
        self.name = os.environ.get("VONE_TEST_DISPLAY")
        self.server = None
        if not self.name:
            self.server = subprocess.Popen(["Xvfb", number, "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
                                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(1)
            self.name = number

    def close(self):
        if self.server:
            self.server.terminate()
