"""The loopback test server (test_server.py beside this file) for Python test scripts: started with
a routes table, asked for the requests it recorded, stopped with its process group. Every wait has
a time limit; `wait_until` is the one bounded wait the test scripts share.
"""
import json
import os
import select
import signal
import socket
import subprocess
import sys
import tempfile
import time
from pathlib import Path

SERVER_SCRIPT = Path(__file__).with_name("test_server.py")


class Failed(Exception):
    """A check that did not hold; the message says what was seen."""


def wait_until(what, probe, timeout, interval=0.1):
    """Polls `probe` until it returns something true; raises Failed after `timeout` seconds."""
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failed(f"gave up waiting for {what} after {timeout:g} s")
        time.sleep(interval)


def stop_process(process, timeout=10):
    if process is None or process.poll() is not None:
        return
    try:
        os.killpg(process.pid, signal.SIGTERM)
    except ProcessLookupError:
        return
    try:
        process.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        process.wait(timeout=timeout)


class TestServer:
    """tests/server/test_server.py with a routes table; hands back the requests it saw."""

    def __init__(self, work, routes, tls_folder=None):
        self.folder = Path(tempfile.mkdtemp(prefix="server-", dir=work))
        (self.folder / "routes.json").write_text(json.dumps(routes), encoding="utf-8")
        self.log = self.folder / "log"
        command = [sys.executable, str(SERVER_SCRIPT), "--routes", str(self.folder / "routes.json"),
                   "--log", str(self.log), "--watch-stdin", "--lifetime", "600"]
        if tls_folder:
            command += ["--tls", str(tls_folder)]
        self.process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=open(self.folder / "server.log", "wb"),
                                        start_new_session=True)
        self.port = self.tls_port = 0
        output, deadline = b"", time.monotonic() + 30
        stream = self.process.stdout.fileno()
        while b"READY" not in output and time.monotonic() < deadline:
            if select.select([stream], [], [], 1.0)[0]:
                piece = os.read(stream, 256)
                if not piece:
                    break
                output += piece
        for line in output.decode().splitlines():
            if line.startswith("PORT "):
                self.port = int(line.split()[1])
            elif line.startswith("TLS_PORT "):
                self.tls_port = int(line.split()[1])
        if not self.port:
            self.stop()
            raise Failed("the test server did not start")

    def url(self, path):
        return f"http://127.0.0.1:{self.port}{path}"

    def secure_url(self, path):
        return f"https://localhost:{self.tls_port}{path}"

    def requests(self):
        """[(description, raw bytes)] in order of arrival."""
        seen = []
        if self.log.exists():
            for description in sorted(self.log.glob("*.json")):
                raw = description.with_suffix(".request")
                if raw.exists():
                    seen.append((json.loads(description.read_text()), raw.read_bytes()))
        return seen

    def stop(self):
        if self.process.stdin:
            try:
                self.process.stdin.close()
            except OSError:
                pass
        stop_process(self.process)


def refused_port():
    """A loopback port where nothing listens."""
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]
