"""A small FTP server on this computer to try Lumatrove on (pyftpdlib).

    demo_server.py [--port N] [--folder FOLDER] [--rate KB]

Fills FOLDER (default: a fresh temporary folder, removed again when the server stops) with
sample files, serves it read-only on 127.0.0.1 with one writable folder "upload", prints what
to type into Lumatrove's connection bar, and runs until Ctrl+C. --rate limits each data
connection to KB kilobytes a second, to watch a transfer's progress.
"""
import argparse
import errno
import logging
import os
import random
import shutil
import signal
import struct
import sys
import tempfile
import zipfile
import zlib

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer

HOST = "127.0.0.1"
DEFAULT_PORT = 2121
USER = "demo"
PASSWORD = "demo"
UPLOAD = "upload"

WELCOME = """Welcome to the Lumatrove demo server.

Everything here can be downloaded; the folder "upload" takes your uploads.
Select files on the right and press "Queue files for download", or select files
on the left and press "Queue files for upload"; then start the queue with F9.
"""


def png(width, height):
    """A real PNG picture: a colour gradient."""
    rows = b"".join(
        b"\x00" + bytes(v for x in range(width) for v in (x * 255 // width, y * 255 // height, 160))
        for y in range(height))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def write(folder, name, data):
    path = os.path.join(folder, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(data.encode("utf-8") if isinstance(data, str) else data)


def fill_sample(folder):
    """Files of several kinds and sizes, a subfolder, a name with blanks and one with letters
    beyond ASCII."""
    noise = random.Random(2121)
    write(folder, "welcome.txt", WELCOME)
    write(folder, "meeting notes.txt",
          "".join("Item %d: discussed, agreed, done.\n" % i for i in range(1, 201)))
    write(folder, "Grüße aus Köln.txt", "Schöne Grüße – ça va? Ελληνικά, русский.\n")
    write(folder, "gradient.png", png(320, 200))
    write(folder, "index.html",
          "<!DOCTYPE html>\n<html><body><h1>Lumatrove demo</h1></body></html>\n")
    write(folder, "random 4 MB.bin", noise.randbytes(4 << 20))
    with zipfile.ZipFile(os.path.join(folder, "archive.zip"), "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("inside/hello.txt", "Hello from inside the archive.\n")
        z.writestr("inside/data.csv", "".join("%d,%d\n" % (i, i * i) for i in range(1000)))
    write(folder, "docs/readme.md", "# Documents\n\nA subfolder, to try browsing.\n")
    write(folder, "docs/table.csv", "name,size\nalpha,1\nbeta,22\ngamma,333\n")
    write(folder, "docs/empty.txt", "")
    os.makedirs(os.path.join(folder, UPLOAD), exist_ok=True)


def listen(handler, port):
    """The requested port; when the usual one is taken, any free one."""
    try:
        return FTPServer((HOST, port), handler)
    except OSError as e:
        if port != DEFAULT_PORT or e.errno != errno.EADDRINUSE:
            raise
        return FTPServer((HOST, 0), handler)


def main():
    parser = argparse.ArgumentParser(description="A local FTP server to try Lumatrove on.")
    parser.add_argument("--port", type=int, default=DEFAULT_PORT,
                        help="port to listen on (default %d; 0 picks a free one)" % DEFAULT_PORT)
    parser.add_argument("--folder", help="folder to fill and serve, kept after the server stops "
                        "(default: a temporary folder, removed when the server stops)")
    parser.add_argument("--rate", type=int, default=0,
                        help="kilobytes a second on each data connection (default: no limit)")
    args = parser.parse_args()

    temporary = args.folder is None
    folder = tempfile.mkdtemp(prefix="lumatrove-demo-") if temporary else os.path.abspath(args.folder)
    # Ctrl+C or a plain kill both end the server through the same clean path, also when the
    # server was started in the background, where Ctrl+C is ignored by default.
    signal.signal(signal.SIGINT, signal.default_int_handler)
    signal.signal(signal.SIGTERM, signal.default_int_handler)
    server = None
    try:
        fill_sample(folder)
        authorizer = DummyAuthorizer()
        authorizer.add_user(USER, PASSWORD, folder, perm="elr")
        authorizer.override_perm(USER, os.path.join(folder, UPLOAD), "elradfmwMT", recursive=True)
        handler = FTPHandler
        handler.authorizer = authorizer
        handler.banner = "Lumatrove demo server ready."
        if args.rate > 0:
            ThrottledDTPHandler.read_limit = ThrottledDTPHandler.write_limit = args.rate * 1024
            handler.dtp_handler = ThrottledDTPHandler
        logging.basicConfig(level=logging.INFO, format="  %(message)s", stream=sys.stderr)
        logging.getLogger("pyftpdlib").setLevel(logging.INFO)
        server = listen(handler, args.port)
        print("Lumatrove demo FTP server is running. Type into Lumatrove's connection bar:")
        print("  Host:      %s" % HOST)
        print("  Port:      %d" % server.address[1])
        print("  User:      %s" % USER)
        print("  Password:  %s" % PASSWORD)
        print("Sample files: %s%s" % (folder, " (removed when the server stops)" if temporary else ""))
        print("Uploads go to the folder \"%s\" there." % UPLOAD)
        print("Press Ctrl+C to stop.", flush=True)
        server.serve_forever(handle_exit=False)
    except KeyboardInterrupt:
        pass
    finally:
        if server is not None:
            server.close_all()
        if temporary:
            shutil.rmtree(folder, ignore_errors=True)
    print("Demo server stopped.", flush=True)


if __name__ == "__main__":
    main()
