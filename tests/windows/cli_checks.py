"""lumaclip-cli.exe under Wine, through Wine's own wininet.dll, against a loopback test server: the
command-line tool's checks that apply on Windows. A link resolves plain and as JSON, the redirect
chain shows through the library's status callback, a relative video address is made absolute
against the final page address and checked, fetch writes the body to a file, and a page too large
and a wrong command line fail as they should; Retry-After reaches a retry through the library's
custom header query, and the check's request without Referer goes out without one. Used by
wine_harness.py.
"""
import json
import subprocess

import wine_harness as harness

PAGE = '<html><body><img class="video-preview" src="{src}"></body></html>'


def routes():
    return {
        "/s/ok": {"body": PAGE.format(src="/v/ok.jpg")},
        "/s/relative/index": {"body": PAGE.format(src="clip.jpg")},
        "/s/start": {"status": 302, "headers": [["Location", "/s/hop?x=1"]]},
        "/s/hop?x=1": {"status": 301,
                       "headers": [["Location", "http://127.0.0.1:{port}/s/relative/index"]]},
        "/s/none": {"body": "<html>\u6ca1\u6709</html>"},
        "/s/big": {"body": PAGE.format(src="/v/big.jpg") + " " * 4096},
        "HEAD /s/relative/clip.mp4": {"headers": [["Content-Type", "video/mp4"]],
                                      "content_length": 123456},
        "/s/busy": [{"status": 429, "headers": [["Retry-After", "0.2"]]},
                    {"body": PAGE.format(src="/v/ok.jpg")}],
        "/s/bare": {"body": PAGE.format(src="/v/bare.jpg")},
        "/v/bare.mp4": {"body": "video", "require": ["Referer", None],
                        "headers": [["Content-Type", "video/mp4"]]},
    }


def run_cli(exe, env, work, arguments, timeout=60):
    """(exit code, standard output bytes, standard error bytes)."""
    with open(work / "cli.out", "wb") as out, open(work / "cli.err", "wb") as err:
        code = subprocess.run(["wine", str(exe)] + arguments, env=env, cwd=work,
                              stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                              timeout=timeout).returncode
    return code, (work / "cli.out").read_bytes(), (work / "cli.err").read_bytes()


def run(results, build_dir, env, work):
    print("== lumaclip-cli.exe under Wine (Wine's wininet.dll)", flush=True)
    exe = (build_dir / "cli" / "lumaclip-cli.exe").resolve()
    if not exe.exists():
        raise harness.Failed(f"{exe} is not built")
    server = harness.TestServer(work, routes())
    try:
        code, out, err = run_cli(exe, env, work, [server.url("/s/ok")])
        results.check("a link resolves to its video address", (code, out) == (0, b"/v/ok.mp4\n"),
                      f"exit {code}, {out!r}, {err[-300:]!r}")

        code, out, err = run_cli(exe, env, work, ["--json", server.url("/s/ok"),
                                                  server.url("/s/none")])
        objects = [json.loads(line) for line in out.decode("utf-8").splitlines()]
        results.check("--json writes one object per link in order",
                      code == 1 and [o["status"] for o in objects] == ["ok", "no-address"]
                      and objects[0]["address"] == "/v/ok.mp4",
                      f"exit {code}, {out!r}")

        code, out, err = run_cli(exe, env, work, ["--verbose", "--check", "--absolute",
                                                  server.url("/s/start")])
        notes = err.decode("utf-8", "replace")
        results.check("redirects show through the library's status callback",
                      f"redirected to {server.url('/s/hop?x=1')}" in notes
                      and f"redirected to {server.url('/s/relative/index')}" in notes, notes)
        results.check("the relative address is combined with the final page address and checked",
                      (code, out) == (0, (server.url("/s/relative/clip.mp4") + "\n").encode())
                      and "video: 200, video/mp4, 123456 bytes" in notes,
                      f"exit {code}, {out!r}, {notes[-400:]!r}")
        page_requests = [raw for _, raw in server.requests() if raw.startswith(b"GET /s/")]
        results.check("the page request is the window's request",
                      page_requests and b"Referer: " + server.url("/s/start").encode()
                      in page_requests[-3] and harness.DEFAULT_AGENT.encode() in page_requests[-3],
                      repr(page_requests[-3:]))

        code, out, err = run_cli(exe, env, work, ["fetch", "-o", "body.html", server.url("/s/ok")])
        body = (work / "body.html").read_bytes() if (work / "body.html").exists() else b""
        results.check("fetch writes the body to a file",
                      code == 0 and body == PAGE.format(src="/v/ok.jpg").encode(),
                      f"exit {code}, {body[:80]!r}, {err[-300:]!r}")

        code, out, err = run_cli(exe, env, work, ["--max-page-size", "1K", "--json",
                                                  server.url("/s/big"), server.url("/s/ok")])
        statuses = [json.loads(line)["status"] for line in out.decode("utf-8").splitlines()]
        results.check("a page over --max-page-size fails its link alone",
                      code == 1 and statuses == ["page-too-large", "ok"], f"exit {code}, {out!r}")

        code, out, err = run_cli(exe, env, work, ["--retries", "1", "--verbose", "--json",
                                                  server.url("/s/busy")])
        notes = err.decode("utf-8", "replace")
        result = json.loads(out.decode("utf-8") or "{}")
        results.check("a 429 is tried again after the pause its Retry-After names",
                      code == 0 and result.get("tries") == 2
                      and "retry 1 of 1 in 0.2 s (answer 429, Retry-After: 0.2)" in notes,
                      f"exit {code}, {out!r}, {notes[-400:]!r}")

        code, out, err = run_cli(exe, env, work, ["--check", "--print-command", "curl", "--json",
                                                  server.url("/s/bare")])
        result = json.loads(out.decode("utf-8") or "{}")
        bare = [raw for _, raw in server.requests() if raw.startswith(b"HEAD /v/bare.mp4 ")]
        results.check("the check's request without Referer goes out without one",
                      code == 0 and result.get("check", {}).get("accepted") == "no-referer"
                      and bare and b"Referer" not in bare[-1]
                      and "Referer" not in result.get("command", "Referer"),
                      f"exit {code}, {out!r}, {bare[-1:]!r}")

        code, out, err = run_cli(exe, env, work, ["--jobs", "0", server.url("/s/ok")])
        results.check("a wrong command line says so", code == 2 and b"invalid number of jobs" in err,
                      f"exit {code}, {err!r}")
    finally:
        server.stop()
