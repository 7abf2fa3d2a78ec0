"""Connects the running program to the demo server through the desktop's accessibility
interface, as a user would, waits until the server's files are listed and shows the log.

    screenshot.py EXECUTABLE_NAME
"""
import subprocess
import sys
import time

import pyatspi


def walk(node, depth=0):
    if node is None or depth > 60:
        return
    yield node
    try:
        count = node.childCount
    except Exception:
        return
    for i in range(count):
        try:
            yield from walk(node.getChildAtIndex(i), depth + 1)
        except Exception:
            continue


def find(root, role, name, timeout=30):
    end = time.time() + timeout
    while time.time() < end:
        for node in walk(root):
            try:
                if node.getRoleName() == role and node.name == name:
                    return node
            except Exception:
                continue
        time.sleep(0.2)
    raise SystemExit("not found: %s %r" % (role, name))


def application(name, timeout=30):
    end = time.time() + timeout
    while time.time() < end:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and (app.name or "").lower() == name.lower():
                return app
        time.sleep(0.2)
    raise SystemExit("the program did not appear")


def frame_geometry():
    """The main window with its frame as WIDTHxHEIGHT+X+Y, for the screen grabber."""
    window = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Lumatrove"],
                            capture_output=True, text=True, check=True).stdout.split()[0]
    info = subprocess.run(["xwininfo", "-frame", "-id", window], capture_output=True, text=True,
                          check=True).stdout
    value = {}
    for line in info.splitlines():
        key, _, rest = line.strip().partition(":")
        value[key] = rest.strip()
    return "%sx%s+%s+%s" % (value["Width"], value["Height"], value["Absolute upper-left X"],
                            value["Absolute upper-left Y"])


def main():
    app = application(sys.argv[1])
    button = find(app, "push button", "Connect")
    action = button.queryAction()
    action.doAction(0)
    cell = find(app, "table cell", "welcome.txt")
    # A file queued for download, as a user drags or sends one, so that the queue has a row.
    x, y, w, h = cell.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    subprocess.run(["xdotool", "mousemove", str(x + w // 2), str(y + h // 2), "click", "1"],
                   check=True)
    queue = find(app, "push button", "Queue files for download")
    queue.queryAction().doAction(0)
    tab = find(app, "page tab", "Queue")
    tab.queryAction().doAction(0)
    try:
        find(app, "table cell", "GET", timeout=5)
    except SystemExit:
        print("the queue stayed empty", file=sys.stderr)
    # The pointer rests away from the window, so that no tooltip covers it.
    subprocess.run(["xdotool", "mousemove", "0", "0"], check=True)
    time.sleep(1)  # the tooltip fades
    print(frame_geometry())


if __name__ == "__main__":
    main()
