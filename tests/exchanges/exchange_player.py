"""Request exchanges as data, and the one player of them. Each exchange in request_exchanges.json
holds the routes the loopback test server answers with, the FetchWebPage calls a front end makes,
and under "expect" what must come of them: the requests the server records, byte for byte, and the
values each call hands back. Ports stand as {port}, {tls_port} and {refused_port}.

Players: the layer test (check_exchanges.py, our Linux layer through the fetch driver, and
lumaclip-cli fetch, which makes the same calls from the command line) and the Wine comparison
(tests/windows/request_comparison.py, Wine's own wininet.dll).

In the routes a reply may be {"repeat": N, "reply": R, "then": T}: N times R, then T.
"""
import hashlib
import json
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "server"))
from test_server_client import SERVER_SCRIPT, Failed, TestServer, refused_port  # noqa: E402

EXCHANGES = Path(__file__).with_name("request_exchanges.json")
# Values longer than this are expected by length and digest.
LONGEST_SHOWN = 2000


def load():
    return json.loads(EXCHANGES.read_text(encoding="utf-8"))


def expanded(routes):
    table = {}
    for key, reply in routes.items():
        if isinstance(reply, dict) and "repeat" in reply:
            reply = [reply["reply"]] * reply["repeat"] + [reply["then"]]
        table[key] = reply
    return table


def placeholders(text, ports):
    for name, value in ports.items():
        text = text.replace("{" + name + "}", str(value))
    return text


def normalised(data, ports):
    """The bytes with the run's port numbers put back as placeholders."""
    for name, value in sorted(ports.items(), key=lambda item: -len(str(item[1]))):
        if value:
            data = data.replace(str(value).encode(), ("{" + name + "}").encode())
    return data


def call_line(call, ports):
    fields = []
    for name, value in call.items():
        if isinstance(value, bool):
            value = "1" if value else "0"
        text = placeholders(str(value), ports)
        fields.append(f"{name}={text.encode('latin-1').hex()}")
    return " ".join(fields)


def parse_output(text):
    """The fetch driver's "call N / NAME HEX / end" blocks as dictionaries of bytes."""
    calls, current = [], None
    for line in text.splitlines():
        line = line.strip()
        if line.startswith("call "):
            current = {}
        elif line == "end" and current is not None:
            calls.append(current)
            current = None
        elif current is not None and " " in line:
            name, value = line.split(" ", 1)
            current[name] = bytes.fromhex(value)
        elif current is not None and line:
            current[line] = b""
    return calls


def play(exchange, make_calls, work, tls_folder=None):
    """(requests, values) of one exchange with the ports as placeholders. `make_calls(calls,
    ports, folder)` makes the exchange's calls against the server and returns the values of each
    call as a dictionary of bytes; it raises Failed when it cannot."""
    server = TestServer(work, expanded(exchange["routes"]),
                        tls_folder if exchange.get("tls") else None)
    try:
        ports = {"port": server.port, "tls_port": server.tls_port, "refused_port": refused_port()}
        folder = Path(tempfile.mkdtemp(prefix="exchange-", dir=work))
        values = make_calls(exchange["calls"], ports, folder)
        if len(values) != len(exchange["calls"]):
            raise Failed(f"{len(values)} calls answered of {len(exchange['calls'])}")
        time.sleep(0.2)  # the server logs a request before it answers; nothing is in flight
        requests = [normalised(raw, ports) for _, raw in server.requests()]
        values = [{name: normalised(value, ports) for name, value in call.items()}
                  for call in values]
        return requests, values
    finally:
        server.stop()


def driver_calls(command, env):
    """make_calls for a fetch driver: all calls in one process, through FetchWebPage."""
    def make_calls(calls, ports, folder):
        (folder / "calls.txt").write_text(
            "\n".join(call_line(call, ports) for call in calls) + "\n")
        # Files, not pipes: a Wine service started by the first program would hold a pipe open.
        with open(folder / "out.txt", "wb") as out, open(folder / "err.txt", "wb") as err:
            code = subprocess.run(command + ["calls.txt"], cwd=folder, env=env,
                                  stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                                  timeout=60).returncode
        if code != 0:
            raise Failed(f"the driver ended with {code}: {(folder / 'err.txt').read_bytes()[-300:]!r}")
        return parse_output((folder / "out.txt").read_text(errors="replace"))
    return make_calls


def stored(value):
    """A value as the exchanges file keeps it: text, or length and digest when long."""
    if len(value) > LONGEST_SHOWN:
        return {"length": len(value), "sha256": hashlib.sha256(value).hexdigest()}
    return value.decode("latin-1")


def expected_form(requests, values):
    return {"requests": [stored(raw) for raw in requests],
            "calls": [{name: stored(value) for name, value in call.items()} for call in values]}


def unmet(exchange, requests, values, fields=None):
    """{what: detail} where the played exchange differs from what it expects. `fields` limits the
    values compared (a player that cannot hand back every value)."""
    expected = exchange["expect"]
    found = {}
    got = expected_form(requests, values)
    if got["requests"] != expected["requests"]:
        found["requests"] = f"expected {expected['requests']!r}\n         got      {got['requests']!r}"
    for number, (want, have) in enumerate(zip(expected["calls"], got["calls"]), 1):
        for name in sorted(set(want) | set(have)):
            if fields is not None and name not in fields:
                continue
            if want.get(name) != have.get(name):
                found[f"call {number}: {name}"] = (f"expected {want.get(name)!r}\n"
                                                   f"         got      {have.get(name)!r}")
    return found
