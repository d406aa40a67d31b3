#!/usr/bin/python3
"""Walks the real client through its screens over the accessibility bus.

The client runs on a virtual X display with a private D-Bus session, against the local stand-in web
service and the daemon with its simulated engine. As root, it runs instead in a network namespace of
its own, with the daemon's OpenVPN engine and the demo VPN server of tools/demo-vpn.sh: it connects
to the demo server, pings the server's tunnel address through the tunnel, disconnects, and checks
that nothing of the demo is left once the demo script has ended. Controls are found by role and
name, pressed through their accessible actions, and every screen is checked by the texts it shows
and saved as a PNG under the screenshot folder. Exits 77 (skipped) when a system piece the walk
needs is missing.

    atspi_walk.py --build-dir BUILD --source-dir SOURCE [--screenshots DIR] [--lang LANG]
"""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import time
import uuid
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))), "tools"))
import runlab  # noqa: E402

SKIP = 77
INNER = "LUMENHARBOR_WALK_INNER"
DEMO = "LUMENHARBOR_WALK_DEMO"
DEMO_SERVER_NAME = runlab.DEMO_SERVER_NAME


def demo_possible():
    """The real tunnel needs root and the tools of tools/demo-vpn.sh."""
    if os.geteuid() != 0 or not all(shutil.which(tool) for tool in ("ip", "openvpn", "openssl", "nft", "unshare",
                                                                     "ping")):
        return False
    probe = ["unshare", "--net", "--ipc", "--mount", "--", "true"]
    return subprocess.run(probe, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0 and \
        os.path.exists("/dev/net/tun")

# Every wait is for a state and returns as soon as it holds; its time limit only ends a walk that is
# stuck. The limits below are those of an idle machine, stretched for a loaded one (a full test run
# builds and runs other tests beside the walk).
PATIENCE = 4


def missing_pieces():
    missing = [tool for tool in ("Xvfb", "xauth", "xdpyinfo", "dbus-run-session", "import")
               if shutil.which(tool) is None]
    if not os.path.exists("/usr/share/dbus-1/services/org.a11y.Bus.service"):
        missing.append("at-spi2-core")
    try:
        import pyatspi  # noqa: F401
    except ImportError:
        missing.append("python3-pyatspi")
    return missing


Failure = runlab.LabError


class Catalogue:
    """The client's own translations of the texts the walk looks for, for the language it runs in."""

    def __init__(self, source_dir, lang):
        self.texts = {}
        language = lang.split("_")[0].split(".")[0]
        path = os.path.join(source_dir, "vpnclient", "translations", "vpnclient_%s.ts" % language)
        if language in ("", "C", "en") or not os.path.exists(path):
            return
        for message in ElementTree.parse(path).getroot().iter("message"):
            source = message.findtext("source")
            translation = message.find("translation")
            if source and translation is not None and translation.text and translation.get("type") is None:
                self.texts[source] = translation.text

    def __call__(self, text):
        """The texts a control may show: its translation first, then the source text, since a catalogue
        may not carry every text yet."""
        translated = self.texts.get(text, text)
        return [translated] if translated == text else [translated, text]


def standin_notifications(source_dir):
    """The notifications the stand-in service serves to a fresh account."""
    sys.path.insert(0, os.path.join(source_dir, "tools"))
    try:
        from standin_service import catalog
    finally:
        sys.path.pop(0)
    return catalog.notifications(time.time(), "")


class Walk:
    def __init__(self, args):
        self.args = args
        self.tr = Catalogue(args.source_dir, args.lang)
        self.shots = os.path.abspath(args.screenshots)
        os.makedirs(self.shots, exist_ok=True)
        for stale in os.listdir(self.shots):  # pictures of an earlier walk, not other folders
            if stale.endswith(".png"):
                os.remove(os.path.join(self.shots, stale))
        self.lab = runlab.Lab()
        self.demo = os.environ.get(DEMO) == "1"
        self.demo_server = None
        self.app = None
        self.frame = None
        self.step = 0

    # Processes ---------------------------------------------------------------------------------

    def spawn(self, argv, env=None):
        return self.lab.spawn(argv, env)

    def stop_children(self):
        self.lab.stop()
        # A killed daemon or client leaves its socket behind.
        if getattr(self, "name_suffix", None):
            for name in ("com.lumenharbor.lumenharbord", "com.lumenharbor.lumenharbord-exclusions",
                         "com.lumenharbor.lumenharbor"):
                try:
                    os.remove(os.path.join("/tmp", name + self.name_suffix))
                except FileNotFoundError:
                    pass

    def check_demo_removed(self):
        """After the demo script's end: no namespace, interface, tunnel or table of it."""
        pid = self.lab.demo_helper_pid()
        namespaces = subprocess.run(["ip", "netns", "list"], capture_output=True, text=True).stdout
        links = subprocess.run(["ip", "-o", "link"], capture_output=True, text=True).stdout
        left = []
        if "lumenharbor-demo-%d" % pid in namespaces:
            left.append("the namespace")
        if "lhdemo%d" % pid in links:
            left.append("the veth pair")
        if "lumenharbor0" in links:
            left.append("the tunnel interface")
        # The walk has a network namespace of its own: any table in it is the demo daemon's.
        if subprocess.run(["nft", "list", "tables"], capture_output=True, text=True).stdout.strip():
            left.append("the kill-switch table")
        if left:
            raise Failure("the demo left " + ", ".join(left))

    def start_services(self):
        # The daemon and the client of the walk use names and a log directory of their own, so that an
        # installed client or daemon on the machine is neither reached nor disturbed.
        self.name_suffix = ".walk-%d" % os.getpid()
        self.logs = self.lab.path("logs")
        os.mkdir(self.logs, 0o700)
        standin_state = self.lab.path("standin")
        daemon = os.path.join(self.args.build_dir, "bin", "lumenharbord")
        # The daemon's socket directory too is the walk's own; the client reaches the daemon at the
        # suffixed name in /tmp, which the daemon serves as well.
        daemon_options = ["--name-suffix", self.name_suffix, "--socket-directory", self.lab.path("sockets"),
                          "--log-directory", self.logs]
        if self.demo:
            # The demo server and the daemon with its OpenVPN engine, through tools/demo-vpn.sh.
            self.demo_server = self.lab.start_demo(
                daemon, accounts=os.path.join(standin_state, "standin.sqlite3"),
                daemon_options=daemon_options + ["--state-directory", self.lab.path("daemon-state")])
        environment = self.lab.start_standin(standin_state, self.demo_server, 30 * PATIENCE)
        if not self.demo:
            if os.geteuid() != 0:
                daemon_options += ["--client-user", str(os.getuid())]
            self.lab.start_daemon(daemon, ["--simulate"] + daemon_options, 20 * PATIENCE)
        home = self.lab.path("home")
        env = dict(os.environ)
        env.update(environment)
        env.update({
            "HOME": home,
            "XDG_DATA_HOME": os.path.join(home, "data"),
            "XDG_CONFIG_HOME": os.path.join(home, "config"),
            "LANG": self.args.lang,
            "LC_ALL": self.args.lang,
            "LANGUAGE": "",
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "QT_ACCESSIBILITY": "1",
            "LUMENHARBOR_NAME_SUFFIX": self.name_suffix,
            "LUMENHARBOR_LOG_DIR": self.logs,
        })
        env.pop("QT_QPA_PLATFORM", None)
        self.prepare_client(env)
        self.client_env = env
        self.client, self.client_output = self.spawn([os.path.join(self.args.build_dir, "bin", "lumenharbor")], env)

    def prepare_client(self, env):
        """Adjusts the client's environment (and what it finds at start) before it starts."""

    # Accessibility tree -------------------------------------------------------------------------

    def wait(self, what, condition, timeout=15):
        deadline = time.monotonic() + timeout * PATIENCE
        while True:
            try:
                result = condition()
            except Exception:  # objects vanish while a screen slides out
                result = None
            if result:
                return result
            if self.client.poll() is not None:
                raise Failure("the client ended (%s) while waiting for %s:\n%s"
                              % (self.client.returncode, what, "\n".join(self.client_output.lines[-40:])))
            if time.monotonic() > deadline:
                raise Failure("not found: %s\n--- accessible tree ---\n%s" % (what, self.dump()))
            time.sleep(0.1)

    def find_application(self):
        import pyatspi

        def application():
            desktop = pyatspi.Registry.getDesktop(0)
            for index in range(desktop.childCount):
                child = desktop.getChildAtIndex(index)
                if child is not None and child.name == "Lumenharbor":
                    return child
            return None

        self.app = self.wait("the client on the accessibility bus", application, 30)

    def nodes(self):
        import pyatspi
        stack = [self.app]
        while stack:
            node = stack.pop()
            if node is None:
                continue
            yield node
            state = node.getState()
            if node is not self.app and not state.contains(pyatspi.STATE_SHOWING):
                continue
            for index in range(node.childCount - 1, -1, -1):
                stack.append(node.getChildAtIndex(index))

    def showing(self, node):
        import pyatspi
        return node.getState().contains(pyatspi.STATE_SHOWING)

    def find(self, role, name=None, prefix=None, timeout=15):
        """The first showing control with this role (or one of these) whose name is `name` or starts with
        `prefix`."""
        roles = (role,) if isinstance(role, str) else role
        names = [name] if isinstance(name, str) else name
        prefixes = [prefix] if isinstance(prefix, str) else prefix

        def match():
            for node in self.nodes():
                if node.getRoleName() not in roles or not self.showing(node):
                    continue
                if names is not None and self.name_of(node) in names:
                    return node
                if prefixes is not None and any(node.name.startswith(start) for start in prefixes):
                    return node
            return None

        return self.wait("%s %r" % (role, names if names is not None else [start + "…" for start in prefixes]), match,
                         timeout)

    def name_of(self, node):
        # Qt's bridge hands a password field's accessible name out as its description only.
        if node.getRoleName() == "password text" and not node.name:
            return node.description
        return node.name

    def is_inside(self, node, ancestor):
        while node is not None:
            if node == ancestor:
                return True
            node = node.parent
        return False

    def find_all(self, role):
        return [node for node in self.nodes() if node.getRoleName() == role and self.showing(node)]

    def gone(self, role, name, timeout=15):
        self.wait("%s %r to disappear" % (role, name),
                  lambda: all(node.name != name for node in self.find_all(role)), timeout)

    def press(self, node):
        action = node.queryAction()
        for index in range(action.nActions):
            if action.getName(index) in ("press", "Press", "click", "activate"):
                action.doAction(index)
                return
        raise Failure("%s %r offers no press action (%s)" % (
            node.getRoleName(), node.name, [action.getName(i) for i in range(action.nActions)]))

    def type_into(self, field, text):
        import pyatspi
        field.queryComponent().grabFocus()
        self.wait("keyboard focus in %r" % self.name_of(field), lambda: field.getState().contains(pyatspi.STATE_FOCUSED), 5)
        pyatspi.Registry.generateKeyboardEvent(0, text, pyatspi.KEY_STRING)
        self.wait("the text typed into %r" % self.name_of(field), lambda: self.text_of(field) == text or
                  field.getState().contains(pyatspi.STATE_FOCUSED) and len(self.text_of(field)) == len(text), 5)

    def text_of(self, node):
        try:
            text = node.queryText()
            return text.getText(0, text.characterCount)
        except NotImplementedError:
            return node.name

    def dump(self):
        lines = []

        def walk(node, depth):
            if node is None or depth > 30:
                return
            try:
                lines.append("%s%s %r%s" % ("  " * depth, node.getRoleName(), node.name,
                                            "" if self.showing(node) else " (hidden)"))
                for index in range(node.childCount):
                    walk(node.getChildAtIndex(index), depth + 1)
            except Exception as error:  # noqa: BLE001 -- a dump must not hide the failure it explains
                lines.append("%s<%s>" % ("  " * depth, error))

        if self.app is not None:
            walk(self.app, 0)
        return "\n".join(lines)

    def screenshot(self, name, settle=0.5):
        self.step += 1
        time.sleep(settle)  # let the slide and colour animations (300 ms) finish
        path = os.path.join(self.shots, "%02d-%s.png" % (self.step, name))
        import pyatspi
        crop = []
        if self.frame is not None:
            box = self.frame.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            crop = ["-crop", "%dx%d+%d+%d" % (box.width, box.height, box.x, box.y), "+repage"]
        self.capture(path, crop)
        print("screenshot:", path, flush=True)

    def capture(self, path, crop):
        subprocess.run(["import", "-window", "root"] + crop + [path], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)

    # The walk -----------------------------------------------------------------------------------

    def run(self):
        tr = self.tr
        self.start_services()
        self.find_application()

        # The splash shows while the installation registers with the service.
        self.frame = self.find("frame", tr("Lumenharbor"), timeout=20)
        splash = [node for node in self.nodes() if node.name in tr("Lumenharbor") and node.getRoleName() == "image"]
        if splash:
            self.screenshot("splash", settle=0)

        # Startup: the welcome texts and the two ways in.
        self.find("heading", tr("Protect your privacy with a VPN tunnel"), timeout=30)
        register = self.find("push button", tr("REGISTER"))
        self.find("push button", tr("LOGIN"))
        self.screenshot("startup")
        self.press(register)

        # Registration of a fresh account.
        self.find("heading", tr("Registration"))
        email = "walk-%s@lumenharbor.test" % uuid.uuid4().hex[:12]
        self.type_into(self.find("text", tr("Email")), email)
        self.type_into(self.find("password text", tr("Password")), "walk-%s" % uuid.uuid4().hex)
        self.screenshot("register")
        self.press(self.find("push button", tr("REGISTER")))

        # Home: no configuration chosen yet.
        chooser = self.find("push button", prefix=tr("Connect to…"), timeout=30)
        self.find("push button", tr("Connect"))
        self.screenshot("home")

        # Notifications from the service after sign-in come as alerts, one after the other, once the
        # client has fetched them; answer each as a user would, with the button that only closes. How
        # many come is what the stand-in serves, so no wait has to guess whether another is due.
        self.wait("the notifications fetched", lambda: self.client_output.wait_for(
            lambda text: "Request 'Notifications' succeed" in text, 0), 30)
        expected = len(standin_notifications(self.args.source_dir))
        answered = 0
        while answered < expected:
            dialog = self.find("dialog", prefix="", timeout=30)
            title = dialog.name
            self.screenshot("alert-%d" % (answered + 1))
            buttons = [node for node in self.nodes() if node.getRoleName() == "push button" and self.showing(node)
                       and node.name and self.is_inside(node, dialog)]
            if not buttons:
                raise Failure("the alert %r has no button" % title)
            closing = [node for node in buttons if node.name.lower() in ["ok", "close"] + [text.lower() for text in tr("OK")]]
            self.press((closing or buttons)[-1])
            self.wait("the alert %r answered" % title,
                      lambda: all(node.name != title for node in self.find_all("dialog")), 10)
            answered += 1
        if answered:
            self.screenshot("home-answered")
        self.press(chooser)

        # Configurations: pick the demo server for a real tunnel, else the first server of the list.
        self.find("list", tr("Connect to…"))
        servers = self.wait("servers in the list", lambda: self.find_all("list item"), 20)
        if self.demo:
            servers = [node for node in servers if DEMO_SERVER_NAME in node.name]
            if not servers:
                raise Failure("the demo server %r is not in the list" % DEMO_SERVER_NAME)
        chosen = servers[0].name
        self.screenshot("configurations")
        self.press(servers[0])
        self.find("push button", [text + " " + chosen for text in tr("Connect to…")], timeout=15)
        self.screenshot("home-selected")

        # Connect (through the OpenVPN engine to the demo server, or the simulated engine).
        self.press(self.find("push button", tr("Connect")))
        self.find("push button", tr("Disconnect"))
        connected = [text.replace("%1", chosen) for text in tr("Connected to %1")]
        self.wait("the status %r" % connected, lambda: any(
            text in node.name for node in self.nodes() if self.showing(node) for text in connected), 30)
        self.screenshot("connected")
        if self.demo:
            # The server's tunnel address answers through the tunnel, and only through it.
            address = self.demo_server["tunnel_address"]
            route = subprocess.run(["ip", "route", "get", address], capture_output=True, text=True).stdout
            if "dev lumenharbor0" not in route:
                raise Failure("%s is not routed through the tunnel: %s" % (address, route.strip()))
            ping = subprocess.run(["ping", "-c", "3", "-W", "3", address], capture_output=True, text=True)
            if ping.returncode != 0:
                raise Failure("ping %s through the tunnel failed:\n%s" % (address, ping.stdout))
            print("ping %s through the tunnel answered" % address, flush=True)
            # Disconnecting takes the tunnel down.
            self.press(self.find("push button", tr("Disconnect")))
            self.find("push button", tr("Connect"), timeout=30)
            self.wait("the tunnel interface gone", lambda: subprocess.run(
                ["ip", "link", "show", "lumenharbor0"], capture_output=True).returncode != 0, 20)
            self.screenshot("disconnected")

        # Account, with the connection log and the about page.
        self.press(self.find("push button", tr("Account")))
        self.find("push button", tr("LOGOUT"))
        self.wait("the account's address", lambda: any(email in node.name for node in self.find_all("label")), 10)
        self.find("check box", tr("Allow local network access"))
        self.screenshot("account")
        self.press(self.find("push button", tr("CONNECTION LOG")))
        self.find("list", tr("Connection log"))
        self.wait("log rows", lambda: self.find_all("list item"), 10)
        self.screenshot("logs")
        self.press(self.find("push button", tr("Back")))
        self.press(self.find("push button", tr("ABOUT")))
        self.find("heading", tr("About"))
        self.find("push button", tr("TERMS OF SERVICE"))
        self.screenshot("about")
        self.press(self.find("push button", tr("Back")))

        # Applications outside the tunnel: a command started with `lumenharbor --exclude` is listed,
        # and its exclusion is ended from the window.
        client = os.path.join(self.args.build_dir, "bin", "lumenharbor")
        self.spawn([client, "--exclude", "sleep", "300"], self.client_env)
        self.press(self.find("push button", tr("Applications outside the tunnel")))
        self.find("heading", tr("Applications outside the tunnel"))
        row = self.find("list item", prefix="sleep ", timeout=20)
        sleeper = int(row.name.split()[-1])
        try:
            self.screenshot("exclusions")
            self.press(self.find("push button", tr("End exclusion")))
            self.find("label", tr("No applications run outside the tunnel"), timeout=20)
            self.find("label", "lumenharbor --exclude COMMAND")
            self.screenshot("exclusions-empty")
        finally:
            # The command ends, and with it the command line that waits for it.
            os.kill(sleeper, signal.SIGTERM)
        self.press(self.find("push button", tr("Back")))

        # Logging out ends on the startup screen again.
        self.press(self.find("push button", tr("LOGOUT")))
        self.find("push button", tr("LOGIN"), timeout=30)
        self.find("heading", tr("Protect your privacy with a VPN tunnel"))
        self.screenshot("logout")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--source-dir", required=True)
    parser.add_argument("--screenshots")
    # The language a user of the English interface has; the C locale gets the untranslated catalogue.
    parser.add_argument("--lang", default="en_US.UTF-8")
    args = parser.parse_args()
    if args.screenshots is None:
        args.screenshots = os.path.join(args.build_dir, "screenshots")

    if os.environ.get(INNER) != "1":
        missing = missing_pieces()
        if missing:
            print("skipped: missing " + ", ".join(missing))
            return SKIP
        env = dict(os.environ, **{INNER: "1"})
        with_xvfb = os.path.join(args.source_dir, "tests", "support", "run-with-xvfb.py")
        command = ["/usr/bin/python3", with_xvfb, "--screen", "1024x768x24", "--", "dbus-run-session", "--",
                   "/usr/bin/python3", os.path.abspath(__file__)] + sys.argv[1:]
        if demo_possible():
            # The whole walk in namespaces of its own: a network with only loopback, where the demo's
            # veth pair, tunnel and routes never reach the machine's network; its own System V IPC
            # and /tmp, where the client's single-instance guard and sockets meet no other run.
            env[DEMO] = "1"
            private_tmp = os.path.join(args.source_dir, "tests", "support", "private-tmp.sh")
            command = ["unshare", "--net", "--ipc", "--mount", "--propagation", "private", "--", private_tmp,
                       "--keep", args.source_dir, "--keep", args.build_dir, "--keep", args.screenshots,
                       "--", "sh", "-c", 'ip link set lo up && exec "$@"', "walk"] + command
        return subprocess.run(command, env=env).returncode

    walk = Walk(args)
    started = time.monotonic()
    try:
        walk.run()
    except Failure as failure:
        print("FAILED:", failure, flush=True)
        if walk.lab.children:
            walk.screenshot("failure")
        return 1
    finally:
        walk.stop_children()
    if walk.demo:
        try:
            walk.check_demo_removed()
        except Failure as failure:
            print("FAILED:", failure, flush=True)
            return 1
    print("walk finished in %.1f s" % (time.monotonic() - started))
    return 0


if __name__ == "__main__":
    sys.exit(main())
