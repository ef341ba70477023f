"""Runs a command in a network namespace whose only way out is recorded.

    unshare --user --map-root-user --net --mount -- python3 netns_recorder.py RECORD.json SECONDS -- COMMAND...

Inside the fresh namespace, loopback is brought up and every other address, IPv4 and IPv6, is routed
into a tun device that this process reads: each TCP or UDP packet sent towards another machine is
recorded with its destination. Names resolve through a nameserver reached by that same route, so a
lookup is recorded too. Before the command runs, a lookup and a connection of our own prove that the
recorder sees them. RECORD.json receives {"control": [...], "packets": [...], "returncode": n}, or
{"unavailable": reason} where no tun device can be made. The command's own output goes to this
process's output; the command and whatever it started are ended after SECONDS.
"""
import fcntl
import json
import os
import select
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time

TUNSETIFF = 0x400454CA
IFF_TUN = 0x0001
IFF_NO_PI = 0x1000
DEVICE = "rec0"
NAMESERVER = "10.254.0.53"
CONTROL_HOST = "192.0.2.1"  # TEST-NET-1: never routed anywhere
CONTROL_PORT = 443


def ip(*args, check=True):
    subprocess.run(["ip", *args], check=check, timeout=10, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def own_namespace() -> bool:
    """Whether this process sits in a network namespace holding nothing but loopback."""
    with open("/proc/self/net/dev", encoding="ascii") as table:
        names = [line.split(":")[0].strip() for line in table.readlines()[2:]]
    return names == ["lo"]


def parse(packet: bytes):
    """Protocol, destination and port of an IPv4 or IPv6 packet; None for the kernel's own ICMP."""
    version = packet[0] >> 4
    if version == 4:
        proto, header = packet[9], (packet[0] & 0x0F) * 4
        dest = socket.inet_ntop(socket.AF_INET, packet[16:20])
    elif version == 6:
        proto, header = packet[6], 40
        dest = socket.inet_ntop(socket.AF_INET6, packet[24:40])
    else:
        return {"proto": f"version {version}"}
    if proto not in (6, 17):
        # Router solicitations, neighbour and multicast listener messages come from the kernel.
        return None
    port = struct.unpack("!H", packet[header + 2:header + 4])[0] if len(packet) >= header + 4 else None
    record = {"proto": "tcp" if proto == 6 else "udp", "dest": dest, "port": port}
    if proto == 17 and port == 53:
        record["name"] = question_name(packet[header + 8:])
    return record


def question_name(message: bytes) -> str:
    """The name a DNS query asks about, for the record."""
    labels, at = [], 12
    while at < len(message) and message[at] and len(labels) < 64:
        size = message[at]
        labels.append(message[at + 1:at + 1 + size].decode("ascii", "replace"))
        at += 1 + size
    return ".".join(labels)


class Recorder(threading.Thread):
    def __init__(self, tun_fd):
        super().__init__(daemon=True)
        self.fd = tun_fd
        self.packets = []
        self.lock = threading.Lock()
        self.stopped = False

    def run(self):
        while not self.stopped:
            ready, _, _ = select.select([self.fd], [], [], 0.2)
            if not ready:
                continue
            try:
                packet = os.read(self.fd, 65536)
            except OSError:
                return
            record = parse(packet)
            if record is not None:
                with self.lock:
                    self.packets.append(record)

    def take(self):
        with self.lock:
            taken, self.packets = self.packets, []
        return taken


def open_tun():
    fd = os.open("/dev/net/tun", os.O_RDWR)
    fcntl.ioctl(fd, TUNSETIFF, struct.pack("16sH", DEVICE.encode(), IFF_TUN | IFF_NO_PI))
    ip("link", "set", "lo", "up")
    ip("link", "set", DEVICE, "up")
    ip("addr", "add", "10.254.0.1/24", "dev", DEVICE)
    ip("route", "add", "default", "dev", DEVICE)
    # IPv6 may be switched off in the kernel; then nothing can leave through it either.
    ip("-6", "addr", "add", "fd54::1/64", "dev", DEVICE, "nodad", check=False)
    ip("-6", "route", "add", "default", "dev", DEVICE, check=False)
    return fd


def resolve_through_the_device():
    """Points name resolution at a nameserver behind the device, in this mount namespace only."""
    conf = tempfile.NamedTemporaryFile("w", prefix="resolv-", suffix=".conf", delete=False)
    conf.write(f"nameserver {NAMESERVER}\noptions timeout:1 attempts:1\n")
    conf.close()
    subprocess.run(["mount", "--bind", conf.name, "/etc/resolv.conf"], check=True, timeout=10)


def control(recorder):
    """A lookup and a connection of our own, which the recorder must see."""
    subprocess.run(["getent", "ahostsv4", "controle.invalid"], timeout=15, stdout=subprocess.DEVNULL, check=False)
    probe = socket.socket()
    probe.settimeout(0.5)
    try:
        probe.connect((CONTROL_HOST, CONTROL_PORT))
    except OSError:
        pass
    finally:
        probe.close()
    deadline = time.monotonic() + 5
    seen = []
    while time.monotonic() < deadline:
        seen += recorder.take()
        if {("udp", NAMESERVER, 53), ("tcp", CONTROL_HOST, CONTROL_PORT)} <= {(p["proto"], p.get("dest"), p.get("port")) for p in seen}:
            break
        time.sleep(0.1)
    return seen


def main():
    record_path, seconds, separator, *command = sys.argv[1:]
    if separator != "--" or not command:
        sys.exit(__doc__)
    if not own_namespace():
        sys.exit("refusing to change routes: this is not a network namespace of its own")
    try:
        tun = open_tun()
    except OSError as error:
        # No tun device here (or no right to make one): nothing can be recorded, which is not a failure.
        with open(record_path, "w", encoding="utf-8") as out:
            json.dump({"unavailable": f"tun device: {error}"}, out)
        sys.exit(0)
    recorder = Recorder(tun)
    recorder.start()
    resolve_through_the_device()
    result = {"control": control(recorder)}
    child = subprocess.Popen(command, start_new_session=True)
    try:
        returncode = child.wait(timeout=float(seconds))
    except subprocess.TimeoutExpired:
        returncode = "timeout"
    # Whatever the command left behind in its session ends with it.
    try:
        os.killpg(child.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    child.wait()
    time.sleep(0.5)
    recorder.stopped = True
    result.update(packets=recorder.take(), returncode=returncode)
    with open(record_path, "w", encoding="utf-8") as out:
        json.dump(result, out)
    sys.exit(0 if returncode == 0 else 1)


if __name__ == "__main__":
    main()
