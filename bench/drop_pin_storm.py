"""A PIN storm on the phone transfer server, on loopback (every address of 127/8 is a device of its own),
inside a network namespace of its own when run as root, so that nothing else on the machine shares it.

Fifty addresses send wrong PINs as fast as the server answers them, for DURATION seconds (60 by
default). Meanwhile a phone paired before the storm polls its page's state every 2.5 s with the PIN
its page holds, and, every 10 s, the person at the computer reads the status the Drop view shows and
pairs a new phone from a fresh address with the PIN read there. Printed: the guesses the server
compared (answered 403) and their rate, the answers the locks gave (429), the PIN's length before and
after, the time each pairing took, the paired phone's failures, the load average, and the chance that
guessing finds the PIN within an hour at the measured rate:
    30 / 900,000 for the six-digit PIN of the start (it receives at most 30 wrong PINs in all), plus
    guesses per hour / 9,000,000,000 for the ten-digit PIN that replaces it.

Usage: python3 bench/drop_pin_storm.py (INVOKE=path of velmarix-invoke, DURATION=seconds)."""
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

REPO = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(REPO / "tests" / "lan"))
import drop_harness  # noqa: E402

DURATION = float(os.environ.get("DURATION", "60"))
ADDRESSES = 50
START_BUDGET, START_SPACE, STORM_SPACE = 30, 900_000, 9_000_000_000


def status_of(port, target, source):
    """The status code of one GET from source, 0 when the exchange failed."""
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=10, source_address=(source, 0)) as s:
            s.sendall(f"GET {target} HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n\r\n".encode())
            answer = b""
            while len(answer) < 16 and (chunk := s.recv(4096)):
                answer += chunk
        return int(answer.split(b" ", 2)[1])
    except (OSError, ValueError, IndexError):
        return 0


def into_private_network():
    """As root, runs this script again in a new network namespace whose loopback is up; elsewhere
    returns and the storm runs on the machine's loopback."""
    if os.geteuid() != 0 or os.environ.get("VONE_PIN_STORM_INSIDE") == "1":
        return
    inner = "ip link set lo up && exec \"$0\" \"$1\""
    environment = dict(os.environ, VONE_PIN_STORM_INSIDE="1")
    completed = subprocess.run(["unshare", "--net", "--", "sh", "-c", inner, sys.executable, __file__],
                               env=environment, timeout=DURATION + 300)
    sys.exit(completed.returncode)


def main():
    if os.environ.get("VONE_PIN_STORM_INSIDE") == "1":
        print("inside a network namespace of its own", file=sys.stderr)
    scratch = Path(tempfile.mkdtemp(prefix="vone-pin-storm-"))
    # A copy, so that a rebuild during the run changes nothing under it.
    invoke = scratch / "velmarix-invoke"
    shutil.copy(os.environ.get("INVOKE") or drop_harness.INVOKE, invoke)
    drop_harness.INVOKE = str(invoke)
    runner = drop_harness.Runner(scratch)
    try:
        first = runner.value("drop_start", {"port": drop_harness.free_port_base()})
        port, start_pin = first["port"], first["pin"]
        assert status_of(port, f"/?pin={start_pin}", "127.0.2.1") == 200
        until = time.monotonic() + DURATION
        counts = {}
        lock = threading.Lock()

        def guesser(n):
            source, guess = f"127.0.1.{n + 1}", 100000 + n * 17_000
            while time.monotonic() < until:
                code = status_of(port, f"/?pin={guess}", source)
                guess += 1
                with lock:
                    counts[code] = counts.get(code, 0) + 1

        phone_failures, phone_polls = [], 0

        def phone():
            nonlocal phone_polls
            while time.monotonic() < until:
                phone_polls += 1
                if (code := status_of(port, f"/api/state?pin={start_pin}", "127.0.2.1")) != 200:
                    phone_failures.append(code)
                time.sleep(2.5)

        threads = [threading.Thread(target=guesser, args=(n,)) for n in range(ADDRESSES)]
        threads.append(threading.Thread(target=phone))
        began = time.monotonic()
        for t in threads:
            t.start()
        pairings = []
        shown = start_pin
        next_pairing = began + 5
        while time.monotonic() < until - 1:
            time.sleep(max(0.0, min(next_pairing, until - 1) - time.monotonic()))
            if time.monotonic() >= until - 1:
                break
            read_at = time.monotonic()
            shown = runner.value("drop_status")["pin"]  # what the Drop view shows at its next poll
            source = f"127.0.3.{len(pairings) + 1}"
            code = 0
            while code != 200 and time.monotonic() < read_at + 60:
                code = status_of(port, f"/?pin={shown}", source)
            pairings.append((len(shown), code, time.monotonic() - read_at))
            next_pairing = read_at + 10
        for t in threads:
            t.join(timeout=DURATION + 30)
        elapsed = time.monotonic() - began
        compared = counts.get(403, 0)
        per_hour = compared / elapsed * 3600
        chance = START_BUDGET / START_SPACE + per_hour / STORM_SPACE
        print(json.dumps({
            "seconds": round(elapsed, 1),
            "answers": {str(k): v for k, v in sorted(counts.items())},
            "compared_guesses_per_hour": round(per_hour),
            "pin_digits_before_after": [len(start_pin), len(shown)],
            "pairings_digits_status_seconds": [(d, c, round(s, 3)) for d, c, s in pairings],
            "paired_phone_failures": f"{len(phone_failures)} of {phone_polls} {phone_failures[:5]}",
            "chance_per_hour": f"{chance:.2e} (1 in {1 / chance:,.0f})",
            "load_average": os.getloadavg(),
        }))
    finally:
        runner.value("drop_stop")
        runner.close()
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    into_private_network()
    main()
