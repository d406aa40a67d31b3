#!/usr/bin/python3
"""Starts what the client talks to on this machine: the stand-in web API, the daemon, and the demo
VPN server of tools/demo-vpn.sh; stops all of it again, however the caller ends.

tools/run-client.sh runs `runlab.py run-client` (below); the accessibility and Wayland walks import
the module. Readiness comes from the programs themselves: the stand-in's environment file
(--env-file), the daemon's --ready-fd and demo-vpn.sh's "ready" line.
"""

import json
import os
import pwd
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

TOOLS = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.path.dirname(TOOLS)
sys.path.insert(0, TOOLS)
from standin_service import envfile  # noqa: E402

DEMO_SERVER_NAME = "Reykjavik (demo)"
STOP_TIMEOUT = 10


class LabError(Exception):
    pass


class OutputReader:
    """Collects a child's output on a thread, so that its pipe never fills."""

    def __init__(self, stream):
        self.lines = []
        self.condition = threading.Condition()
        self.thread = threading.Thread(target=self._read, args=(stream,), daemon=True)
        self.thread.start()

    def _read(self, stream):
        for line in stream:
            with self.condition:
                self.lines.append(line.rstrip("\n"))
                self.condition.notify_all()

    def wait_for(self, predicate, timeout):
        """The first line that satisfies `predicate`, or None after `timeout` seconds."""
        deadline = time.monotonic() + timeout
        with self.condition:
            while True:
                for line in self.lines:
                    if predicate(line):
                        return line
                remaining = deadline - time.monotonic()
                if remaining <= 0:
                    return None
                self.condition.wait(remaining)

    def text(self):
        with self.condition:
            return "\n".join(self.lines)


class Lab:
    """The children started for one run, stopped in reverse order by stop(); a temporary directory of
    its own for their files."""

    def __init__(self):
        self.children = []
        self.temp = tempfile.TemporaryDirectory(prefix="lumenharbor-lab-")
        self.demo_helper = None

    def path(self, name):
        return os.path.join(self.temp.name, name)

    def spawn(self, argv, env=None, stdin=None, **kwargs):
        """Starts argv with its standard output and error collected; returns (process, reader)."""
        process = subprocess.Popen(argv, env=env, stdin=stdin, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                   text=True, errors="replace", **kwargs)
        self.children.append(process)
        return process, OutputReader(process.stdout)

    def stop(self):
        # The demo helper's input: once closed, it removes everything it made.
        if self.demo_helper is not None and self.demo_helper.stdin:
            self.demo_helper.stdin.close()
        for process in reversed(self.children):
            if process is self.demo_helper:
                # It is taking down what it made; a signal would only hurry it.
                try:
                    process.wait(3 * STOP_TIMEOUT)
                except subprocess.TimeoutExpired:
                    pass
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(STOP_TIMEOUT)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        self.children = []
        self.temp.cleanup()

    # The stand-in ------------------------------------------------------------------------------

    def start_standin(self, state_dir, demo_server=None, timeout=30):
        """The stand-in on a free port; returns the client's environment for it."""
        env_file = self.path("standin.env")
        argv = [os.path.join(TOOLS, "standin"), "--port", "0", "--state-dir", state_dir, "--env-file", env_file]
        if demo_server is not None:
            argv += ["--demo-server", self.write_json("demo-server.json", demo_server)]
        process, output = self.spawn(argv)
        environment = envfile.wait(env_file, process, timeout)
        if environment is None:
            raise LabError("the stand-in service did not start:\n" + output.text())
        return environment

    def write_json(self, name, value):
        path = self.path(name)
        with open(path, "w", encoding="utf-8") as f:
            json.dump(value, f)
        return path

    # The daemon --------------------------------------------------------------------------------

    def start_daemon(self, program, arguments, timeout=60):
        """The daemon as this user, waited for through its --ready-fd; returns (process, reader)."""
        read_end, write_end = os.pipe()
        try:
            process, output = self.spawn([program] + arguments + ["--ready-fd", str(write_end)],
                                         pass_fds=(write_end,))
        finally:
            os.close(write_end)
        try:
            text = read_to_end(read_end, timeout)
        finally:
            os.close(read_end)
        if text != b"READY=1\n":
            raise LabError("the daemon did not start:\n" + output.text())
        return process, output

    # The demo VPN server and the daemon as root --------------------------------------------------

    def start_demo(self, daemon, accounts=None, daemon_options=(), client_user=None, sudo=False, timeout=120):
        """tools/demo-vpn.sh as root (through sudo when `sudo`): the daemon `daemon` with
        `daemon_options`, serving root and `client_user`, and, with `accounts` (the stand-in's
        database), the demo OpenVPN server. Returns the demo server's description, or None without
        a server. It holds everything until stop()."""
        argv = (["sudo", "--"] if sudo else []) + [os.path.join(TOOLS, "demo-vpn.sh")]
        argv += ["--accounts", accounts] if accounts else ["--no-server"]
        argv += ["--daemon", daemon]
        if client_user is not None:
            argv += ["--client-user", str(client_user)]
        argv += ["--"] + list(daemon_options)
        process, output = self.spawn(argv, stdin=subprocess.PIPE)
        self.demo_helper = process
        if output.wait_for(lambda line: line == "ready", timeout) is None:
            raise LabError("the demo script did not start:\n" + output.text())
        if "daemon: started" not in output.lines:
            raise LabError("the daemon did not start:\n" + output.text())
        for line in output.lines:
            if line.startswith("demo server: "):
                return json.loads(line.split(": ", 1)[1])
        return None

    def demo_helper_pid(self):
        return self.demo_helper.pid if self.demo_helper else None


def read_to_end(descriptor, timeout):
    """Everything written to `descriptor` until its writers closed it, or what came within `timeout`."""
    data = b""
    deadline = time.monotonic() + timeout
    while True:
        remaining = deadline - time.monotonic()
        if remaining <= 0 or not select.select([descriptor], [], [], remaining)[0]:
            return data
        chunk = os.read(descriptor, 64)
        if not chunk:
            return data
        data += chunk


# tools/run-client.sh ---------------------------------------------------------------------------

def desktop_user_session():
    """Started with sudo by a desktop user: what runs their client as them again."""
    user = os.environ.get("SUDO_USER")
    if os.geteuid() != 0 or not user or user == "root":
        return None
    entry = pwd.getpwnam(user)
    # sudo reset the environment: give back what the desktop session needs.
    session = {"HOME": entry.pw_dir}
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY"):
        session[name] = os.environ.get(name, "")
    runtime = "/run/user/%d" % entry.pw_uid
    if os.path.isdir(runtime):
        session.update(XDG_RUNTIME_DIR=runtime, DBUS_SESSION_BUS_ADDRESS="unix:path=%s/bus" % runtime)
    return ["runuser", "-u", user, "--", "env"] + ["%s=%s" % item for item in session.items()]


def run_client(argv):
    """run-client.sh [--simulate] [CLIENT ARGUMENTS...]: everything after --simulate goes to the client."""
    simulate = argv[:1] == ["--simulate"]
    client_arguments = argv[1:] if simulate else argv

    again = desktop_user_session()
    if again is not None:
        os.execvp(again[0], again + [os.path.join(TOOLS, "run-client.sh")] + argv)

    build = os.environ.get("LUMENHARBOR_BUILD_DIR", os.path.join(SOURCE_DIR, "build"))
    subprocess.run([os.path.join(TOOLS, "build.sh"), build, "-DCMAKE_BUILD_TYPE=RelWithDebInfo"], check=True)
    state_dir = os.environ.get("LUMENHARBOR_STANDIN_STATE_DIR") or os.path.join(
        os.environ.get("XDG_STATE_HOME") or os.path.join(os.path.expanduser("~"), ".local", "state"),
        "lumenharbor-standin")
    os.makedirs(state_dir, mode=0o700, exist_ok=True)

    def say(text):
        print("run-client: " + text, file=sys.stderr, flush=True)

    lab = Lab()
    # A stop request ends the run through the same clean-up as the client's own end.
    for signum in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(signum, lambda number, frame: sys.exit(128 + number))
    try:
        demo_server = None
        if os.environ.get("LUMENHARBOR_NO_DAEMON") != "1":
            root = os.geteuid() == 0
            if not root and shutil.which("sudo") is None:
                say("sudo is not installed: the daemon and the demo VPN server were not started")
            else:
                if not root:
                    say("starting the daemon%s with sudo" % ("" if simulate else " and the demo VPN server"))
                # The daemon serves root and, through sudo, this user alone.
                try:
                    demo_server = lab.start_demo(
                        os.path.join(build, "bin", "lumenharbord"),
                        accounts=None if simulate else os.path.join(state_dir, "standin.sqlite3"),
                        daemon_options=["--simulate"] if simulate else [],
                        client_user=None if root else os.getuid(), sudo=not root)
                    say("daemon started (%s engine)" % ("simulated" if simulate else "OpenVPN"))
                except LabError as failure:
                    say(str(failure))
                if demo_server:
                    say('demo VPN server in its own network namespace; connect to "%s" and ping %s through '
                        "the tunnel" % (DEMO_SERVER_NAME, demo_server["tunnel_address"]))

        environment = dict(os.environ)
        if os.environ.get("LUMENHARBOR_NO_STANDIN") != "1":
            try:
                environment.update(lab.start_standin(state_dir, demo_server))
            except LabError as failure:
                say(str(failure))
                return 1
            say("stand-in service at %s, %s, %s" % (environment["LUMENHARBOR_ACCOUNT_API"],
                                                    environment["LUMENHARBOR_PLATFORM_API"],
                                                    environment["LUMENHARBOR_WEBSITE"]))

        # Without a display (a bare server or CI shell) the window goes to a virtual one, which passes
        # a stop on to the client and closes only after it, so that the client ends cleanly.
        launcher = []
        if not os.environ.get("DISPLAY") and not os.environ.get("WAYLAND_DISPLAY"):
            launcher = ["/usr/bin/python3", os.path.join(SOURCE_DIR, "tests", "support", "run-with-xvfb.py"), "--"]
        # In its own session, away from the terminal's signals; the clean-up stops it.
        client = subprocess.Popen(launcher + [os.path.join(build, "bin", "lumenharbor")] + client_arguments,
                                  env=environment, start_new_session=True)
        lab.children.append(client)
        return client.wait()
    finally:
        signal.signal(signal.SIGINT, signal.SIG_IGN)
        lab.stop()


def main():
    if len(sys.argv) >= 2 and sys.argv[1] == "run-client":
        return run_client(sys.argv[2:])
    print("usage: runlab.py run-client [--simulate] [CLIENT ARGUMENTS...]", file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
