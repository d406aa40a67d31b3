#!/usr/bin/python3
"""Walks the real client on a headless Weston, natively over Wayland.

The client runs with Qt's Wayland platform (Debian's qtwayland5) on Weston's headless backend with a
private runtime directory and no X server at all, against the stand-in web service and the daemon
with its simulated engine. Over the accessibility bus it checks that the window maps at 360 x 640,
that its tray icon registers with the desktop's D-Bus tray (a stand-in StatusNotifierWatcher),
picks a server, that a second launch maps the closed window again, and connects; then it stops
the client with SIGTERM and expects a clean exit.

Keys cannot be typed: the accessibility bus synthesises keys through X's XTEST, Weston's headless
backend has no keyboard, and Qt Quick's text fields offer no editable-text interface. So the demo
account is signed in before the client starts, by the same requests the client makes (the X11 walk
types a sign-up). Screens are saved with Weston's screenshooter (a debug protocol, hence --debug).
Exits 77 (skipped) when a piece is missing.

    wayland_walk.py --build-dir BUILD --source-dir SOURCE --sign-in-tool TOOL [--screenshots DIR]
"""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import atspi_walk  # noqa: E402

SKIP = 77
INNER = "LUMENHARBOR_WAYLAND_WALK_INNER"
QT_WAYLAND_PLUGIN = "/usr/lib/x86_64-linux-gnu/qt5/plugins/platforms/libqwayland-generic.so"


def missing_pieces():
    missing = [tool for tool in ("weston", "weston-screenshooter", "dbus-run-session") if shutil.which(tool) is None]
    if not os.path.exists(QT_WAYLAND_PLUGIN):
        missing.append("qtwayland5")
    if not os.path.exists("/usr/share/dbus-1/services/org.a11y.Bus.service"):
        missing.append("at-spi2-core")
    try:
        import pyatspi  # noqa: F401
    except ImportError:
        missing.append("python3-pyatspi")
    return missing


class Weston:
    """A headless Weston with its own runtime directory and socket, rendering in memory so that its
    screenshooter (a debug protocol) has pictures to take."""

    def __init__(self):
        self.runtime = tempfile.mkdtemp(prefix="lumenharbor-wayland-")
        os.chmod(self.runtime, 0o700)
        self.socket = "lumenharbor-walk-%d" % os.getpid()
        self.env = dict(os.environ, XDG_RUNTIME_DIR=self.runtime, WAYLAND_DISPLAY=self.socket)
        self.env.pop("DISPLAY", None)
        self.log = open(os.path.join(self.runtime, "weston.log"), "w")
        self.process = subprocess.Popen(
            ["weston", "--backend=headless-backend.so", "--use-pixman", "--width=1024", "--height=768",
             "--socket=" + self.socket, "--idle-time=0", "--debug", "--no-config"],
            env=self.env, stdout=self.log, stderr=subprocess.STDOUT)
        deadline = time.monotonic() + 20
        while not os.path.exists(os.path.join(self.runtime, self.socket)):
            if self.process.poll() is not None or time.monotonic() > deadline:
                raise atspi_walk.Failure("weston did not start:\n" + self.read_log())
            time.sleep(0.1)

    def read_log(self):
        self.log.flush()
        with open(os.path.join(self.runtime, "weston.log")) as log:
            return log.read()

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()
        shutil.rmtree(self.runtime, ignore_errors=True)


class WaylandWalk(atspi_walk.Walk):
    def __init__(self, args, weston):
        super().__init__(args)
        self.weston = weston

    def prepare_client(self, env):
        # The desktop's tray is offered over D-Bus (StatusNotifierItem), as Wayland desktops do.
        watcher = os.path.join(os.path.dirname(os.path.abspath(__file__)), "sni_watcher.py")
        _, self.tray = self.spawn(["/usr/bin/python3", watcher])
        if self.tray.wait_for(lambda line: line == "watching", 10) is None:
            raise atspi_walk.Failure("the tray watcher did not start: %s" % self.tray.lines)
        env.pop("DISPLAY", None)
        env.update({"XDG_RUNTIME_DIR": self.weston.runtime, "WAYLAND_DISPLAY": self.weston.socket,
                    "QT_QPA_PLATFORM": "wayland"})
        # No keys can be typed here (below), so the demo account is signed in the way the client
        # signs in, into the client's settings, before it starts.
        signed_in = subprocess.run([self.args.sign_in_tool], env=env, capture_output=True, text=True, timeout=60)
        if signed_in.returncode != 0:
            raise atspi_walk.Failure("signing in at the stand-in failed: " + signed_in.stderr)
        self.servers = signed_in.stdout.split("\n")[0:-1]
        self.client_env = env

    def capture(self, path, crop):
        # The client does not know where Weston placed its window: the whole output is saved.
        folder = tempfile.mkdtemp(dir=self.weston.runtime)
        subprocess.run(["weston-screenshooter"], cwd=folder, env=self.weston.env, check=True, timeout=20,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        pictures = [name for name in os.listdir(folder) if name.endswith(".png")]
        if not pictures:
            raise atspi_walk.Failure("weston-screenshooter saved nothing")
        shutil.move(os.path.join(folder, pictures[0]), path)
        os.rmdir(folder)

    def run(self):
        tr = self.tr
        self.start_services()
        self.find_application()

        # A native toplevel of the fixed size, not an X window through XWayland (there is no X server).
        self.frame = self.find("frame", tr("Lumenharbor"), timeout=20)
        self.wait("the window at 360 x 640", lambda: tuple(self.frame.queryComponent().getSize()) == (360, 640), 10)
        # The tray probe finds the D-Bus tray and the icon registers there as an item.
        registered = self.tray.wait_for(lambda line: line.startswith("registered "), 20)
        if registered is None or "Status=Active" not in registered:
            raise atspi_walk.Failure("no tray item registered over D-Bus: %s" % self.tray.lines)
        print("tray:", registered, flush=True)

        chooser = self.find("push button", prefix=tr("Connect to…"), timeout=30)
        # Alerts from the service after sign-in are answered with the button that only closes.
        for _ in range(5):
            try:
                dialog = self.find("dialog", prefix="", timeout=3)
            except atspi_walk.Failure:
                break
            buttons = [node for node in self.nodes() if node.getRoleName() == "push button" and self.showing(node)
                       and node.name and self.is_inside(node, dialog)]
            closing = [node for node in buttons if node.name.lower() in ("ok", "close")]
            title = dialog.name
            self.press((closing or buttons)[-1])
            self.wait("the alert %r answered" % title,
                      lambda: all(node.name != title for node in self.find_all("dialog")), 10)
        self.screenshot("home")
        self.press(chooser)

        self.find("list", tr("Connect to…"))
        servers = self.wait("servers in the list", lambda: self.find_all("list item"), 20)
        # Not the first, which is selected while nothing is chosen.
        chosen = servers[-1].name
        if chosen not in self.servers:
            raise atspi_walk.Failure("the list shows %r, not one of the account's servers %r" % (chosen, self.servers))
        self.press(servers[-1])
        self.find("push button", [text + " " + chosen for text in tr("Connect to…")], timeout=15)

        # Closing hides the window (the client stays in the background); a second launch maps it again.
        self.press(self.find("push button", tr("Close")))
        self.wait("the window hidden", lambda: not self.showing(self.frame), 10)
        second = subprocess.run([os.path.join(self.args.build_dir, "bin", "lumenharbor")], env=self.client_env,
                                capture_output=True, timeout=30)
        if second.returncode != 0:
            raise atspi_walk.Failure("the second launch ended with %d" % second.returncode)
        self.frame = self.find("frame", tr("Lumenharbor"), timeout=15)
        self.wait("the window at 360 x 640 again",
                  lambda: tuple(self.frame.queryComponent().getSize()) == (360, 640), 10)

        self.press(self.find("push button", tr("Connect")))
        self.find("push button", tr("Disconnect"))
        connected = [text.replace("%1", chosen) for text in tr("Connected to %1")]
        self.wait("the status %r" % connected, lambda: any(
            text in node.name for node in self.nodes() if self.showing(node) for text in connected), 30)
        self.screenshot("connected")

        # A session that ends sends SIGTERM: the client leaves through its event loop.
        self.client.send_signal(signal.SIGTERM)
        try:
            code = self.client.wait(15)
        except subprocess.TimeoutExpired:
            raise atspi_walk.Failure("the client did not stop on SIGTERM")
        if code != 0:
            raise atspi_walk.Failure("the client ended with %d on SIGTERM:\n%s"
                                     % (code, "\n".join(self.client_output.lines[-40:])))
        if self.client_output.wait_for(lambda line: "[APP] Finished" in line, 5) is None:
            raise atspi_walk.Failure("the client did not log its end")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--source-dir", required=True)
    parser.add_argument("--screenshots")
    parser.add_argument("--lang", default="en_US.UTF-8")
    parser.add_argument("--sign-in-tool", required=True)
    args = parser.parse_args()
    if args.screenshots is None:
        args.screenshots = os.path.join(args.build_dir, "screenshots-wayland")

    if os.environ.get(INNER) != "1":
        missing = missing_pieces()
        if missing:
            print("skipped: missing " + ", ".join(missing))
            return SKIP
        env = dict(os.environ, **{INNER: "1"})
        env.pop("DISPLAY", None)
        command = ["dbus-run-session", "--", "/usr/bin/python3", os.path.abspath(__file__)] + sys.argv[1:]
        return subprocess.run(command, env=env).returncode

    try:
        weston = Weston()
    except atspi_walk.Failure as failure:
        print("FAILED:", failure, flush=True)
        return 1
    walk = WaylandWalk(args, weston)
    started = time.monotonic()
    try:
        walk.run()
    except atspi_walk.Failure as failure:
        print("FAILED:", failure, flush=True)
        try:
            walk.screenshot("failure")
        except Exception as error:  # noqa: BLE001 -- the failure above is the one to report
            print("no failure screenshot:", error)
        return 1
    finally:
        walk.stop_children()
        weston.stop()
    print("walk finished in %.1f s" % (time.monotonic() - started))
    return 0


if __name__ == "__main__":
    sys.exit(main())
