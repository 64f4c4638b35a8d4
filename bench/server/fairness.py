#!/usr/bin/env python3
"""How fast one coupled model runs through orvek-server while others misbehave.

Usage: bench/server/fairness.py ORVEK_SERVER HALVO_BATCH [UNTIL] [RUNS]

For each situation it starts a fresh server on a free port, runs `halvo-batch --server`
up to UNTIL (default 20000) RUNS times (default 3) and prints the median wall time and
events per second, and the ratio to the quiet run:
  quiet   the model alone
  flood   a second client relaying 60 KB lines as fast as the server takes them
  idle    600 connections that never say anything (the server takes 500)
  both    the flood and the idle connections together
"""

import json
import re
import socket
import statistics
import subprocess
import sys
import threading
import time


def start_server(server, models):
    # Waiting for both models keeps the flooder's far request from being granted before the
    # model has come (the model would then be greeted far beyond its stop time).
    process = subprocess.Popen([server, "--port", "0", "--quiet", "--wait-for", str(models)],
                               stderr=subprocess.PIPE, text=True)
    line = process.stderr.readline()
    port = int(re.search(r"port (\d+)", line).group(1))
    # Keep draining the log so that it never blocks the server.
    threading.Thread(target=lambda: process.stderr.read(), daemon=True).start()
    return process, port


class Flooder(threading.Thread):
    def __init__(self, port):
        super().__init__(daemon=True)
        self.sock = socket.create_connection(("127.0.0.1", port))
        self.sock.recv(100)  # the greeting
        # A model that waits far ahead holds no time back, so only its relays count.
        self.sock.sendall(b"$$name:Flood\r\n$$continue:1000000000.00\r\n")
        self.stop = False
        self.sent = 0

    def run(self):
        line = b"$$relay:" + b"r" * 60000 + b"\r\n"
        try:
            while not self.stop:
                self.sock.sendall(line)
                self.sent += len(line)
        except OSError:
            pass


def idle_connections(port, count):
    kept = []
    for _ in range(count):
        try:
            kept.append(socket.create_connection(("127.0.0.1", port)))
        except OSError:
            break
    return kept


def run_model(batch, port, until):
    start = time.monotonic()  # connecting included: a server that keeps a model out is slow too
    result = subprocess.run([batch, "--server", f"127.0.0.1:{port}", "--until", str(until), "--json", "--quiet"],
                            capture_output=True, text=True, timeout=600)
    wall = time.monotonic() - start
    if result.returncode != 0:
        return wall, None, result.stderr.strip()
    return wall, json.loads(result.stdout)["activations"], ""


def situation(server, batch, until, runs, flood, idle):
    walls, events, failures = [], 0, []
    for _ in range(runs):
        process, port = start_server(server, 2 if flood else 1)
        flooder = Flooder(port) if flood else None
        if flooder:
            flooder.start()
        kept = idle_connections(port, 600) if idle else []
        # Opened before the model comes, so that it meets a server as full as they make it.
        wall, activations, failure = run_model(batch, port, until)
        if activations is None:
            failures.append(failure)
        else:
            walls.append(wall)
            events = activations
        if flooder:
            flooder.stop = True
            flooder.sock.close()
        for sock in kept:
            sock.close()
        process.terminate()
        process.wait()
    return walls, events, failures


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    server, batch = sys.argv[1], sys.argv[2]
    until = int(sys.argv[3]) if len(sys.argv) > 3 else 20000
    runs = int(sys.argv[4]) if len(sys.argv) > 4 else 3
    quiet = None
    print(f"{'situation':<8} {'median s':>9} {'events/s':>10} {'/ quiet':>8}  failures")
    for name, flood, idle in (("quiet", False, False), ("flood", True, False), ("idle", False, True),
                              ("both", True, True)):
        walls, events, failures = situation(server, batch, until, runs, flood, idle)
        if not walls:
            print(f"{name:<8} {'-':>9} {'-':>10} {'-':>8}  {len(failures)}: {failures[:1]}")
            continue
        median = statistics.median(walls)
        quiet = quiet or median
        print(f"{name:<8} {median:9.3f} {events / median:10.0f} {quiet / median:8.2f}  {len(failures)}"
              + (f": {failures[0]}" if failures else ""))


if __name__ == "__main__":
    main()
