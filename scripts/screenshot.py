"""Connects the running program to the demo server through the desktop's accessibility
interface, as a user would, waits until the server's files are listed, queues a large and a
small file for download, starts the run and waits until the queue shows its progress.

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
    """The first node of `role` whose name is `name`, or for which `name` is true."""
    matches = name if callable(name) else (lambda text: text == name)
    end = time.time() + timeout
    while time.time() < end:
        for node in walk(root):
            try:
                if node.getRoleName() == role and matches(node.name or ""):
                    return node
            except Exception:
                continue
        time.sleep(0.2)
    raise SystemExit("not found: %s %r" % (role, name))


def click(node, *keys):
    """A click in the middle of `node`, with `keys` held down."""
    x, y, w, h = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    command = ["xdotool", "mousemove", str(x + w // 2), str(y + h // 2)]
    for key in keys:
        command += ["keydown", key]
    command += ["click", "1"]
    for key in keys:
        command += ["keyup", key]
    subprocess.run(command, check=True)


def press(app, name):
    find(app, "push button", name).queryAction().doAction(0)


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
    press(app, "Connect")
    # A large and a small file queued for download, as a user picks them, and the run started;
    # the demo server's rate limit keeps the large one moving while the picture is taken.
    click(find(app, "table cell", "random 4 MB.bin"))
    click(find(app, "table cell", "index.html"), "ctrl")
    press(app, "Queue files for download")
    find(app, "page tab", "Queue").queryAction().doAction(0)
    find(app, "table cell", "GET", timeout=10)
    press(app, "Start transfer")
    try:
        find(app, "progress bar", lambda text: True, timeout=30)
        time.sleep(2)  # a few rates measured, for the time left
    except SystemExit:
        print("the run showed no progress", file=sys.stderr)
    # The pointer rests away from the window, so that no tooltip covers it.
    subprocess.run(["xdotool", "mousemove", "0", "0"], check=True)
    time.sleep(1)  # the tooltip fades
    print(frame_geometry())


if __name__ == "__main__":
    main()
