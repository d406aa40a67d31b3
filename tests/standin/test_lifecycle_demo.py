"""The stand-in's process lifecycle, the demo VPN server it offers and the demo server's credential check."""

import ipaddress
import json
import os
import signal
import socket
import subprocess
import tempfile
import threading
import unittest

from standin_case import credentials, unique_email, remote_hosts, item
from standin_process import DEMO_EMAIL, DEMO_PASSWORD, StandinProcess

class LifecycleTest(unittest.TestCase):
    def setUp(self):
        self.state = tempfile.TemporaryDirectory(prefix="standin-test-")
        self.state_dir = os.path.join(self.state.name, "state")
        self.processes = []

    def tearDown(self):
        for process in self.processes:
            process.close()
        self.state.cleanup()

    def start(self, *args, env=None):
        process = StandinProcess(self.state_dir, *args, env=env)
        self.processes.append(process)
        self.assertEqual(len(process.lines), 3, process.log())
        return process

    def read_state_file(self, name):
        with open(os.path.join(self.state_dir, name), "rb") as f:
            return f.read()

    def test_restart_keeps_accounts_devices_and_certificates(self):
        first = self.start()
        email, password = unique_email(), "persistent password"
        first.account("/register", {"emailaddress": email, "password": password})
        _status, provisioned = first.platform("/provision")
        files = {name: self.read_state_file(name)
                 for name in ("ca.pem", "ca-key.pem", "server.pem", "server-key.pem")}
        self.assertEqual(first.stop(), 0)

        second = self.start()
        for name, content in files.items():
            self.assertEqual(self.read_state_file(name), content, name)
        _status, reply = second.account("/login", {"emailaddress": email, "password": password})
        self.assertEqual(reply["emailaddress"], email)
        _status, reply = second.account("/register", {"emailaddress": email, "password": password})
        self.assertEqual(reply["errors"][0]["error"], "account_exists")
        _status, reply = second.platform("/provision")
        self.assertEqual(reply, provisioned)
        _status, reply = second.account("/login", credentials(DEMO_EMAIL, DEMO_PASSWORD))
        self.assertEqual(reply["emailaddress"], DEMO_EMAIL)
        self.assertEqual(second.stop(), 0)

    def test_replaces_a_server_certificate_that_does_not_match_its_key(self):
        self.assertEqual(self.start().stop(), 0)
        ca = self.read_state_file("ca.pem")
        os.remove(os.path.join(self.state_dir, "server-key.pem"))
        process = self.start()
        self.assertEqual(self.read_state_file("ca.pem"), ca)
        status, _headers, _body = process.request("GET", process.website)
        self.assertEqual(status, 200)

    def test_signals_stop_cleanly(self):
        for signum in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(signal=signum.name):
                process = self.start()
                self.assertEqual(process.stop(signum), 0)
                self.assertIn("stopped", process.log())

    def test_stop_does_not_wait_for_a_stalled_request(self):
        process = self.start("--test-control")
        process.control("fault", {"path": "/account-api/login", "stall_seconds": "600"})
        def stalled_login():
            try:
                process.account("/login", {})
            except Exception:  # the connection drops when the stand-in stops
                pass

        waiting = threading.Thread(target=stalled_login, daemon=True)
        waiting.start()
        # Wait until the request is in the server, stalled.
        for _ in range(200):
            _status, received = process.control("received", {"path": "/account-api/login"},
                                                 method="GET")
            if received["requests"]:
                break
            threading.Event().wait(0.05)
        self.assertTrue(received["requests"])
        self.assertEqual(process.stop(), 0)
        waiting.join(10)
        self.assertFalse(waiting.is_alive())

    def test_demo_password_configuration(self):
        process = self.start(env={"LUMENHARBOR_STANDIN_DEMO_PASSWORD": "from the environment"})
        demo = {"emailaddress": DEMO_EMAIL}
        _status, reply = process.account("/login", dict(demo, password="from the environment"))
        self.assertEqual(reply["emailaddress"], DEMO_EMAIL)
        _status, reply = process.account("/login", dict(demo, password=DEMO_PASSWORD))
        self.assertIn("errors", reply)
        self.assertEqual(process.stop(), 0)

        # Without a configured password the stored one stays.
        process = self.start()
        _status, reply = process.account("/login", dict(demo, password="from the environment"))
        self.assertEqual(reply["emailaddress"], DEMO_EMAIL)
        self.assertEqual(process.stop(), 0)

        password_file = os.path.join(self.state.name, "demo-password")
        with open(password_file, "w") as f:
            f.write("from a file\n")
        process = self.start("--demo-password-file", password_file)
        _status, reply = process.account("/login", dict(demo, password="from a file"))
        self.assertEqual(reply["emailaddress"], DEMO_EMAIL)
        self.assertNotIn("from a file", process.log())

    def test_env_file_goes_when_it_stops(self):
        process = self.start()
        self.assertTrue(os.path.exists(process.env_file))
        self.assertEqual(process.stop(), 0)
        # It names a port nobody listens on any more.
        self.assertFalse(os.path.exists(process.env_file))

    def test_env_file_that_cannot_be_written_stops_it(self):
        missing = os.path.join(self.state.name, "missing", "standin.env")
        process = StandinProcess(self.state_dir, "--env-file", missing)
        self.processes.append(process)
        self.assertFalse(process.started)
        self.assertEqual(process.process.wait(10), 1)
        self.assertIn("cannot write %s" % missing, process.log())

    def test_busy_port_is_reported(self):
        with socket.socket() as busy:
            busy.bind(("127.0.0.1", 0))
            busy.listen()
            port = busy.getsockname()[1]
            process = StandinProcess(self.state_dir, "--port", str(port))
            self.processes.append(process)
            self.assertEqual(process.lines, [])
            self.assertEqual(process.process.wait(10), 1)
            self.assertIn("cannot listen on port %d" % port, process.log())


DEMO_CA = "-----BEGIN CERTIFICATE-----\nMIIBdemo\n-----END CERTIFICATE-----\n"


class DemoServerTest(unittest.TestCase):
    """The demo OpenVPN server of tools/demo-vpn.sh, offered through --demo-server."""

    def setUp(self):
        self.state = tempfile.TemporaryDirectory(prefix="standin-test-")
        self.processes = []

    def tearDown(self):
        for process in self.processes:
            process.close()
        self.state.cleanup()

    def start(self, description):
        path = os.path.join(self.state.name, "demo.json")
        with open(path, "w", encoding="utf-8") as f:
            json.dump(description, f)
        process = StandinProcess(os.path.join(self.state.name, "state"), "--demo-server", path)
        self.processes.append(process)
        return process

    def test_demo_server_comes_first_with_its_own_address_and_ca(self):
        process = self.start({"address": "198.18.77.2", "port": 1194, "proto": "udp", "ca": DEMO_CA,
                              "tunnel_address": "198.18.78.1"})
        self.assertEqual(len(process.lines), 3, process.log())
        _status, reply = process.platform("/update")
        demo, others = reply["configurations"][0], reply["configurations"][1:]
        self.assertEqual(demo["configuration"], "demo-udp-1")
        self.assertTrue(os.path.exists(os.path.join(os.path.dirname(__file__), "..", "..", "provider", "flags",
                                                    demo["country"].lower() + ".png")))
        self.assertTrue(demo["tags"])
        self.assertTrue(demo["showmember"] and demo["showsubscriber"] and not demo["subscription"])
        self.assertEqual(remote_hosts(demo["settings"]["configuration"]), ["198.18.77.2"])
        self.assertIn("remote 198.18.77.2 1194", demo["settings"]["configuration"])
        self.assertEqual(demo["settings"]["cacertificate"], DEMO_CA)
        self.assertTrue(item(demo, "settings.include.account.openvpn.username"))
        # Every other server still leads to this machine only.
        for entry in others:
            for host in remote_hosts(entry["settings"].get("configuration", "")):
                self.assertTrue(ipaddress.ip_address(host).is_loopback, host)
        self.assertEqual(process.stop(), 0)

    def test_unusable_descriptions_are_refused(self):
        good = {"address": "198.18.77.2", "port": 1194, "proto": "udp", "ca": DEMO_CA}
        cases = {
            "a host name": dict(good, address="vpn.example.com"),
            "a server protocol": dict(good, proto="udp-server"),
            "no port": dict(good, port=0),
            "no certificate": dict(good, ca="not a certificate"),
            "not an object": [good],
        }
        for name, description in cases.items():
            with self.subTest(name):
                process = self.start(description)
                self.assertLess(len(process.lines), 3, process.log())
                self.assertEqual(process.stop(), 1)
                self.assertIn("cannot start", process.log())


class OpenVPNVerifyTest(unittest.TestCase):
    """The demo server's check of OpenVPN credentials against the stand-in's accounts."""

    def test_only_an_accounts_own_openvpn_credentials_pass(self):
        with tempfile.TemporaryDirectory(prefix="standin-test-") as state:
            process = StandinProcess(os.path.join(state, "state"))
            try:
                _status, reply = process.account("/login", credentials(DEMO_EMAIL, DEMO_PASSWORD))
                self.assertEqual(process.stop(), 0)
            finally:
                process.close()
            username, password = reply["openvpn"]["username"], reply["openvpn"]["password"]
            database = os.path.join(state, "state", "standin.sqlite3")
            script = os.path.join(os.path.dirname(__file__), "..", "..", "tools", "standin_service",
                                  "openvpn_verify.py")
            cases = [
                ("own credentials", "%s\n%s\n" % (username, password), 0),
                ("wrong password", "%s\n%sx\n" % (username, password), 1),
                ("password of another field", "%s\n%s\n" % (username, DEMO_PASSWORD), 1),
                ("unknown user", "nobody\n%s\n" % password, 1),
                ("empty file", "", 1),
            ]
            for name, text, expected in cases:
                with self.subTest(name):
                    path = os.path.join(state, "credentials")
                    with open(path, "w", encoding="utf-8") as f:
                        f.write(text)
                    result = subprocess.run(["/usr/bin/python3", script, database, path])
                    self.assertEqual(result.returncode, expected)


if __name__ == "__main__":
    unittest.main()
