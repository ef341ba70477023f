"""The PDF studio's recognition sends nothing out: the program runs in a network namespace of its
own where loopback works and every packet towards another address is recorded (netns_recorder.py)."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

import pytest

HERE = Path(__file__).resolve().parent
NAMESPACE = ["unshare", "--user", "--map-root-user", "--net", "--mount", "--"]


def test_recognition_of_a_rendered_page_sends_no_packet_out():
    if not shutil.which("unshare") or subprocess.run([*NAMESPACE, "true"], capture_output=True, timeout=30).returncode:
        pytest.skip("network namespaces cannot be made here")
    folder = Path(tempfile.mkdtemp(prefix="vone-netns-"))
    record = folder / "record.json"
    try:
        inner = [sys.executable, "-m", "pytest", "-q", "-p", "no:cacheprovider", str(HERE / "pdf_ocr_inside.py")]
        # Our own display inside: the namespace holds its own loopback and abstract sockets.
        env = {k: v for k, v in os.environ.items() if k != "VONE_TEST_DISPLAY"}
        run = subprocess.run([*NAMESPACE, sys.executable, str(HERE / "netns_recorder.py"), str(record), "420", "--", *inner],
                             cwd=HERE, env=env, capture_output=True, timeout=480)
        output = run.stdout.decode(errors="replace")[-6000:] + run.stderr.decode(errors="replace")[-3000:]
        assert record.exists(), output
        result = json.loads(record.read_text())
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    if "unavailable" in result:
        pytest.skip(result["unavailable"])
    # The recorder sees a lookup and a connection made in the namespace...
    seen = {(p["proto"], p["dest"], p["port"]) for p in result["control"]}
    assert {("udp", "10.254.0.53", 53), ("tcp", "192.0.2.1", 443)} <= seen, result["control"]
    # ...the recognition found the page's words, and nothing of the program tried to leave the machine.
    assert result["returncode"] == 0, output
    assert result["packets"] == [], result["packets"]
