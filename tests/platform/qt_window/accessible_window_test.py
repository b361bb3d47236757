#!/usr/bin/python3
"""The window as a screen reader meets it: lumaclip on a real X display, read over the
accessibility bus (AT-SPI). It finds the window, the two edit boxes named by their labels and the
button, follows the focus events that Tab and Shift+Tab send, and closes the window with Escape.

Runs inside a private session bus with DISPLAY set (accessible_window_test.sh prepares both):
    accessible_window_test.py PROGRAM PIDS_FILE
PIDS_FILE receives the process ids of the accessibility daemons that the session started, so that
the caller can make sure they are gone. Every wait is bounded.
"""
import os
import signal
import subprocess
import sys
import time
from pathlib import Path

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Gio, GLib  # noqa: E402
import pyatspi  # noqa: E402

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "server"))
from test_server_client import Failed, wait_until  # noqa: E402  (put on the path just above)

WINDOW = "Lumaclip"
EDIT_BOX_1 = "视频地址："
BUTTON = "解析"
EDIT_BOX_2 = "解析地址："
EDIT_ROLES = (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY)


class Checks:
    def __init__(self):
        self.failed = []

    def check(self, name, condition, detail=""):
        print(("  ok   " if condition else "  FAIL ") + name +
              ("" if condition or not detail else f": {detail}"), flush=True)
        if not condition:
            self.failed.append(name)
        return condition


def dbus_call(connection, name, path, interface, method, arguments, reply_type=None):
    return connection.call_sync(name, path, interface, method, arguments,
                                GLib.VariantType(reply_type) if reply_type else None,
                                Gio.DBusCallFlags.NONE, 10000, None)


def switch_accessibility_on():
    """What a screen reader does at its start: the toolkits of programs started afterwards then
    publish their accessible trees."""
    session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    dbus_call(session, "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
              GLib.Variant("(ssv)", ("org.a11y.Status", "IsEnabled", GLib.Variant("b", True))))
    return session


def record_daemon_pids(session, pids_file):
    """The accessibility bus launcher (started by the session bus) and the registry daemon (started
    by the accessibility bus)."""
    pids = []
    address = dbus_call(session, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress",
                        None, "(s)").unpack()[0]
    accessibility = Gio.DBusConnection.new_for_address_sync(
        address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT |
        Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
    for bus, name in ((session, "org.a11y.Bus"), (accessibility, "org.a11y.atspi.Registry")):
        try:
            pids.append(dbus_call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                  "org.freedesktop.DBus", "GetConnectionUnixProcessID",
                                  GLib.Variant("(s)", (name,)), "(u)").unpack()[0])
        except GLib.Error:
            pass  # not running: nothing to stop
    accessibility.close_sync(None)
    with open(pids_file, "w") as out:
        out.write("".join(f"{pid}\n" for pid in pids))


def application_of(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        application = desktop.getChildAtIndex(index)
        try:
            if application is not None and application.get_process_id() == pid:
                return application
        except GLib.Error:
            continue  # an application that went away meanwhile
    return None


def xdotool(*arguments):
    """What xdotool prints, stripped; the empty text when it fails."""
    result = subprocess.run(["xdotool", *arguments], stdin=subprocess.DEVNULL,
                            capture_output=True, text=True, timeout=10)
    return result.stdout.strip() if result.returncode == 0 else ""


def walk(accessible):
    yield accessible
    for index in range(accessible.childCount):
        child = accessible.getChildAtIndex(index)
        if child is not None:
            yield from walk(child)


def described(accessible):
    return f"{accessible.getRoleName()} {accessible.name!r}"


def spoken(accessible):
    """The name and the kind, as a screen reader says them when the focus arrives."""
    role = accessible.getRole()
    kind = ("edit" if role in EDIT_ROLES else "button" if role == pyatspi.ROLE_PUSH_BUTTON
            else accessible.getRoleName())
    return f"{accessible.name}, {kind}"


def find(nodes, roles, name):
    return [node for node in nodes if node.getRole() in roles and node.name == name]


def tree_checks(checks, application):
    nodes = list(walk(application))
    print("  tree: " + " | ".join(described(node) for node in nodes[1:]), flush=True)
    windows = [node for node in nodes if node.getRole() in (pyatspi.ROLE_FRAME, pyatspi.ROLE_FILLER)
               and node.name == WINDOW]
    checks.check(f"the application's one window is a frame named {WINDOW!r}",
                 application.childCount == 1 and len(windows) == 1 and
                 windows[0].getRole() == pyatspi.ROLE_FRAME,
                 ", ".join(described(window) for window in windows))
    found = {}
    for name, roles, what in ((EDIT_BOX_1, EDIT_ROLES, "edit box"),
                              (BUTTON, (pyatspi.ROLE_PUSH_BUTTON,), "button"),
                              (EDIT_BOX_2, EDIT_ROLES, "edit box")):
        matches = find(nodes, roles, name)
        if checks.check(f"one {what} named {name!r}", len(matches) == 1, f"{len(matches)} found"):
            states = matches[0].getState()
            checks.check(f"{name!r} takes the focus",
                         states.contains(pyatspi.STATE_FOCUSABLE) and
                         states.contains(pyatspi.STATE_ENABLED))
            found[name] = matches[0]
    for name in (EDIT_BOX_1, EDIT_BOX_2):
        if name not in found:
            continue
        states = found[name].getState()
        checks.check(f"{name!r} is an editable single-line box",
                     states.contains(pyatspi.STATE_EDITABLE) and
                     not states.contains(pyatspi.STATE_MULTI_LINE))
        labels = [target for relation in found[name].getRelationSet()
                  if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY
                  for target in (relation.getTarget(i) for i in range(relation.getNTargets()))]
        checks.check(f"{name!r} is labelled by its label",
                     [(label.getRole(), label.name) for label in labels] ==
                     [(pyatspi.ROLE_LABEL, name)], ", ".join(described(l) for l in labels))
    labels = [node for node in nodes if node.getRole() == pyatspi.ROLE_LABEL]
    checks.check("the two labels never take the focus",
                 sorted(label.name for label in labels) == sorted((EDIT_BOX_1, EDIT_BOX_2)) and
                 not any(label.getState().contains(pyatspi.STATE_FOCUSABLE) for label in labels),
                 ", ".join(described(label) for label in labels))
    focused = [node for node in nodes if node.getState().contains(pyatspi.STATE_FOCUSED)]
    checks.check(f"at start the focus is in {EDIT_BOX_1!r}",
                 [(node.getRole() in EDIT_ROLES, node.name) for node in focused] ==
                 [(True, EDIT_BOX_1)], ", ".join(described(node) for node in focused))


def focus_checks(checks, pid, press):
    """Tab and Shift+Tab as a screen reader hears them: the focus events the window sends."""
    heard = []

    def on_focus(event):
        try:
            if event.detail1 == 1 and event.source.get_process_id() == pid:
                heard.append(spoken(event.source))
        except GLib.Error:
            pass

    button, edit_box_1, edit_box_2 = f"{BUTTON}, button", f"{EDIT_BOX_1}, edit", f"{EDIT_BOX_2}, edit"
    steps = [("Tab", button), ("Tab", edit_box_2), ("Tab", edit_box_1),
             ("shift+Tab", edit_box_2), ("shift+Tab", button), ("shift+Tab", edit_box_1)]
    expected = [name for _, name in steps]
    pending = [key for key, _ in steps]
    deadline = time.monotonic() + 30

    def next_key():
        # One key at a time, each once the focus event of the one before has come.
        if time.monotonic() > deadline or len(heard) >= len(expected):
            pyatspi.Registry.stop()
            return False
        if pending and len(heard) == len(steps) - len(pending):
            press(pending.pop(0))
        return True

    pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
    GLib.timeout_add(200, next_key)
    pyatspi.Registry.start()
    pyatspi.Registry.deregisterEventListener(on_focus, "object:state-changed:focused")
    checks.check("Tab and Shift+Tab move the focus through 编辑框1, 按钮1, 编辑框2",
                 heard == expected, f"heard {heard}, expected {expected}")


def main():
    program, pids_file = sys.argv[1], sys.argv[2]
    # Stopped from outside, the program under test is still stopped behind it.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    checks = Checks()
    session = switch_accessibility_on()
    process = subprocess.Popen([program], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               env=dict(os.environ, QT_QPA_PLATFORM="xcb"))
    try:
        record_daemon_pids(session, pids_file)

        def has_window():
            application = application_of(process.pid)
            return application if application is not None and application.childCount else None

        application = wait_until("the window's accessible tree", has_window, 30, 0.2)
        # The keys go to the window with the keyboard focus, which the window manager gives to a
        # new window; the display is this run's own, so the caption finds it.
        window_id = wait_until("the window on the display", lambda: xdotool(
            "search", "--onlyvisible", "--name", f"^{WINDOW}$").split(), 30, 0.2)[0]
        wait_until("the window to be active", lambda: xdotool("getactivewindow") == window_id, 10)

        def press(key):
            xdotool("key", key)

        tree_checks(checks, application)
        focus_checks(checks, process.pid, press)
        press("Escape")
        code = process.wait(timeout=20)
        checks.check("Escape ends the program with exit code 0", code == 0, f"exit code {code}")
    except (Failed, subprocess.TimeoutExpired, GLib.Error) as error:
        checks.check("the accessible window", False, str(error))
    finally:
        if process.poll() is None:
            process.kill()
            process.wait(timeout=10)
    print(f"accessible window: {len(checks.failed)} failed", flush=True)
    return 1 if checks.failed else 0


if __name__ == "__main__":
    sys.exit(main())
