"""The request exchanges through both request paths: fetch_driver on Linux (our WinINet layer over
libcurl) and fetch_driver.exe under Wine (Wine's own wininet.dll), each against its own loopback
test server. For every exchange the server must see the same requests from both and FetchWebPage
must hand back the same values.

Our layer follows documented Windows behaviour. Where Wine's wininet does not, the exchange lists
the difference under "wine_differs" with the reason; it is reported and not counted as a failure.
Header lines that are the same but stand in another order are reported too: HTTP gives their order
no meaning and WinINet documents none. Any other difference fails. Used by wine_harness.py.

The exchanges and their player live in tests/exchanges (exchange_player.py).
"""
import os
import shutil
import subprocess
import sys
import uuid
from pathlib import Path

import wine_harness as harness

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "exchanges"))
import exchange_player as player  # noqa: E402

CA_FOLDER = Path("/usr/local/share/ca-certificates")


def shown(data, limit=400):
    text = repr(data)
    return text if len(text) <= limit else text[:limit] + "..."


def fields_of(request):
    """Request line, sorted header lines and body: what a request says, whatever its order."""
    head, _, body = request.partition(b"\r\n\r\n")
    first, *lines = head.split(b"\r\n")
    return first, sorted(lines), body


def differences(linux, windows):
    """({what: detail} that differ, {what: detail} that differ in header order only)."""
    (linux_requests, linux_values), (windows_requests, windows_values) = linux, windows
    found, reordered = {}, {}
    if len(linux_requests) != len(windows_requests):
        found["requests"] = (f"{len(linux_requests)} requests on Linux, "
                             f"{len(windows_requests)} under Wine")
    for number, (ours, wine) in enumerate(zip(linux_requests, windows_requests), 1):
        if ours != wine:
            target = reordered if fields_of(ours) == fields_of(wine) else found
            target[f"request {number}"] = f"Linux {shown(ours)}\n         Wine  {shown(wine)}"
    for number, (ours, wine) in enumerate(zip(linux_values, windows_values), 1):
        for field in sorted(set(ours) | set(wine)):
            if ours.get(field) != wine.get(field):
                found[f"call {number}: {field}"] = (f"Linux {shown(ours.get(field))}\n"
                                                    f"         Wine  {shown(wine.get(field))}")
    return found, reordered


class TestAuthority:
    """The test CA, trusted system-wide for the comparison's duration: Wine's wininet trusts what
    update-ca-certificates installs."""

    def __init__(self, work):
        self.folder = work / "certs"
        subprocess.run(["python3", str(harness.SERVER_SCRIPT), "--make-certs", str(self.folder)],
                       check=True, timeout=120, stdout=subprocess.DEVNULL)
        self.installed = None
        if os.geteuid() == 0 and shutil.which("update-ca-certificates") and CA_FOLDER.is_dir():
            self.installed = CA_FOLDER / f"lumaclip-test-{uuid.uuid4().hex[:8]}.crt"
            shutil.copy(self.folder / "ca.pem", self.installed)
            subprocess.run(["update-ca-certificates"], check=True, timeout=120,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def remove(self):
        if self.installed:
            self.installed.unlink(missing_ok=True)
            subprocess.run(["update-ca-certificates", "--fresh"], timeout=120,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def run(results, build_dir, linux_build_dir, wine_env, work):
    print("== request exchanges: Wine's wininet.dll against our Linux layer", flush=True)
    windows_driver = (build_dir / "tests" / "windows" / "fetch_driver.exe").resolve()
    linux_driver = (linux_build_dir / "tests" / "windows" / "fetch_driver").resolve() \
        if linux_build_dir else None
    layer = (linux_build_dir / "bin" / "liblumaclip_wininet.so").resolve() \
        if linux_build_dir else None
    if not windows_driver.exists() or not linux_driver or not linux_driver.exists() \
            or not layer.exists():
        raise harness.Failed("the two fetch drivers are not built "
                             f"({windows_driver}, {linux_driver}, {layer})")

    authority = TestAuthority(work)
    try:
        linux_env = dict(wine_env, LUMACLIP_WININET_LIBRARY=str(layer),
                         LUMACLIP_CA_FILE=str(authority.folder / "ca.pem"), LUMACLIP_RESOLVE="")
        linux_env.pop("LUMACLIP_CA_DIRECTORY", None)
        platforms = [player.driver_calls([str(linux_driver)], linux_env),
                     player.driver_calls(["wine", str(windows_driver)], wine_env)]
        exchanges = player.load()
        for exchange in exchanges:
            name = exchange["name"]
            if exchange.get("tls") and not authority.installed:
                print(f"  skip {name}: the test CA cannot be installed (needs root)", flush=True)
                continue
            try:
                linux, windows = (player.play(exchange, make_calls, work, authority.folder)
                                  for make_calls in platforms)
                linux, windows = list(linux), list(windows)
            except (harness.Failed, subprocess.TimeoutExpired) as error:
                results.check(f"exchange: {name}", False, str(error))
                continue
            found, reordered = differences(linux, windows)
            known = exchange.get("wine_differs", {})
            unexplained = {what: detail for what, detail in found.items()
                           if what not in known.get("fields", [])}
            if found.keys() - unexplained.keys():
                print(f"  note {name}: Wine differs in "
                      f"{', '.join(sorted(found.keys() - unexplained.keys()))}; Windows is "
                      f"followed: {known['because']}", flush=True)
            if reordered:
                print(f"  note {name}: {', '.join(reordered)} with the same lines in another "
                      f"order, as in\n         {next(iter(reordered.values()))}", flush=True)
            results.check(f"exchange: {name}", not unexplained,
                          "".join(f"\n       {what}: {detail}"
                                  for what, detail in unexplained.items()))
    finally:
        authority.remove()
