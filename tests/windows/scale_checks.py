"""The window at the display scales that Windows laptops use: 100, 125, 150 and 200 % (96, 120, 144
and 192 DPI), as part of tests/windows/wine_harness.py.

Wine takes its DPI from the prefix's LogPixels value, read by each program as it starts; the run's
prefix is set to each DPI in turn and put back to 96 at the end. At each DPI the toolkit's window
tests run again (the client area grows with the DPI, each label's text fits inside its label, the
controls stand at their scaled places), and lumaclip.exe is started, measured, used once as a
person would and photographed; the pictures are kept in the folder given (one per DPI).
"""
import subprocess
import time

from wine_harness import SCREEN, Failed, TestServer, Window, quiet, share_page

DPIS = (96, 120, 144, 192)
# The window's outer size at 96 DPI.
OUTER = (876, 174)
# Where the pointer gives 编辑框1 the focus, at 96 DPI, from the window's top left corner.
EDIT_BOX_1_POINT = (300, 70)


def scaled(pixels, dpi):
    """A 96-DPI length at `dpi`, rounded as the program rounds it."""
    return (pixels * dpi + 48) // 96


def set_dpi(env, dpi):
    quiet(["wine", "reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/t",
           "REG_DWORD", "/d", str(dpi), "/f"], env, timeout=60, check=True)


def window_tests_at(results, dpi, build_dir, env):
    """The toolkit's window tests at this DPI; their measurements go to the output."""
    test = build_dir / "tests" / "windows" / "win32_window_toolkit_test.exe"
    result = subprocess.run(["wine", str(test), "--gtest_filter=MainWindowTest.*"], env=env,
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, timeout=180)
    output = result.stdout.decode("utf-8", "replace").splitlines()
    for line in output:
        if "DPI: client" in line or "label text" in line:
            print(f"    {line.strip()}", flush=True)
    failed = [line.split("]", 1)[1].strip() for line in output
              if line.startswith("[  FAILED  ]") and "(" in line]
    results.check(f"{dpi} DPI: client area grows with the DPI, label texts fit, controls scaled",
                  result.returncode == 0, "failed: " + ", ".join(failed) if failed else
                  f"exit code {result.returncode}")


def window_at(results, dpi, exe, env, work, server, screenshot):
    """lumaclip.exe at this DPI: its size and place, one Parse command, a picture."""
    window = Window(exe, env, work, log_name=f"lumaclip-{dpi}.log")
    try:
        g = window.geometry()
        width, height = scaled(OUTER[0], dpi), scaled(OUTER[1], dpi)
        expected = (width, height, (SCREEN[0] - width) // 2, (SCREEN[1] - height) // 2)
        results.check(f"{dpi} DPI: outer size {width} x {height}, centred",
                      (g["WIDTH"], g["HEIGHT"], g["X"], g["Y"]) == expected, str(g))

        window.xdotool("mousemove", "--window", window.id, str(scaled(EDIT_BOX_1_POINT[0], dpi)),
                       str(scaled(EDIT_BOX_1_POINT[1], dpi)))
        window.xdotool("click", "1")
        time.sleep(0.3)
        requests_before = len(server.requests())
        window.type(server.url(f"/share/{dpi}"))
        window.keys("Tab", "space")
        deadline = time.monotonic() + 30
        while len(server.requests()) == requests_before:
            if time.monotonic() > deadline:
                raise Failed(f"{dpi} DPI: the click sent no request")
            time.sleep(0.1)
        window.keys("Tab")
        shown = window.copy_from_focused_box(window.clipboard())
        address = f"http://127.0.0.1:{server.port}/v/clip-{dpi}.mp4"
        results.check(f"{dpi} DPI: 编辑框2 shows the video address", shown == address,
                      f"{shown!r}, expected {address!r}")

        window.screenshot(screenshot)
        print(f"  screenshot at {dpi} DPI: {screenshot}", flush=True)
        window.keys("Escape")
        code = window.wait_exit(30)
        results.check(f"{dpi} DPI: Escape ends the program with exit code 0", code == 0,
                      f"exit code {code}")
    finally:
        window.stop()


def run(results, build_dir, exe, env, work, screenshots):
    print("== the window at 100, 125, 150 and 200 % display scaling (Wine's LogPixels)",
          flush=True)
    screenshots.mkdir(parents=True, exist_ok=True)
    routes = {f"/share/{dpi}": {"body": share_page(f"http://127.0.0.1:{{port}}/v/clip-{dpi}.jpg"),
                                "headers": [["Content-Type", "text/html; charset=utf-8"]]}
              for dpi in DPIS}
    server = TestServer(work, routes)
    try:
        for dpi in DPIS:
            print(f"  -- {dpi} DPI ({dpi * 100 // 96} %)", flush=True)
            set_dpi(env, dpi)
            results.run(f"window tests at {dpi} DPI",
                        lambda: window_tests_at(results, dpi, build_dir, env))
            results.run(f"window at {dpi} DPI", lambda: window_at(
                results, dpi, exe, env, work, server, screenshots / f"window-{dpi}dpi.png"))
    finally:
        set_dpi(env, 96)
        server.stop()
