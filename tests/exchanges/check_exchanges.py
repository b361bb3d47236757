#!/usr/bin/env python3
"""Plays every request exchange through our Linux layer and checks what it expects: through the
fetch driver (FetchWebPage, all calls of an exchange in one process) and through
`lumaclip-cli fetch --report` (one process per call; exchanges whose calls the command line cannot
express are left to the driver).
    check_exchanges.py --fetch-driver PATH --layer PATH [--cli PATH] [--record]
--record writes what the driver saw into the exchanges file as their expectations (for a new
exchange; read the diff before committing it).
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

import exchange_player as player

CLI_VALUES = ("body", "cookies", "responseCookies", "extraHeaders", "location", "rawHeaders")


def cli_arguments(call, ports, folder):
    """lumaclip-cli fetch's arguments for one call, or None when it cannot express it: a value
    given on entry that the command line has no option for, or a body without a method (the
    command line posts such a body)."""
    if call.get("location") or call.get("responseCookies"):
        return None
    if ("postText" in call or call.get("postBytes")) and "method" not in call:
        return None
    arguments = ["fetch", "--report", "-o", str(folder / "body")]
    if "method" in call:
        arguments += ["--method", str(call["method"])]
    if "postText" in call:
        arguments += ["--post-text", player.placeholders(call["postText"], ports)]
    if call.get("postBytes"):
        if folder.is_dir():
            (folder / "post").write_bytes(call["postBytes"].encode("latin-1"))
        arguments += ["--post-file", str(folder / "post")]
    if "cookies" in call:
        arguments += ["--cookies", call["cookies"]]
    for line in call.get("extraHeaders", "").split("\r\n") if call.get("extraHeaders") else []:
        arguments += ["--header", line]
    if call.get("noRedirect"):
        arguments.append("--no-redirect")
    if "proxy" in call:
        arguments += ["--proxy", player.placeholders(call["proxy"], ports)]
    return arguments + ["--", player.placeholders(call["url"], ports)]


def cli_calls(cli, env):
    def make_calls(calls, ports, folder):
        values = []
        for call in calls:
            arguments = cli_arguments(call, ports, folder)
            result = subprocess.run([cli] + arguments, env=env, stdin=subprocess.DEVNULL,
                                    capture_output=True, timeout=60)
            # The report is the JSON line; a call that got no answer is followed by a message.
            report = json.loads(next(line for line in reversed(result.stderr.decode().splitlines())
                                     if line.startswith("{")))
            value = {name: report[name].encode("utf-8", "surrogateescape")
                     for name in CLI_VALUES[1:] if report.get(name) is not None}
            value["body"] = (folder / "body").read_bytes()
            values.append(value)
        return values
    return make_calls


def expressible(exchange):
    return len(exchange["calls"]) == 1 and \
        cli_arguments(exchange["calls"][0], {}, Path("/nonexistent/folder")) is not None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--fetch-driver", required=True)
    parser.add_argument("--layer", required=True)
    parser.add_argument("--cli")
    parser.add_argument("--record", action="store_true")
    options = parser.parse_args()
    work = Path(tempfile.mkdtemp(prefix="lumaclip-exchanges-"))
    passed, failed = 0, []
    try:
        certificates = work / "certs"
        subprocess.run([sys.executable, str(player.SERVER_SCRIPT), "--make-certs",
                        str(certificates)], check=True, timeout=120, stdout=subprocess.DEVNULL)
        env = {name: value for name, value in os.environ.items()
               if name.lower() not in ("http_proxy", "https_proxy", "all_proxy", "no_proxy")}
        env.update(LUMACLIP_WININET_LIBRARY=str(Path(options.layer).resolve()),
                   LUMACLIP_CA_FILE=str(certificates / "ca.pem"), LUMACLIP_RESOLVE="",
                   LC_ALL="C")
        players = [("layer", player.driver_calls([str(Path(options.fetch_driver).resolve())], env),
                    None)]
        if options.cli:
            players.append(("lumaclip-cli fetch", cli_calls(str(Path(options.cli).resolve()), env),
                            CLI_VALUES))
        exchanges = player.load()
        for exchange in exchanges:
            for name, make_calls, fields in players:
                if fields is not None and not expressible(exchange):
                    continue
                what = f"{name}: {exchange['name']}"
                try:
                    requests, values = player.play(exchange, make_calls, work, certificates)
                except (player.Failed, subprocess.TimeoutExpired, ValueError, StopIteration) as error:
                    failed.append(what)
                    print(f"  FAIL {what}: {error}", flush=True)
                    continue
                if options.record and fields is None:
                    exchange["expect"] = player.expected_form(requests, values)
                    continue
                found = player.unmet(exchange, requests, values, fields)
                if found:
                    failed.append(what)
                    print(f"  FAIL {what}" + "".join(f"\n       {k}: {v}" for k, v in found.items()),
                          flush=True)
                else:
                    passed += 1
                    print(f"  ok   {what}", flush=True)
        if options.record:
            player.EXCHANGES.write_text(json.dumps(exchanges, ensure_ascii=True, indent=1) + "\n")
            print(f"recorded the expectations of {len(exchanges)} exchanges")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(f"exchanges: {passed} passed, {len(failed)} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
