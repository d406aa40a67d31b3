#!/usr/bin/python3
"""Runs a command on a private virtual X display and returns its exit status.

Xvfb chooses a free display number itself (-displayfd) and reports it only once it listens on every
socket of that display, so tests running side by side, or a server of an earlier test that is still
shutting down, never end up on one number; `xvfb-run -a` takes the first number without a lock file
and gives no such guarantee. The display must answer before the command starts, and when the
command fails the server's own output is printed next to it.

    run-with-xvfb.py [--screen WxHxD] [--preload LIBRARY]... [--] COMMAND [ARG...]

--preload puts LIBRARY into the command's LD_PRELOAD (and so its children's), never into the X
server's or the helper tools'.
"""

import argparse
import os
import secrets
import select
import signal
import subprocess
import sys
import tempfile
import time

START_TIMEOUT = 30


class DisplayError(Exception):
    pass


class VirtualDisplay:
    def __init__(self, screen):
        self.temp = tempfile.TemporaryDirectory(prefix="lumenharbor-xvfb-")
        self.authority = os.path.join(self.temp.name, "Xauthority")
        self.log_path = os.path.join(self.temp.name, "Xvfb.log")
        self.screen = screen
        self.server = None
        self.display = None

    def _xauth(self, commands):
        # Commands go over standard input so that the cookie never shows on a command line.
        subprocess.run(["xauth", "-q", "-f", self.authority, "source", "-"], input=commands, text=True,
                       check=True, stdout=subprocess.DEVNULL)

    def start(self):
        cookie = secrets.token_hex(16)
        os.close(os.open(self.authority, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600))
        # The server loads every cookie of the file whatever display it names; the client looks one
        # up by its display number, which is known only once the server runs. The placeholder entry
        # gives the server the cookie and is replaced by the real number's entry.
        self._xauth("add :0 . %s\n" % cookie)
        reader, writer = os.pipe()
        with open(self.log_path, "wb") as log:
            self.server = subprocess.Popen(
                ["Xvfb", "-displayfd", str(writer), "-auth", self.authority, "-nolisten", "tcp",
                 "-screen", "0", self.screen],
                pass_fds=(writer,), stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        os.close(writer)
        try:
            number = self._read_display_number(reader)
        finally:
            os.close(reader)
        self.display = ":%d" % number
        self._xauth("remove :0\nadd %s . %s\n" % (self.display, cookie))
        self._wait_until_answering()

    def _read_display_number(self, reader):
        text = b""
        deadline = time.monotonic() + START_TIMEOUT
        while not text.endswith(b"\n"):
            remaining = deadline - time.monotonic()
            if remaining <= 0 or not select.select([reader], [], [], remaining)[0]:
                raise DisplayError("Xvfb named no display within %d s" % START_TIMEOUT)
            chunk = os.read(reader, 32)
            if not chunk:
                raise DisplayError("Xvfb ended before naming a display (exit status %s)" % self.server.wait())
            text += chunk
        return int(text)

    def _wait_until_answering(self):
        deadline = time.monotonic() + START_TIMEOUT
        while subprocess.run(["xdpyinfo"], env=self.environment(os.environ), stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL).returncode != 0:
            if self.server.poll() is not None or time.monotonic() > deadline:
                raise DisplayError("display %s does not answer" % self.display)
            time.sleep(0.1)

    def environment(self, base):
        return dict(base, DISPLAY=self.display, XAUTHORITY=self.authority)

    def describe(self):
        state = "running" if self.server.poll() is None else "ended with %s" % self.server.returncode
        with open(self.log_path, errors="replace") as log:
            output = log.read().strip()
        return "Xvfb on %s, %s%s" % (self.display or "no display", state,
                                     ", its output:\n" + output if output else ", no output")

    def stop(self):
        if self.server is not None and self.server.poll() is None:
            self.server.terminate()
            try:
                self.server.wait(10)
            except subprocess.TimeoutExpired:
                self.server.kill()
                self.server.wait()
        self.temp.cleanup()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--screen", default="1280x1024x24")
    parser.add_argument("--preload", action="append", default=[])
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    if not command:
        parser.error("no command given")

    display = VirtualDisplay(args.screen)
    child = None

    def forward(signum, _frame):
        # ctest ends a test that runs too long with SIGTERM; the command and the server go with it.
        if child is not None and child.poll() is None:
            child.send_signal(signum)
        else:
            raise SystemExit(128 + signum)

    signal.signal(signal.SIGTERM, forward)
    signal.signal(signal.SIGINT, forward)
    try:
        try:
            display.start()
        except (DisplayError, subprocess.CalledProcessError) as error:
            print("run-with-xvfb: %s\n%s" % (error, display.describe() if display.server else ""),
                  file=sys.stderr)
            return 1
        environment = display.environment(os.environ)
        if args.preload:
            environment["LD_PRELOAD"] = " ".join(args.preload + environment.get("LD_PRELOAD", "").split())
        child = subprocess.Popen(command, env=environment)
        status = child.wait()
        if status != 0:
            print("run-with-xvfb: the command ended with %s; %s" % (status, display.describe()), file=sys.stderr)
        return status if status >= 0 else 128 - status
    finally:
        display.stop()


if __name__ == "__main__":
    sys.exit(main())
