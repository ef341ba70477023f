"""Runs one browser sign-in through velmarix-invoke inside a fresh network and mount namespace.

Usage (as root, under `unshare -nm`): sign_in_in_namespace.py SETTINGS.json

The loopback interface is brought up, a hosts file naming the providers' hosts as 127.0.0.1 is
mounted over /etc/hosts, and the scripted HTTPS server answers on port 443 as the token endpoint
with the certificate for those names. Prints velmarix-invoke's reply line.
"""

import json
import os
import subprocess
import sys

settings = json.loads(open(sys.argv[1], encoding="utf-8").read())
subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
subprocess.run(["mount", "--bind", settings["hosts"], "/etc/hosts"], check=True)
server = subprocess.Popen(
    ["/usr/bin/python3", settings["server"], "--cert", settings["cert"], "--key", settings["key"],
     "--folder", settings["folder"], "--port", "443", "--connections", "1", "--time-limit", "60",
     "--replies", "token"],
    stdout=subprocess.PIPE, text=True)
try:
    assert server.stdout.readline().startswith("PORT 443")
    run = subprocess.run([settings["invoke"], "mail_oauth_browser_login", json.dumps(settings["args"])],
                         env=settings["env"], capture_output=True, text=True, timeout=60)
    sys.stdout.write(run.stdout)
finally:
    server.kill()
    server.wait()
