"""A real FTP server for tests: pyftpdlib on 127.0.0.1 (or ADDRESS) and a free port.

    ftp_server.py ROOT USER PASSWORD [COMMAND_LOG [ADDRESS]]

Prints the port on the first line of standard output, then serves until it is killed. With
COMMAND_LOG, every command line received is appended to that file as it arrives.
"""
import logging
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    root, user, password = sys.argv[1:4]
    command_log = sys.argv[4] if len(sys.argv) > 4 else None
    address = sys.argv[5] if len(sys.argv) > 5 else "127.0.0.1"
    logging.basicConfig(level=logging.WARNING)
    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm="elradfmwMT")
    authorizer.add_anonymous(root)
    class RecordingHandler(FTPHandler):
        def pre_process_command(self, line, cmd, arg):
            if command_log:
                with open(command_log, "a", encoding="utf-8", errors="surrogateescape") as f:
                    f.write(line + "\n")
            super().pre_process_command(line, cmd, arg)

    handler = RecordingHandler
    handler.authorizer = authorizer
    server = FTPServer((address, 0), handler)
    print(server.address[1], flush=True)
    # A test that dies without stopping us (a sanitizer halting it) must not leave us holding
    # its output open: serve only while the process that started us lives.
    parent = os.getppid()
    while os.getppid() == parent:
        server.serve_forever(timeout=0.5, blocking=False, handle_exit=False)
    server.close_all()


if __name__ == "__main__":
    main()
