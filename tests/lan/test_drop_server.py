"""The transfer server as a phone reaches it: the drop_* commands run by velmarix-invoke, then curl
and raw sockets from several loopback addresses. One server for the whole file, as in the program;
the tests run in file order, and the PIN storm comes after the restarts."""
import json
import re
import socket
import struct
import subprocess
import time
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

import pytest

from drop_harness import (Runner, connect, exchange, fixed_head, free_port_base, get, read_all, split_answer,
                          status_code)

LOCKED_TEXT = "Trop de tentatives PIN. Reessayez dans 30 secondes."


@pytest.fixture(scope="module")
def runner(tmp_path_factory):
    r = Runner(tmp_path_factory.mktemp("drop"))
    yield r
    r.close()


@pytest.fixture(scope="module")
def server(runner):
    base = free_port_base()
    status = runner.value("drop_start", {"port": base})
    return {"port": status["port"], "pin": status["pin"], "base": base}


def curl(args, source="127.0.0.1"):
    run = subprocess.run(["curl", "-s", "--max-time", "30", "--interface", source, "-D", "-"] + args,
                         capture_output=True, timeout=60)
    return split_answer(run.stdout)


def url(server, path, **query):
    pairs = "&".join(f"{k}={v}" for k, v in query.items())
    return f"http://127.0.0.1:{server['port']}{path}" + (f"?{pairs}" if pairs else "")


def test_status_before_the_first_start(runner):
    status = runner.value("drop_status")
    assert list(status) == ["running", "port", "localIp", "pin", "pairUrl", "inboxDir", "sharedFiles",
                            "receivedFiles", "sharedNote"]
    assert status["running"] is False and status["pairUrl"] == "" and status["port"] == 8098
    assert re.fullmatch(r"[1-9]\d{5}", status["pin"])
    assert status["inboxDir"] == str(runner.inbox)
    assert runner.inbox.is_dir()


def test_start_draws_a_six_digit_pin_and_a_second_start_changes_nothing(runner, server):
    status = runner.value("drop_status")
    assert status["running"] is True
    assert status["port"] == server["base"]
    assert re.fullmatch(r"[1-9]\d{5}", server["pin"])
    assert status["pairUrl"] == f"http://{status['localIp']}:{server['port']}/?pin={server['pin']}"
    again = runner.value("drop_start", {"port": 80})
    assert (again["port"], again["pin"], again["running"]) == (server["port"], server["pin"], True)
    bad = runner.call("drop_start", {"port": 70000})
    assert bad["ok"] is False


def test_missing_or_empty_pin_gets_the_pin_page_and_counts_nothing(runner, server):
    for target in ["/", "/?pin=", "/api/state", "/?pinx=1"] * 3:
        head, body = get(server["port"], target, source="127.0.0.9")
        assert head == fixed_head("403 Forbidden", "text/html; charset=utf-8", len(body))
        assert body.startswith(b"<!DOCTYPE html><html lang='fr'>")
        assert b"Entrez le code PIN a 6 chiffres affiche sur votre ordinateur." in body
    head, _ = get(server["port"], f"/?pin={server['pin']}", source="127.0.0.9")
    assert status_code(head) == 200


def test_five_wrong_pins_lock_one_address_while_another_is_served(server):
    for _ in range(5):
        head, _ = curl([url(server, "/", pin="0000")], source="127.0.0.2")
        assert status_code(head) == 403
    head, body = curl([url(server, "/", pin=server["pin"])], source="127.0.0.2")
    assert head == fixed_head("429 Too Many Requests", "text/plain; charset=utf-8", len(LOCKED_TEXT.encode()))
    assert body.decode() == LOCKED_TEXT
    head, _ = curl([url(server, "/api/state", pin=server["pin"])], source="127.0.0.3")
    assert status_code(head) == 200
    # Four wrong, one right, four wrong: the right PIN cleared the count.
    for pin in ["1", "2", "3", "4", server["pin"], "1", "2", "3", "4"]:
        head, _ = curl([url(server, "/", pin=pin)], source="127.0.0.4")
        assert status_code(head) == (200 if pin == server["pin"] else 403)
    head, _ = curl([url(server, "/", pin=server["pin"])], source="127.0.0.4")
    assert status_code(head) == 200


def test_a_burst_of_parallel_wrong_pins_is_all_counted_before_any_is_compared(server):
    def attempt(_):
        try:
            head, _ = get(server["port"], "/?pin=0001", source="127.0.0.5")
            return status_code(head)
        except OSError:
            return 0

    with ThreadPoolExecutor(max_workers=50) as pool:
        codes = list(pool.map(attempt, range(200)))
    # At most five wrong PINs were ever compared; the others were locked out or turned away at the door.
    assert codes.count(403) <= 5
    assert set(codes) <= {0, 403, 429}
    assert codes.count(429) > 0
    final = 0
    for _ in range(50):
        head, _ = get(server["port"], f"/?pin={server['pin']}", source="127.0.0.5")
        final = status_code(head)
        if final:
            break
        time.sleep(0.1)
    assert final == 429


def post_upload(server, body: bytes, name=None):
    target = f"/upload?pin={server['pin']}" + (f"&name={name}" if name is not None else "")
    return get(server["port"], target, method="POST", body=body)


def test_upload_names(runner, server):
    before = int(time.time())
    cases = [
        ("photo.jpg", "photo.jpg"), ("photo.jpg", "photo_1.jpg"),
        ("archive.tar.gz", "archive.tar.gz"), ("archive.tar.gz", "archive.tar_1.gz"),
        (".bashrc", ".bashrc"), (".bashrc", ".bashrc_1"),
        ("..%2F..%2Fetc%2Fpasswd", "____etc_passwd"), ("../../etc/passwd", "____etc_passwd_1"),
        (None, "fichier"), (None, "fichier_1"), (None, "fichier_2"),
        ("%2541", "A"), ("r%C3%A9sum%C3%A9+(final).pdf", "résumé (final).pdf"),
        ("a" * 300, "a" * 180),
    ]
    for raw, stored in cases:
        head, answer = post_upload(server, b"hello", raw)
        assert status_code(head) == 200, raw
        assert head == fixed_head("200 OK", "application/json; charset=utf-8", len(answer))
        assert answer.decode() == json.dumps({"name": stored, "ok": True, "size": 5}, separators=(",", ":"),
                                             ensure_ascii=False)
        assert (runner.inbox / stored).read_bytes() == b"hello"
    head, answer = post_upload(server, b"x", "%20%20")
    name = json.loads(answer)["name"]
    assert re.fullmatch(r"fichier_(\d+)\.bin", name) and int(name[8:-4]) >= before
    assert not (runner.home.parent / "etc").exists()
    status = runner.value("drop_status")
    assert status["receivedFiles"][0]["name"] == name
    assert status["receivedFiles"][1]["name"] == "a" * 180
    assert status["receivedFiles"][1]["path"] == str(runner.inbox / ("a" * 180))
    assert re.fullmatch(r"\d\d:\d\d:\d\d", status["receivedFiles"][0]["receivedAt"])


def test_upload_sizes_and_bodies(runner, server):
    port, pin = server["port"], server["pin"]
    bad = '{"error":"Taille invalide"}'
    for length in ["0", "1073741825", "-1", "abc"]:
        answer = exchange(port, f"POST /upload?pin={pin}&name=size.bin HTTP/1.1\r\nContent-Length: {length}\r\n\r\n".encode())
        head, body = split_answer(answer)
        assert head == fixed_head("400 Bad Request", "application/json; charset=utf-8", len(bad)), length
        assert body.decode() == bad
    # A chunked body announces no length.
    head, _ = curl(["-H", "Transfer-Encoding: chunked", "--data-binary", "abc", url(server, "/upload", pin=pin, name="c.bin")])
    assert status_code(head) == 400
    # "+12" is 12; bytes after the body are ignored.
    answer = exchange(port, f"POST /upload?pin={pin}&name=plus.bin HTTP/1.1\r\nContent-Length: +12\r\n\r\n".encode()
                      + b"0123456789ABextra bytes")
    assert json.loads(split_answer(answer)[1]) == {"name": "plus.bin", "ok": True, "size": 12}
    assert (runner.inbox / "plus.bin").read_bytes() == b"0123456789AB"
    # A head in small pieces, its body in later segments.
    request = f"POST /upload?pin={pin}&name=pieces.bin HTTP/1.1\r\nContent-Length: 100\r\n\r\n".encode() + b"p" * 100
    answer = exchange(port, request, pieces=10, pause=0.002)
    assert json.loads(split_answer(answer)[1])["size"] == 100
    # The largest size is accepted; a phone that stops sending early keeps what arrived, recorded.
    with connect(port) as s:
        s.sendall(f"POST /upload?pin={pin}&name=big.bin HTTP/1.1\r\nContent-Length: 1073741824\r\n\r\n".encode()
                  + b"b" * 70000)
        s.shutdown(socket.SHUT_WR)
        head, body = split_answer(read_all(s))
    assert status_code(head) == 200 and json.loads(body) == {"name": "big.bin", "ok": True, "size": 70000}
    assert runner.value("drop_status")["receivedFiles"][0]["size"] == 70000
    # A connection reset in the middle of the body leaves the partial file on disk, unrecorded.
    count = len(runner.value("drop_status")["receivedFiles"])
    s = connect(port)
    s.sendall(f"POST /upload?pin={pin}&name=cut.bin HTTP/1.1\r\nContent-Length: 1000\r\n\r\n".encode() + b"c" * 100)
    deadline = time.monotonic() + 10
    while not (runner.inbox / "cut.bin").exists() and time.monotonic() < deadline:
        time.sleep(0.02)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    s.close()
    while (runner.inbox / "cut.bin").stat().st_size < 100 and time.monotonic() < deadline:
        time.sleep(0.02)
    time.sleep(0.3)
    assert (runner.inbox / "cut.bin").read_bytes() == b"c" * 100
    assert len(runner.value("drop_status")["receivedFiles"]) == count


def test_note_limits_and_drop_status(runner, server):
    port, pin = server["port"], server["pin"]
    head, body = get(port, f"/api/note?pin={pin}", method="POST", body=b"n" * 32769)
    assert head == fixed_head("413 Payload Too Large", "text/plain", 16) and body == b"Note trop longue"
    head, body = get(port, f"/api/note?pin={pin}", method="POST", body=b"n" * 32768)
    assert head == fixed_head("200 OK", "application/json; charset=utf-8", 11) and body == b'{"ok":true}'
    assert runner.value("drop_status")["sharedNote"] == "n" * 32000  # accepted, then cut to 32000 characters
    # Invalid UTF-8 is replaced, multi-byte characters count once each.
    head, _ = get(port, f"/api/note?pin={pin}", method="POST", body="é".encode() * 16000 + b"\xff")
    assert runner.value("drop_status")["sharedNote"] == "é" * 16000 + "\ufffd"
    head, _ = get(port, f"/api/note?pin={pin}", method="POST", body=b"")
    assert status_code(head) == 200 and runner.value("drop_status")["sharedNote"] == ""
    assert runner.value("drop_set_note", {"note": "x" * 40000})["sharedNote"] == "x" * 32000


def test_state_downloads_and_unknown_routes(runner, server, tmp_path):
    port, pin = server["port"], server["pin"]
    folder = tmp_path / "offered"
    folder.mkdir()
    (folder / "résumé (final).pdf").write_bytes(b"%PDF" * 1000)
    (folder / 'say "hi".txt').write_bytes(b"hi")
    (folder / "empty").write_bytes(b"")
    paths = [str(folder), str(folder / "missing"), str(folder / "résumé (final).pdf"), str(folder / 'say "hi".txt'),
             str(folder / "empty")]
    shared = runner.value("drop_set_files", {"paths": paths})["sharedFiles"]
    assert [f["id"] for f in shared] == [3, 4, 5]
    runner.value("drop_set_note", {"note": "lien <b>é</b>"})
    received = len(runner.value("drop_status")["receivedFiles"])
    head, body = get(port, f"/api/state?pin={pin}")
    expected = ('{"receivedCount":%d,"sharedFiles":[{"id":3,"name":"résumé (final).pdf","path":"%s","size":4000},'
                '{"id":4,"name":"say \\"hi\\".txt","path":"%s","size":2},{"id":5,"name":"empty","path":"%s","size":0}],'
                '"sharedNote":"lien <b>é</b>"}') % (received, paths[2], paths[3].replace('"', '\\"'), paths[4])
    assert head == fixed_head("200 OK", "application/json; charset=utf-8", len(expected.encode()))
    assert body.decode() == expected

    head, body = curl([url(server, "/download/3", pin=pin)])
    assert head == ("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: 4000\r\n"
                    "Content-Disposition: attachment; filename=\"r_sum_ _final_.pdf\"\r\n"
                    "X-Content-Type-Options: nosniff\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n")
    assert body == b"%PDF" * 1000
    head, body = curl([url(server, "/download/4", pin=pin)])
    assert 'filename="say _hi_.txt"' in head and body == b"hi"
    head, body = curl([url(server, "/download/5", pin=pin)])
    assert "Content-Length: 0\r\n" in head and body == b""
    for target in ["/download/abc", "/download/0", "/download/", "/download/1", "/download/99"]:
        head, body = get(port, f"{target}?pin={pin}")
        assert head == fixed_head("404 Not Found", "text/plain", 11) and body == b"Introuvable", target
    for method, target in [("GET", "/favicon.ico"), ("HEAD", "/"), ("get", "/"), ("PUT", "/upload"),
                           ("GET", "/upload"), ("POST", "/")]:
        head, body = get(port, f"{target}?pin={pin}", method=method)
        assert head == fixed_head("404 Not Found", "text/plain", 9) and body == b"Not Found", (method, target)
    head, body = get(port, f"/?pin={pin}")
    assert head == fixed_head("200 OK", "text/html; charset=utf-8", len(body))
    assert f'const PIN = "{pin}";'.encode() in body
    # A shared file that changed after the list was set is sent as the head announced.
    (folder / "empty").write_bytes(b"grown")
    runner.value("drop_set_files", {"paths": [str(folder / "empty")]})
    head, body = curl([url(server, "/download/1", pin=pin)])
    assert "Content-Length: 5\r\n" in head and body == b"grown"


def test_heads_in_pieces_and_too_large(server):
    port, pin = server["port"], server["pin"]
    answer = exchange(port, f"GET /api/state?pin={pin} HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Pad: {'p' * 200}\r\n\r\n".encode(),
                      pieces=10, pause=0.001)
    assert status_code(split_answer(answer)[0]) == 200
    with connect(port) as s:
        try:
            s.sendall(b"GET / HTTP/1.1\r\nX: " + b"a" * 70000)
        except OSError:
            pass
        assert not read_all(s, timeout=15)


def test_hostile_connections_beside_a_normal_client(runner, server):
    """Idle connections, heads that never end and uploads that trickle (with the right PIN) are held
    open while a normal client asks; then the trickling uploads are cut, their partial files kept
    unrecorded, and the connections without a whole head closed unanswered at its deadline."""
    port, pin = server["port"], server["pin"]
    trickle = f"POST /upload?pin={pin}&name=trickle.bin HTTP/1.1\r\nContent-Length: 100000\r\n\r\nx".encode()
    rows = [
        # name, network, addresses, connections per address, bytes each sends before keeping still
        ("idle", "127.0.3.", 10, 20, b""),
        ("slow head", "127.0.4.", 50, 4, b"GET / HTTP/1.1\r\nX-Slow: "),
        ("slow body", "127.0.5.", 2, 8, trickle),
    ]
    received = len(runner.value("drop_status")["receivedFiles"])
    held = {}
    for name, network, addresses, per_address, sent in rows:
        held[name] = []
        for a in range(1, addresses + 1):
            for _ in range(per_address):
                s = connect(port, source=f"{network}{a}", timeout=40)
                if sent:
                    s.sendall(sent)
                held[name].append(s)
        for i in range(3):
            head, _ = get(port, f"/api/state?pin={pin}", source=f"127.0.2.{i + 1}")
            assert status_code(head) == 200, name
    # Each trickling upload is cut once a window passes below the minimum rate: no answer, and its
    # partial file stays in the inbox unrecorded.
    for s in held["slow body"]:
        assert not read_all(s, timeout=40)
    assert sorted(p.stat().st_size for p in runner.inbox.glob("trickle*.bin")) == [1] * 16
    assert len(runner.value("drop_status")["receivedFiles"]) == received
    for s in held["slow head"][-20:] + held["idle"][-20:]:
        assert not read_all(s, timeout=40)
    for sockets in held.values():
        for s in sockets:
            s.close()
    head, _ = get(port, f"/?pin={pin}", source="127.0.2.1")
    assert status_code(head) == 200


def test_open_inbox_creates_the_folder_and_hands_it_to_the_opener(runner):
    inbox = runner.inbox
    for item in inbox.iterdir():
        item.unlink()
    inbox.rmdir()
    assert runner.value("drop_open_inbox") is True
    assert inbox.is_dir()
    # The opener runs without being waited for: its log line comes when it has run.
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline and not (runner.opener_log.exists()
                                               and runner.opener_log.read_text().endswith("\n")):
        time.sleep(0.02)
    assert runner.opener_log.read_text().splitlines()[-1] == str(inbox)


def test_stop_then_the_port_walk(runner, server):
    port = server["port"]
    stopped = runner.value("drop_stop")
    assert stopped["running"] is False and stopped["pairUrl"] == "" and stopped["pin"] == server["pin"]
    deadline = time.monotonic() + 5
    refused = False
    while not refused and time.monotonic() < deadline:
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
        except ConnectionRefusedError:
            refused = True
        except ConnectionResetError:
            pass  # accepted by the listener's queue as it was being closed
        time.sleep(0.02)
    assert refused

    base = free_port_base()
    held = []
    for p in range(base, base + 2):
        s = socket.socket()
        s.bind(("0.0.0.0", p))
        s.listen()
        held.append(s)
    status = runner.value("drop_start", {"port": base})
    assert status["port"] == base + 2
    head, _ = get(base + 2, f"/?pin={status['pin']}")
    assert status_code(head) == 200
    runner.value("drop_stop")
    for s in held:
        s.close()

    base = free_port_base()
    held = []
    for p in range(base, base + 16):
        s = socket.socket()
        s.bind(("0.0.0.0", p))
        held.append(s)
    reply = runner.call("drop_start", {"port": base})
    assert reply == {"id": reply["id"], "ok": False, "error": "Aucun port réseau disponible pour Velmarix Drop."}
    assert runner.value("drop_status")["running"] is False
    held.pop().close()
    status = runner.value("drop_start", {"port": base})
    assert status["port"] == base + 15 and status["running"] is True
    server.update(port=status["port"], pin=status["pin"])
    for s in held:
        s.close()


def test_a_pin_storm_draws_a_long_pin_and_the_paired_phone_keeps_working(runner, server):
    port, pin = server["port"], server["pin"]
    head, _ = get(port, f"/?pin={pin}", source="127.0.2.1")  # the phone, paired before the storm
    assert status_code(head) == 200
    # Fifty addresses guess until each is locked out: 250 guesses, far past the budget of 30.
    codes = []
    for i in range(250):
        head, _ = get(port, f"/?pin={100000 + i}", source=f"127.0.1.{i % 50 + 1}")
        codes.append(status_code(head))
    assert set(codes) <= {403, 429} and codes.count(403) == 250 - codes.count(429)
    status = runner.value("drop_status")
    new_pin = status["pin"]
    assert status["running"] is True and re.fullmatch(r"[1-9]\d{9}", new_pin)
    assert status["pairUrl"].endswith(f":{port}/?pin={new_pin}")
    # The old PIN opens nothing for a new phone and the new one does at once; the paired phone goes on
    # with the PIN its page holds.
    head, _ = get(port, f"/?pin={pin}", source="127.0.2.2")
    assert status_code(head) == 403
    head, body = get(port, f"/?pin={new_pin}", source="127.0.2.2")
    assert status_code(head) == 200 and f'const PIN = "{new_pin}";'.encode() in body
    head, body = get(port, f"/api/state?pin={pin}", source="127.0.2.1")
    assert status_code(head) == 200 and b'"receivedCount"' in body
    # The long PIN is not replaced again by a second storm.
    for i in range(100):
        get(port, f"/?pin={i}", source=f"127.0.3.{i % 20 + 1}")
    assert runner.value("drop_status")["pin"] == new_pin
    server.update(pin=new_pin)


HOSTILE_DROP_REQUESTS = [
    # (what, method, target, extra header lines, Host or None for the server's own, status, body)
    ("foreign Host", "GET", "/?pin={pin}", "", "attacker.example", 421, b"Misdirected Request"),
    ("foreign Host with the port", "GET", "/api/state?pin={pin}", "", "attacker.example:{port}", 421,
     b"Misdirected Request"),
    ("foreign Host, upload", "POST", "/upload?pin={pin}&name=rebind.bin", "", "evil.example", 421, None),
    ("own address, other port", "GET", "/?pin={pin}", "", "127.0.0.1:1", 421, None),
    ("foreign Origin, note", "POST", "/api/note?pin={pin}", "Origin: http://attacker.example\r\n", None, 403,
     b"Forbidden"),
    ("null Origin, upload", "POST", "/upload?pin={pin}&name=null.bin", "Origin: null\r\n", None, 403, b"Forbidden"),
    ("own name on another port as Origin", "POST", "/api/note?pin={pin}", "Origin: http://127.0.0.1:1\r\n", None,
     403, b"Forbidden"),
    ("foreign Origin on a read", "GET", "/api/state?pin={pin}", "Origin: http://attacker.example\r\n", None, 200,
     None),
    ("own Origin, note", "POST", "/api/note?pin={pin}", "Origin: http://127.0.0.1:{port}\r\n", None, 200,
     b'{"ok":true}'),
]


def test_hostile_requests_are_refused_while_the_phone_is_served(runner, server):
    port, pin = server["port"], server["pin"]
    runner.value("drop_set_note", {"note": "avant"})
    for what, method, target, headers, host, expected, expected_body in HOSTILE_DROP_REQUESTS:
        fill = {"pin": pin, "port": port}
        head, body = get(port, target.format(**fill), source="127.0.4.1", method=method, body=b"hostile",
                         headers=headers.format(**fill), host=host.format(**fill) if host else None)
        assert status_code(head) == expected, what
        if expected_body is not None:
            assert body == expected_body, what
        phone, _ = curl([url(server, "/api/state", pin=pin)], source="127.0.4.2")
        assert status_code(phone) == 200, what
    # Only the own Origin's note got through, and nothing was stored from the refused uploads.
    assert runner.value("drop_status")["sharedNote"] == "hostile"
    assert not (runner.inbox / "rebind.bin").exists() and not (runner.inbox / "null.bin").exists()
    # Wrong PINs under a foreign Host are not even counted against the address.
    for _ in range(6):
        head, _ = get(port, "/?pin=1", source="127.0.4.3", host="attacker.example")
        assert status_code(head) == 421
    head, _ = get(port, f"/?pin={pin}", source="127.0.4.3")
    assert status_code(head) == 200


def test_senders_outside_the_local_networks_are_closed_unanswered(tmp_path):
    if subprocess.run(["unshare", "-n", "true"], capture_output=True, timeout=10).returncode != 0:
        pytest.skip("network namespaces need root")
    here = Path(__file__).resolve().parent
    run = subprocess.run(["unshare", "-n", "/usr/bin/python3", str(here / "drop_outside_sender.py"), str(tmp_path)],
                         capture_output=True, text=True, timeout=120, cwd=here)
    assert run.returncode == 0, run.stderr
    answers = json.loads(run.stdout.strip().splitlines()[-1])
    assert answers == {"10.9.0.2": "HTTP/1.1 403 Forbidden", "203.0.113.9": ""}
