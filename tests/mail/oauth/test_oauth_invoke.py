"""mail_oauth_browser_login through velmarix-invoke, with the providers' real host names.

Each sign-in runs in a network and mount namespace of its own: the token hosts resolve to
127.0.0.1 there, where a TLS server with a certificate from a throw-away authority answers on
port 443, and a stand-in browser (browser/xdg-open) plays the provider's redirect. Skipped where
namespaces cannot be made.
"""

import json
import os
import re
import subprocess
from pathlib import Path

import pytest

HERE = Path(__file__).resolve().parent
PEERS = Path(os.environ["VONE_TEST_PEERS_DIR"])
INVOKE = os.environ["VELMARIX_INVOKE"]
HOSTS = ["login.microsoftonline.com", "accounts.google.com", "oauth2.googleapis.com"]


def namespaces_allowed():
    try:
        return subprocess.run(["unshare", "-nm", "true"], capture_output=True, timeout=10).returncode == 0
    except (OSError, subprocess.TimeoutExpired):
        return False


pytestmark = pytest.mark.skipif(not namespaces_allowed(), reason="network namespaces are not allowed here")


@pytest.fixture(scope="module")
def pki(tmp_path_factory):
    folder = tmp_path_factory.mktemp("pki")
    subprocess.run(["/usr/bin/python3", PEERS / "test_pki.py", folder, *HOSTS], check=True, timeout=60)
    return folder


def sign_in(tmp_path, pki, provider, play, token_answer):
    peer = tmp_path / "peer"
    peer.mkdir()
    (peer / "token.http").write_bytes(token_answer.encode())
    (tmp_path / "hosts").write_text("127.0.0.1 localhost " + " ".join(HOSTS) + "\n")
    (tmp_path / "no-certs").mkdir()
    log = tmp_path / "opener.log"
    env = {
        "PATH": f"{HERE / 'browser'}:{os.environ['PATH']}",
        "HOME": str(tmp_path),
        "XDG_CONFIG_HOME": str(tmp_path / "config"),
        "SSL_CERT_FILE": str(pki / "ca.pem"),
        "SSL_CERT_DIR": str(tmp_path / "no-certs"),
        "VONE_FAKE_OPENER_LOG": str(log),
        "VONE_FAKE_BROWSER_PLAY": play,
    }
    settings = tmp_path / "settings.json"
    settings.write_text(json.dumps({
        "hosts": str(tmp_path / "hosts"), "server": str(PEERS / "https_server.py"),
        "cert": str(pki / "named.pem"), "key": str(pki / "named.key"), "folder": str(peer),
        "invoke": INVOKE, "env": env,
        "args": {"provider": provider, "clientId": " client-7 ", "clientSecret": ""},
    }))
    run = subprocess.run(["unshare", "-nm", "/usr/bin/python3", HERE / "sign_in_in_namespace.py", settings],
                         capture_output=True, text=True, timeout=120)
    assert run.stdout, run.stderr
    request = (peer / "token.request").read_bytes().decode() if (peer / "token.request").exists() else ""
    return json.loads(run.stdout), log.read_text(), request


def test_token_comes_back_from_the_providers_token_host(tmp_path, pki):
    reply, opened, request = sign_in(tmp_path, pki, "outlook", "success",
                                     'HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n'
                                     '{"token_type":"Bearer","access_token":"EwB4A8l6","refresh_token":"M.C5"}')
    assert reply == {"ok": True, "value": "EwB4A8l6"}
    url = opened.strip()
    assert url.startswith("https://login.microsoftonline.com/common/oauth2/v2.0/authorize?client_id=client-7"
                          "&redirect_uri=http://127.0.0.1:")
    assert request.startswith("POST /common/oauth2/v2.0/token HTTP/1.1\r\nHost: login.microsoftonline.com\r\n")
    body = request.split("\r\n\r\n", 1)[1]
    assert re.fullmatch(r"code=4/0AbCd&client_id=client-7&redirect_uri=http://127\.0\.0\.1:\d+/callback"
                        r"&grant_type=authorization_code&code_verifier=[A-Za-z0-9_-]{43}", body)


@pytest.mark.parametrize("play, answer, expected", [
    ("forged-state", "", "Autorisation refusée ou annulée dans le navigateur."),
    ("refused", "", "Autorisation refusée ou annulée dans le navigateur."),
    ("success", 'HTTP/1.1 400 Bad Request\r\n\r\n{"error":"invalid_grant","error_description":"AADSTS70000"}',
     "Le serveur OAuth a refusé l’échange (AADSTS70000)."),
])
def test_failed_sign_ins_reply_their_texts(tmp_path, pki, play, answer, expected):
    reply, opened, request = sign_in(tmp_path, pki, "gmail", play, answer)
    assert reply == {"ok": False, "error": expected}
    assert opened.startswith("https://accounts.google.com/o/oauth2/v2/auth?client_id=client-7&")
    assert (request != "") == (play == "success")
