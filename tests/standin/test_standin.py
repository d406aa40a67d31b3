"""Tests of the local web API stand-in, run as a real process over HTTPS on loopback."""

import datetime
import ipaddress
import json
import os
import re
import signal
import socket
import sqlite3
import ssl
import stat
import subprocess
import struct
import tempfile
import threading
import unittest
import uuid

from cryptography import x509

from standin_process import COMMON, DEMO_EMAIL, DEMO_PASSWORD, StandinProcess

REPLY_TIME_FORMAT = "%Y-%m-%d %H:%M:%S"


def parse_reply_time(text):
    return datetime.datetime.strptime(text, REPLY_TIME_FORMAT).replace(
        tzinfo=datetime.timezone.utc
    )


def credentials(email, password):
    return {"emailaddress": email, "password": password}


def unique_email():
    return "user-%s@example.test" % uuid.uuid4().hex[:12]


class StandinTestCase(unittest.TestCase):
    """One stand-in process shared by the tests of a class."""

    extra_args = ("--test-control",)

    @classmethod
    def setUpClass(cls):
        cls.state = tempfile.TemporaryDirectory(prefix="standin-test-")
        cls.standin = StandinProcess(os.path.join(cls.state.name, "state"), *cls.extra_args)
        if cls.standin.account_api is None:
            cls.standin.close()
            cls.state.cleanup()
            raise AssertionError("stand-in did not start: %r" % cls.standin.lines)

    @classmethod
    def tearDownClass(cls):
        code = cls.standin.stop()
        cls.standin.close()
        cls.state.cleanup()
        assert code == 0, "stand-in exit code %r" % code

    def setUp(self):
        if "--test-control" in self.extra_args:
            self.standin.control("reset")

    def register(self, email=None, password="correct horse 1", **extra):
        email = email or unique_email()
        status, reply = self.standin.account(
            "/register", dict({"emailaddress": email, "password": password}, **extra)
        )
        self.assertEqual(status, 200)
        self.assertNotIn("errors", reply)
        return email, password

    def assertRefusal(self, reply, code):
        """An error list the client can use: the entries carry codes and non-empty messages."""
        self.assertIsInstance(reply.get("errors"), list, reply)
        self.assertTrue(reply["errors"], reply)
        for entry in reply["errors"]:
            self.assertIsInstance(entry.get("message"), str)
            self.assertTrue(entry["message"])
        self.assertIn(code, [entry.get("error") for entry in reply["errors"]])
        self.assertNotIn("emailaddress", reply)
        self.assertNotIn("openvpn", reply)


class StartupTest(StandinTestCase):
    def test_prints_three_base_urls_on_one_loopback_port(self):
        lines = self.standin.lines
        self.assertEqual([line.split(": ")[0] for line in lines],
                         ["account api", "platform api", "website"])
        ports = set()
        paths = set()
        for line in lines:
            match = re.fullmatch(r"[a-z ]+: https://127\.0\.0\.1:(\d+)(/[A-Za-z0-9_-]+)", line)
            self.assertIsNotNone(match, line)
            ports.add(int(match.group(1)))
            paths.add(match.group(2))
        self.assertEqual(len(ports), 1)
        self.assertNotIn(0, ports)
        self.assertEqual(len(paths), 3)

    def test_state_files_are_private(self):
        state_dir = self.standin.state_dir
        self.assertEqual(stat.S_IMODE(os.stat(state_dir).st_mode), 0o700)
        for name in ("ca-key.pem", "server-key.pem", "standin.sqlite3"):
            with self.subTest(name=name):
                mode = os.stat(os.path.join(state_dir, name)).st_mode
                self.assertEqual(stat.S_IMODE(mode), 0o600)

    def test_server_certificate_is_issued_for_loopback(self):
        with open(os.path.join(self.standin.state_dir, "server.pem"), "rb") as f:
            cert = x509.load_pem_x509_certificate(f.read())
        names = cert.extensions.get_extension_for_class(x509.SubjectAlternativeName).value
        self.assertIn(ipaddress.ip_address("127.0.0.1"), names.get_values_for_type(x509.IPAddress))
        self.assertIn("localhost", names.get_values_for_type(x509.DNSName))
        port = int(self.standin.origin.rsplit(":", 1)[1])
        for hostname in ("127.0.0.1", "localhost"):
            with self.subTest(hostname=hostname):
                with socket.create_connection(("127.0.0.1", port), timeout=10) as sock:
                    with self.standin.context.wrap_socket(sock, server_hostname=hostname) as tls:
                        self.assertIsNotNone(tls.getpeercert())

    def test_client_without_the_ca_is_refused(self):
        with self.assertRaises(ssl.SSLCertVerificationError):
            self.standin.request("GET", self.standin.website, context=ssl.create_default_context())


class AccountTest(StandinTestCase):
    SIGN_IN_CASES = [
        # name, parameters, expected error code (None: signed in)
        ("good credentials", credentials(DEMO_EMAIL, DEMO_PASSWORD), None),
        ("address in other case", credentials(DEMO_EMAIL.upper(), DEMO_PASSWORD), None),
        ("wrong password", credentials(DEMO_EMAIL, DEMO_PASSWORD + "x"), "invalid_credentials"),
        ("unknown address", credentials("nobody@example.test", DEMO_PASSWORD),
         "invalid_credentials"),
        ("missing password", {"emailaddress": DEMO_EMAIL}, "missing_password"),
        ("empty password", {"emailaddress": DEMO_EMAIL, "password": ""}, "missing_password"),
        ("missing address", {"password": DEMO_PASSWORD}, "missing_email"),
        ("quote tricks", credentials("' OR '1'='1", "' OR '1'='1"), "invalid_credentials"),
        ("wildcard address", credentials("%", DEMO_PASSWORD), "invalid_credentials"),
        ("google token", {"google_id_token": "token"}, "unsupported_sign_in"),
    ]

    def test_sign_in(self):
        for path in ("/login", "/account"):
            for name, params, code in self.SIGN_IN_CASES:
                with self.subTest(path=path, case=name):
                    status, reply = self.standin.account(path, params)
                    # Refusals are ordinary replies: the client reads errors only from a 200.
                    self.assertEqual(status, 200)
                    if code:
                        self.assertRefusal(reply, code)
                        continue
                    self.assertEqual(reply["emailaddress"], DEMO_EMAIL)
                    self.assertFalse(reply.get("errors"))
                    subscription = reply["subscription"]
                    self.assertTrue(subscription["name"])
                    expiration = parse_reply_time(subscription["expiration"])
                    self.assertGreater(expiration, datetime.datetime.now(datetime.timezone.utc))
                    for key in ("datalimit", "datautilized", "timelimit", "timeutilized"):
                        self.assertIsInstance(subscription[key], int)
                    self.assertGreater(subscription["datalimit"], 0)
                    self.assertGreater(subscription["timelimit"], 0)
                    self.assertTrue(subscription["subscribeurl"].startswith(self.standin.website))
                    self.assertTrue(subscription["memberurl"].startswith(self.standin.website))
                    self.assertTrue(reply["openvpn"]["username"])
                    self.assertTrue(reply["openvpn"]["password"])
                    self.assertTrue(reply["ikev2"]["username"])

    def test_registration_creates_an_account_and_refuses_duplicates(self):
        email, password = self.register(referral="FRIEND")
        status, reply = self.standin.account("/login", credentials(email, password))
        self.assertEqual(reply["emailaddress"], email)
        # A new account has no paid subscription: no expiration date, limits set.
        self.assertNotIn("expiration", reply["subscription"])
        self.assertGreater(reply["subscription"]["datalimit"], 0)
        self.assertEqual(reply["subscription"]["datautilized"], 0)

        for candidate in (email, email.upper()):
            with self.subTest(email=candidate):
                status, reply = self.standin.account(
                    "/register", {"emailaddress": candidate, "password": "another password"}
                )
                self.assertEqual(status, 200)
                self.assertRefusal(reply, "account_exists")
        # The duplicate attempt did not change the password.
        status, reply = self.standin.account("/login", credentials(email, password))
        self.assertEqual(reply["emailaddress"], email)

    def test_registration_rejects_bad_input(self):
        cases = [
            ("no address", {"password": "long enough pw"}, "missing_email"),
            ("bad address", {"emailaddress": "not-an-address", "password": "long enough pw"},
             "invalid_email"),
            ("short password", credentials(unique_email(), "short"), "weak_password"),
            ("bad user name", {"username": "a b", "password": "long enough pw"},
             "invalid_username"),
            ("apple token", {"apple_id_token": "token"}, "unsupported_sign_in"),
        ]
        for name, params, code in cases:
            with self.subTest(case=name):
                status, reply = self.standin.account("/register", params)
                self.assertEqual(status, 200)
                self.assertRefusal(reply, code)

    def test_user_name_accounts(self):
        username = "user_" + uuid.uuid4().hex[:8]
        email, password = self.register(username=username)
        status, reply = self.standin.account(
            "/login", {"username": username.upper(), "password": password}
        )
        self.assertEqual(reply["username"], username)
        self.assertEqual(reply["emailaddress"], email)
        status, reply = self.standin.account(
            "/register", {"username": username, "password": password}
        )
        self.assertRefusal(reply, "account_exists")

    def test_password_recovery_does_not_reveal_accounts(self):
        _status, known = self.standin.account("/recover", {"emailaddress": DEMO_EMAIL})
        _status, unknown = self.standin.account("/recover", {"emailaddress": unique_email()})
        self.assertTrue(known["message"])
        self.assertEqual(known, unknown)
        _status, reply = self.standin.account("/recover", {"emailaddress": "nonsense"})
        self.assertRefusal(reply, "invalid_email")

    def test_passwords_are_stored_salted_and_hashed(self):
        password = "distinctive-%s" % uuid.uuid4().hex
        first, _ = self.register(password=password)
        second, _ = self.register(password=password)
        database = os.path.join(self.standin.state_dir, "standin.sqlite3")
        with sqlite3.connect(database) as db:
            query = "SELECT password_hash FROM accounts WHERE email = ?"
            hashes = [db.execute(query, (email,)).fetchone()[0] for email in (first, second)]
        for stored in hashes:
            self.assertTrue(stored.startswith("scrypt$"))
        self.assertNotEqual(hashes[0], hashes[1], "the same password must hash differently")
        for name in os.listdir(self.standin.state_dir):
            with open(os.path.join(self.standin.state_dir, name), "rb") as f:
                self.assertNotIn(password.encode(), f.read(), name)


class ConnectTest(StandinTestCase):
    def test_connect_decisions(self):
        member, member_password = self.register()
        demo = {"emailaddress": DEMO_EMAIL, "password": DEMO_PASSWORD}
        as_member = {"emailaddress": member, "password": member_password}
        cases = [
            # name, parameters, expected error code (None: allowed), offers to subscribe
            ("subscriber, premium server", dict(demo, configuration="nyc-udp-1"), None, False),
            ("subscriber, shared server", dict(demo, configuration="ams-udp-1"), None, False),
            ("member, shared server", dict(as_member, configuration="ams-udp-1"), None, False),
            ("member, premium server", dict(as_member, configuration="nyc-udp-1"),
             "subscription_required", True),
            ("unknown server", dict(demo, configuration="nowhere-1"), "unknown_configuration",
             False),
            ("missing server", demo, "unknown_configuration", False),
            ("bad password", dict(demo, password="wrong", configuration="ams-udp-1"),
             "invalid_credentials", False),
        ]
        for name, params, code, subscribe in cases:
            with self.subTest(case=name):
                status, reply = self.standin.account("/connect", params)
                self.assertEqual(status, 200)
                if code is None:
                    self.assertEqual(reply, {"errors": []})
                    continue
                entry = reply["errors"][0]
                self.assertEqual(entry["error"], code)
                # What the client needs to show the refusal as a dialog.
                self.assertTrue(entry["title"])
                self.assertTrue(entry["message"])
                self.assertTrue(entry["actions"])
                for action in entry["actions"]:
                    self.assertTrue(action["title"])
                    self.assertTrue(action["action"])
                actions = [a["action"] for a in entry["actions"]]
                self.assertEqual(actions[-1], "close")
                self.assertEqual(self.standin.website + "/subscribe" in actions, subscribe)

    def test_exhausted_limits_refuse_connect(self):
        email, password = self.register()
        params = {"emailaddress": email, "password": password, "configuration": "ams-udp-1"}
        for fields, code in (
            ({"datautilized": "10737418240"}, "data_limit"),
            ({"datautilized": "0", "timeutilized": "36000"}, "time_limit"),
        ):
            with self.subTest(code=code):
                status, _ = self.standin.control("account", dict(fields, email=email))
                self.assertEqual(status, 200)
                _status, reply = self.standin.account("/connect", params)
                self.assertEqual(reply["errors"][0]["error"], code)

    def test_expired_subscription_falls_back_to_member_servers(self):
        email, password = self.register()
        self.standin.control("account", {"email": email, "expiration": "2020-01-01 00:00:00"})
        _status, reply = self.standin.account(
            "/connect", {"emailaddress": email, "password": password, "configuration": "nyc-udp-1"}
        )
        self.assertEqual(reply["errors"][0]["error"], "subscription_required")
        self.standin.control("account", {"email": email, "expiration": "2999-01-01 00:00:00"})
        _status, reply = self.standin.account(
            "/connect", {"emailaddress": email, "password": password, "configuration": "nyc-udp-1"}
        )
        self.assertEqual(reply, {"errors": []})
        _status, reply = self.standin.account("/login", credentials(email, password))
        self.assertEqual(reply["subscription"]["expiration"], "2999-01-01 00:00:00")


def remote_hosts(template):
    hosts = []
    for line in template.splitlines():
        words = line.split()
        if words and words[0] == "remote":
            hosts.append(words[1])
    return hosts


def item(entry, path):
    for part in path.split("."):
        entry = entry.get(part) if isinstance(entry, dict) else None
    return entry


class ServiceTest(StandinTestCase):
    def test_server_list_shape(self):
        status, reply = self.standin.platform("/update")
        self.assertEqual(status, 200)
        entries = reply["configurations"]
        self.assertGreaterEqual(len(entries), 5)
        uids = [entry["configuration"] for entry in entries]
        self.assertEqual(len(uids), len(set(uids)))
        with open(os.path.join(self.standin.state_dir, "ca.pem"), "r") as f:
            ca_pem = f.read()
        openvpn = 0
        for entry in entries:
            with self.subTest(uid=entry["configuration"]):
                for key in ("configuration", "name", "country"):
                    self.assertIsInstance(entry[key], str)
                    self.assertTrue(entry[key])
                for flag in ("subscription", "showmember", "showsubscriber"):
                    self.assertIsInstance(entry[flag], bool)
                for tag in entry["tags"]:
                    self.assertTrue(tag["text"])
                    self.assertRegex(tag["color"], r"^(#[0-9a-f]{6}|[a-z]+)$")
                settings = entry["settings"]
                if "configuration" in settings:
                    openvpn += 1
                    hosts = remote_hosts(settings["configuration"])
                    self.assertTrue(hosts, "an OpenVPN template needs a remote line")
                    for host in hosts:
                        self.assertTrue(ipaddress.ip_address(host).is_loopback, host)
                    self.assertEqual(settings["cacertificate"], ca_pem)
                else:
                    self.assertTrue(ipaddress.ip_address(settings["address"]).is_loopback)
        self.assertGreaterEqual(openvpn, 4)
        member_only = [e for e in entries if e["showmember"] and e["settings"].get("configuration")]
        subscriber_only = [e for e in entries if not e["showmember"] and e["showsubscriber"]]
        self.assertTrue(member_only)
        self.assertTrue(subscriber_only)
        self.assertTrue(all(e["subscription"] for e in subscriber_only))
        self.assertTrue(any(item(e, "settings.include.account.openvpn.username") for e in entries))
        self.assertTrue(any(item(e, "settings.include.account.openvpn.password") for e in entries))
        self.assertTrue(any(item(e, "settings.include.client.username") for e in entries))

    def test_upgrade_flags(self):
        download = self.standin.website + "/download"
        cases = [
            ("none", {"forceupgrade": False, "upgrade": False}),
            ("auto", {"upgrade": True}),
            ("manual", {"upgrade": download}),
            ("force-auto", {"forceupgrade": True}),
            ("force-manual", {"forceupgrade": True, "upgrade": download}),
        ]
        try:
            for mode, expected in cases:
                with self.subTest(mode=mode):
                    status, _ = self.standin.control("settings", {"upgrade": mode})
                    self.assertEqual(status, 200)
                    _status, reply = self.standin.platform("/update")
                    flags = {k: reply[k] for k in ("forceupgrade", "upgrade") if k in reply}
                    self.assertEqual(flags, expected)
        finally:
            self.standin.control("settings", {"upgrade": "none"})

    def test_provisioning_gives_each_device_one_node(self):
        device = {"deviceid": uuid.uuid4().hex * 2}
        _status, first = self.standin.platform("/provision", device)
        _status, again = self.standin.platform("/provision", device)
        _status, other = self.standin.platform("/provision", {"deviceid": uuid.uuid4().hex * 2})
        self.assertRegex(first["node"], r"^[0-9a-f]{32}$")
        self.assertEqual(first["status"], "enabled")
        self.assertEqual(first, again)
        self.assertNotEqual(first["node"], other["node"])

        _status, reply = self.standin.platform("/update", {"node": first["node"]})
        self.assertEqual(reply["status"], "enabled")
        _status, reply = self.standin.platform("/update", {"node": "f" * 32})
        self.assertNotIn("status", reply)
        try:
            self.standin.control("settings", {"device_status": "disabled"})
            _status, reply = self.standin.platform("/update", {"node": first["node"]})
            self.assertEqual(reply["status"], "disabled")
        finally:
            self.standin.control("settings", {"device_status": "enabled"})

        _status, reply = self.standin.platform("/provision", {"deviceid": ""})
        self.assertRefusal(reply, "missing_device")
        self.assertNotIn("node", reply)

    def test_notifications_shape(self):
        status, reply = self.standin.account("/notifications", {})
        self.assertEqual(status, 200)
        notifications = reply["notifications"]
        self.assertTrue(notifications)
        ids = [n["notification"] for n in notifications]
        self.assertEqual(len(ids), len(set(ids)))
        for notification in notifications:
            with self.subTest(uid=notification["notification"]):
                self.assertTrue(notification["title"])
                self.assertTrue(notification["message"])
                published = parse_reply_time(notification["published"])
                expiration = parse_reply_time(notification["expiration"])
                self.assertLess(published, expiration)
                self.assertTrue(notification["actions"])
                for action in notification["actions"]:
                    self.assertTrue(action["title"])
                    self.assertTrue(action["action"] == "close"
                                    or action["action"].startswith(self.standin.website + "/"))

    def test_platform_links_point_at_served_icons_and_pages(self):
        status, reply = self.standin.platform("/platformsbar")
        self.assertEqual(status, 200)
        links = reply["platforms"]
        self.assertGreaterEqual(len(links), 2)
        self.assertEqual(len({link["name"] for link in links}), len(links))
        for link in links:
            with self.subTest(name=link["name"]):
                self.assertTrue(link["icon"].startswith(self.standin.website + "/"))
                self.assertTrue(link["icon"].endswith(".png"))
                status, headers, body = self.standin.request("GET", link["icon"])
                self.assertEqual(status, 200)
                self.assertEqual(headers["Content-Type"], "image/png")
                self.assertEqual(body[:8], b"\x89PNG\r\n\x1a\n")
                self.assertEqual(body[12:16], b"IHDR")
                self.assertEqual(struct.unpack(">II", body[16:24]), (32, 32))
                status, _headers, _body = self.standin.request("GET", link["url"])
                self.assertEqual(status, 200)

    def test_website_pages(self):
        for page in ("", "/", "/recover", "/subscribe", "/review", "/support", "/tos", "/privacy"):
            with self.subTest(page=page):
                status, headers, body = self.standin.request("GET", self.standin.website + page)
                self.assertEqual(status, 200)
                self.assertTrue(headers["Content-Type"].startswith("text/html"))
                self.assertIn(b"<h1>", body)

    def test_ratings_are_recorded(self):
        params = {"configuration": "ams-udp-1", "ipaddress": "127.0.0.1", "rating": "1",
                  "message": "fine"}
        status, reply = self.standin.platform("/review", params)
        self.assertEqual(status, 200)
        self.assertNotIn("errors", reply)
        _status, ratings = self.standin.control("ratings", method="GET")
        self.assertIn({"node": None, "configuration": "ams-udp-1", "ipaddress": "127.0.0.1",
                       "rating": 1, "message": "fine"}, ratings["ratings"])
        for rating in ("", "good", " 1", "1_0", "99999999999"):
            with self.subTest(rating=rating):
                _status, reply = self.standin.platform("/review", dict(params, rating=rating))
                self.assertRefusal(reply, "invalid_rating")

    def test_ipaddress(self):
        _status, reply = self.standin.platform("/ipaddress")
        self.assertEqual(reply, {"ipaddress": "127.0.0.1"})


class ProtocolTest(StandinTestCase):
    def test_base_url_joining_variants(self):
        params = dict(COMMON, emailaddress=DEMO_EMAIL, password=DEMO_PASSWORD)
        for url in (
            self.standin.account_api + "/login",
            self.standin.account_api + "//login",
            self.standin.account_api + "/login/",
        ):
            with self.subTest(url=url):
                status, _headers, body = self.standin.request("POST", url, params)
                self.assertEqual(status, 200)
                self.assertEqual(json.loads(body)["emailaddress"], DEMO_EMAIL)

    def test_rejected_requests(self):
        login = self.standin.account_api + "/login"
        cases = [
            ("GET on an API path", "GET", login, None, {}, 405),
            ("unknown path", "POST", self.standin.account_api + "/nothing", b"", {}, 404),
            ("path outside the prefixes", "POST", self.standin.origin + "/login", b"", {}, 404),
            ("JSON body", "POST", login, b'{"a": 1}', {"Content-Type": "application/json"}, 415),
            ("body too large", "POST", login, b"a=" + b"x" * 70000,
             {"Content-Type": "application/x-www-form-urlencoded"}, 413),
            ("not UTF-8", "POST", login, b"emailaddress=%ff%fe",
             {"Content-Type": "application/x-www-form-urlencoded"}, 400),
            ("unknown control action", "GET", self.standin.origin + "/_control/nothing",
             None, {}, 404),
        ]
        for name, method, url, body, headers, expected in cases:
            with self.subTest(case=name):
                status, reply_headers, reply = self.standin.request(
                    method, url, body=body, headers=headers
                )
                self.assertEqual(status, expected)
                self.assertIn("error", json.loads(reply))
                if expected == 405:
                    self.assertEqual(reply_headers["Allow"], "POST")


class ControlTest(StandinTestCase):
    LOGIN = "/account-api/login"

    def login(self, timeout=15):
        return self.standin.request(
            "POST", self.standin.account_api + "/login",
            dict(COMMON, emailaddress=DEMO_EMAIL, password=DEMO_PASSWORD), timeout=timeout,
        )

    def test_status_fault_applies_count_times(self):
        status, _ = self.standin.control(
            "fault", {"path": self.LOGIN, "status": "503", "count": "2"}
        )
        self.assertEqual(status, 200)
        self.assertEqual([self.login()[0] for _ in range(3)], [503, 503, 200])
        _status, received = self.standin.control("received", {"path": self.LOGIN}, method="GET")
        self.assertEqual(len(received["requests"]), 3)

    def test_faults_queue_in_order_and_reset_clears_them(self):
        self.standin.control("fault", {"path": self.LOGIN, "status": "502"})
        self.standin.control("fault", {"path": self.LOGIN, "status": "200", "body": "[]"})
        self.standin.control("fault", {"path": self.LOGIN, "status": "500", "count": "0"})
        first, second = self.login(), self.login()
        self.assertEqual(first[0], 502)
        self.assertEqual((second[0], second[2]), (200, b"[]"))
        self.assertEqual([self.login()[0] for _ in range(2)], [500, 500])
        self.standin.control("reset", {"path": self.LOGIN})
        self.assertEqual(self.login()[0], 200)

    def test_fault_limited_to_one_method(self):
        self.standin.control("fault", {"path": self.LOGIN, "status": "500", "method": "GET"})
        self.assertEqual(self.login()[0], 200)
        status, _headers, _body = self.standin.request("GET", self.standin.account_api + "/login")
        self.assertEqual(status, 500)

    def test_stall_outlasts_a_client_time_out(self):
        self.standin.control("fault", {"path": self.LOGIN, "stall_seconds": "120"})
        with self.assertRaises((socket.timeout, TimeoutError)):
            self.login(timeout=0.5)
        status, _headers, body = self.login()
        self.assertEqual(status, 200)
        self.assertEqual(json.loads(body)["emailaddress"], DEMO_EMAIL)

    def test_stall_then_normal_answer(self):
        self.standin.control("fault", {"path": self.LOGIN, "stall_seconds": "0.2"})
        status, _headers, body = self.login()
        self.assertEqual(status, 200)
        self.assertEqual(json.loads(body)["emailaddress"], DEMO_EMAIL)

    def test_received_parameters_reach_tests_but_not_the_log(self):
        self.login()
        status, received = self.standin.control("received", {"path": self.LOGIN, "limit": "1"},
                                                method="GET")
        self.assertEqual(status, 200)
        (entry,) = received["requests"]
        self.assertEqual(entry["method"], "POST")
        self.assertEqual(entry["params"], dict(COMMON, **credentials(DEMO_EMAIL, DEMO_PASSWORD)))
        self.assertEqual(entry["headers"]["Content-Type"], "application/x-www-form-urlencoded")

        _status, headers, body = self.login()
        openvpn_password = json.loads(body)["openvpn"]["password"]
        log = self.standin.log()
        self.assertIn("POST /account-api/login 200", log)
        self.assertNotIn(DEMO_PASSWORD, log)
        self.assertNotIn(openvpn_password, log)

    def test_invalid_control_requests(self):
        cases = [
            ("fault", {"status": "500"}),
            ("fault", {"path": "login", "status": "500"}),
            ("fault", {"path": self.LOGIN, "status": "abc"}),
            ("fault", {"path": self.LOGIN, "status": "700"}),
            ("fault", {"path": self.LOGIN, "status": "101"}),
            ("fault", {"path": self.LOGIN, "stall_seconds": "-1"}),
            ("fault", {"path": self.LOGIN}),
            ("settings", {"upgrade": "sometimes"}),
            ("account", {"email": DEMO_EMAIL, "expiration": "tomorrow"}),
        ]
        for action, params in cases:
            with self.subTest(action=action, params=params):
                status, reply = self.standin.control(action, params)
                self.assertEqual(status, 400)
                self.assertTrue(reply["error"])
        status, _ = self.standin.control("account", {"email": "nobody@example.test", "name": "X"})
        self.assertEqual(status, 404)
        self.assertEqual(self.login()[0], 200)


class WithoutTestControlTest(StandinTestCase):
    extra_args = ()

    def test_control_endpoints_do_not_exist(self):
        for method, action in (("POST", "fault"), ("GET", "received"), ("POST", "reset"),
                               ("POST", "settings"), ("POST", "account")):
            with self.subTest(action=action):
                status, reply = self.standin.control(
                    action, {"path": "/account-api/login", "status": "500"}, method=method
                )
                self.assertEqual(status, 404)
        status, _reply = self.standin.account(
            "/login", {"emailaddress": DEMO_EMAIL, "password": DEMO_PASSWORD}
        )
        self.assertEqual(status, 200)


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
