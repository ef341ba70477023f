#!/usr/bin/env python3
"""Runs commands alternately, several times each, and prints for each one the median wall time, the
median CPU time (user + system of the process and its children) and the largest peak memory, then the
ratio of the first to the second. A command given with --answer gets that text typed on a terminal
each time it asks for it (for programs that read a passphrase from the terminal only)."""
import argparse
import json
import os
import pty
import resource
import select
import statistics
import subprocess
import sys
import time


def run_plain(argv, stdin_path):
    stdin = open(stdin_path, "rb") if stdin_path else subprocess.DEVNULL
    started = time.monotonic()
    proc = subprocess.Popen(argv, stdin=stdin, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.monotonic() - started
    proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode != 0:
        sys.exit(f"{argv[0]} exited with {proc.returncode}")
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss * 1024


def run_with_terminal(argv, answer, prompt):
    started = time.monotonic()
    pid, fd = pty.fork()
    if pid == 0:
        os.execvp(argv[0], argv)
    seen = b""
    while True:
        ready, _, _ = select.select([fd], [], [], 60)
        if not ready:
            sys.exit(f"{argv[0]} did not answer")
        try:
            chunk = os.read(fd, 4096)
        except OSError:
            break
        if not chunk:
            break
        seen += chunk
        while prompt.encode() in seen:
            seen = seen.split(prompt.encode(), 1)[1]
            os.write(fd, answer.encode() + b"\n")
    _, status, usage = os.wait4(pid, 0)
    wall = time.monotonic() - started
    os.close(fd)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{argv[0]} exited with {os.waitstatus_to_exitcode(status)}")
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss * 1024


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--prepare", help="shell command run before every run of every command")
    parser.add_argument("--json", help="file to which the figures are written")
    parser.add_argument("commands", nargs="+", help="NAME=JSON: {argv, stdin?, answer?, prompt?}")
    options = parser.parse_args()
    specs = []
    for item in options.commands:
        name, spec = item.split("=", 1)
        specs.append((name, json.loads(spec)))
    figures = {name: [] for name, _ in specs}
    for _ in range(options.runs):
        for name, spec in specs:
            if options.prepare:
                subprocess.run(options.prepare, shell=True, check=True)
            if "answer" in spec:
                figures[name].append(run_with_terminal(spec["argv"], spec["answer"], spec.get("prompt", "passphrase")))
            else:
                figures[name].append(run_plain(spec["argv"], spec.get("stdin")))
    summary = {}
    for name, runs in figures.items():
        summary[name] = {
            "wall": statistics.median(r[0] for r in runs),
            "cpu": statistics.median(r[1] for r in runs),
            "peak_mib": max(r[2] for r in runs) / 2**20,
        }
        s = summary[name]
        print(f"  {name:<24} wall {s['wall']:8.3f} s   cpu {s['cpu']:8.3f} s   peak {s['peak_mib']:8.1f} MiB")
    names = list(summary)
    if len(names) >= 2:
        a, b = summary[names[0]], summary[names[1]]
        print(f"  ratio {names[0]} / {names[1]}: wall {a['wall'] / b['wall']:.2f}   cpu {a['cpu'] / max(b['cpu'], 1e-9):.2f}")
    if options.json:
        with open(options.json, "w") as out:
            json.dump(summary, out, indent=1)


if __name__ == "__main__":
    main()
