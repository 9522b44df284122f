"""The server box's FTP service for the simulator.

Run by the simulator as its child: python3 ftpserver.py ADDRESS PORT ROOT.
The password of the user "ftp" comes in the environment (SIM_FTP_PASSWORD).
Prints "ready PORT" once it listens. Reads fault commands on standard input,
one a line, and answers each with "ok":
  refuse 0|1       refuse every login
  missing PATH     SIZE, MDTM and RETR of PATH answer 550
  throttle N       transfers move at most N bytes a second (0: off); one
                   under way follows from its next chunk
  cut N            a download's data connection is cut after N bytes (0: off)
  cutstore N       an upload's data connection is cut after N bytes (0: off):
                   N bytes are written, the client hears 426
  clear            no faults
Ends when standard input closes. Besides, each upload that ended prints
"stored PATH SIZE" (the client closed the data connection: for FTP that is
the end of the file) or "incomplete PATH SIZE" (cut or aborted), PATH as the
client sees it.
"""

import logging
import os
import sys
import threading

from pyftpdlib.authorizers import AuthenticationFailed, DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.ioloop import RetryError
from pyftpdlib.servers import FTPServer

faults = {"refuse": False, "missing": set(), "throttle": 0, "cut": 0, "cutstore": 0}
output = threading.Lock()


def say(line):
    with output:
        sys.stdout.write(line + "\n")
        sys.stdout.flush()


class Authorizer(DummyAuthorizer):
    def validate_authentication(self, username, password, handler):
        if faults["refuse"]:
            raise AuthenticationFailed("Login refused.")
        DummyAuthorizer.validate_authentication(self, username, password, handler)


class DataChannel(ThrottledDTPHandler):
    def __init__(self, sock, cmd_channel):
        # Before the base class sizes its buffers to the limits: with the
        # whole 64 KiB buffer, a smaller file arrives in one read unthrottled.
        self.read_limit = faults["throttle"]
        self.write_limit = faults["throttle"]
        ThrottledDTPHandler.__init__(self, sock, cmd_channel)
        self.cut_after = faults["cut"]
        self.cut_store_after = faults["cutstore"]

    def send(self, data):
        self.write_limit = faults["throttle"]
        if self.cut_after and not self.receive:
            left = self.cut_after - self.tot_bytes_sent
            if left <= 0:
                self.handle_close()
                return 0
            data = data[:left]
        return ThrottledDTPHandler.send(self, data)

    def recv(self, buffer_size):
        self.read_limit = faults["throttle"]
        # A reset data connection is a broken upload: the base class takes
        # it for the end of the file, so that a part would pass as stored.
        try:
            data = self.socket.recv(buffer_size)
        except (ConnectionResetError, ConnectionAbortedError):
            self.transfer_finished = False
            self._resp = ("426 Connection reset; transfer aborted.", logging.debug)
            self.close()
            return b""
        except (BlockingIOError, InterruptedError):
            raise RetryError
        if not data:
            self.handle_close()
        elif self.read_limit:
            self._throttle_bandwidth(len(data), self.read_limit)
        return data

    def handle_read(self):
        if not self.cut_store_after:
            return ThrottledDTPHandler.handle_read(self)
        try:
            chunk = self.recv(self.ac_in_buffer_size)
        except Exception:
            return ThrottledDTPHandler.handle_error(self)
        if not chunk:
            self.transfer_finished = True
            return
        left = self.cut_store_after - self.tot_bytes_received
        self.tot_bytes_received += len(chunk)
        if left > 0:
            self.file_obj.write(chunk[:left])
        if self.tot_bytes_received >= self.cut_store_after:
            self.transfer_finished = False
            self._resp = ("426 Connection cut; transfer aborted.", logging.debug)
            self.close()

    handle_read_event = handle_read  # the base class binds its own under this name


class Handler(FTPHandler):
    dtp_handler = DataChannel
    use_sendfile = False
    banner = "Veltora server box FTP"

    def _missing(self, file):
        if self.fs.fs2ftp(file) in faults["missing"]:
            self.respond("550 No such file or directory.")
            return True
        return False

    def ftp_SIZE(self, path):
        if not self._missing(path):
            return FTPHandler.ftp_SIZE(self, path)

    def ftp_MDTM(self, path):
        if not self._missing(path):
            return FTPHandler.ftp_MDTM(self, path)

    def ftp_RETR(self, file):
        if not self._missing(file):
            return FTPHandler.ftp_RETR(self, file)

    def _report(self, word, file):
        try:
            size = os.path.getsize(file)
        except OSError:
            size = -1
        say("%s %s %d" % (word, self.fs.fs2ftp(file), size))

    def on_file_received(self, file):
        self._report("stored", file)

    def on_incomplete_file_received(self, file):
        self._report("incomplete", file)


def commands():
    for line in sys.stdin:
        words = line.split(None, 1)
        if not words:
            continue
        name, arg = words[0], (words[1].strip() if len(words) > 1 else "")
        if name == "refuse":
            faults["refuse"] = arg == "1"
        elif name == "missing":
            faults["missing"].add(arg)
        elif name == "throttle":
            faults["throttle"] = int(arg or 0)
        elif name == "cut":
            faults["cut"] = int(arg or 0)
        elif name == "cutstore":
            faults["cutstore"] = int(arg or 0)
        elif name == "clear":
            faults.update(refuse=False, missing=set(), throttle=0, cut=0, cutstore=0)
        say("ok")
    os._exit(0)


def main():
    address, port, root = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    authorizer = Authorizer()
    authorizer.add_user("ftp", os.environ.get("SIM_FTP_PASSWORD", ""), root, perm="elradfmwMT")
    Handler.authorizer = authorizer
    Handler.passive_ports = None
    Handler.masquerade_address = None
    server = FTPServer((address, port), Handler)
    server.max_cons = 64
    say("ready %d" % server.address[1])
    threading.Thread(target=commands, daemon=True).start()
    server.serve_forever(handle_exit=False)


if __name__ == "__main__":
    logging.basicConfig(level=logging.WARNING, stream=sys.stderr)
    main()
