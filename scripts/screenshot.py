"""Connects the running program to the demo server through the desktop's accessibility
interface, as a user would, waits until the server's files are listed and shows the log.

    screenshot.py EXECUTABLE_NAME
"""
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


def main():
    app = application(sys.argv[1])
    button = find(app, "push button", "Connect")
    action = button.queryAction()
    action.doAction(0)
    find(app, "table cell", "welcome.txt")
    # The log tells the story of the connection; show it instead of the empty queue.
    tab = find(app, "page tab", "Log Window")
    tab.queryAction().doAction(0)
    find(app, "list item", "Connection established")


if __name__ == "__main__":
    main()
