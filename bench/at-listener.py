"""Listens on the accessibility bus for every object, window and focus event, as a screen reader
does, so that the toolkit's bridge sends them. Prints "listening" once registered, and the
counts of the events heard when it is ended (SIGTERM). Debian's python3-pyatspi."""
import collections
import signal
import pyatspi

heard = collections.Counter()


def hear(event):
    heard[event.type] += 1


for kind in ("object", "window", "focus"):
    pyatspi.Registry.registerEventListener(hear, kind)


def stop(*_):
    print(dict(heard.most_common(8)), flush=True)
    pyatspi.Registry.stop()


signal.signal(signal.SIGTERM, stop)
print("listening", flush=True)
pyatspi.Registry.start()
