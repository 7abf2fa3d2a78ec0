"""A real FTP server for tests: pyftpdlib on 127.0.0.1 (or ADDRESS) and a free port.

    ftp_server.py [--port=PORT] [--rate=BYTES] [--max-per-address=N] ROOT USER PASSWORD [COMMAND_LOG [ADDRESS
                  [CERT_PEM offered|required]]]

Prints the port on the first line of standard output, then serves until it is killed. With
COMMAND_LOG, every command line received is appended to that file as it arrives. With
CERT_PEM (key and certificate), the server speaks FTP over TLS: "offered" answers AUTH TLS and
PROT P, "required" refuses a login or a data connection that is not encrypted. --port listens
on that port instead of a free one (a server started again where the one before was killed);
--rate sends at most BYTES a second on each data connection, so that a download lasts.
--max-per-address=N lets at most N connections in from one address at a time.
"""
import logging
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler, TLS_FTPHandler
from pyftpdlib.servers import FTPServer


# Written to the command log when a passive port nobody connected to is given up.
PASSIVE_TIMED_OUT = "(a passive port timed out)"


def main():
    options = dict(a[2:].split("=", 1) for a in sys.argv[1:] if a.startswith("--"))
    args = [sys.argv[0]] + [a for a in sys.argv[1:] if not a.startswith("--")]
    root, user, password = args[1:4]
    command_log = args[4] if len(args) > 4 else None
    address = args[5] if len(args) > 5 else "127.0.0.1"
    certificate = args[6] if len(args) > 6 else None
    required = len(args) > 7 and args[7] == "required"
    logging.basicConfig(level=logging.WARNING)
    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm="elradfmwMT")
    authorizer.add_anonymous(root)
    base = TLS_FTPHandler if certificate else FTPHandler
    if certificate:
        base.certfile = certificate
        base.tls_control_required = required
        base.tls_data_required = required

    class RecordingHandler(base):
        def pre_process_command(self, line, cmd, arg):
            if command_log:
                with open(command_log, "a", encoding="utf-8", errors="surrogateescape") as f:
                    f.write(line + "\n")
            super().pre_process_command(line, cmd, arg)

    handler = RecordingHandler
    handler.authorizer = authorizer
    if "rate" in options and not certificate:
        class Throttled(ThrottledDTPHandler):
            write_limit = int(options["rate"])

        handler.dtp_handler = Throttled
    # Names are bytes: a name that is no UTF-8 (Latin-1, say) is listed and found as it is,
    # not turned into question marks.
    handler.unicode_errors = "surrogateescape"
    if "passive-timeout" in options:
        class QuickPassive(handler.passive_dtp):
            timeout = int(options["passive-timeout"])

            def handle_timeout(self):
                if command_log:
                    with open(command_log, "a", encoding="utf-8") as f:
                        f.write(PASSIVE_TIMED_OUT + "\n")
                super().handle_timeout()

        handler.passive_dtp = QuickPassive
    server = FTPServer((address, int(options.get("port", 0))), handler)
    if "max-per-address" in options:
        server.max_cons_per_ip = int(options["max-per-address"])
    print(server.address[1], flush=True)
    # A test that dies without stopping us (a sanitizer halting it) must not leave us holding
    # its output open: serve only while the process that started us lives.
    parent = os.getppid()
    while os.getppid() == parent:
        server.serve_forever(timeout=0.5, blocking=False, handle_exit=False)
    server.close_all()


if __name__ == "__main__":
    main()
