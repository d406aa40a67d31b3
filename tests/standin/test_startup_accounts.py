"""The stand-in at start-up, its accounts and its connect decisions."""

import datetime
import ipaddress
import os
import re
import socket
import sqlite3
import ssl
import stat
import unittest
import uuid

from cryptography import x509

from standin_case import parse_reply_time, credentials, unique_email, StandinTestCase
from standin_process import DEMO_EMAIL, DEMO_PASSWORD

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

    def test_env_file_hands_over_what_it_printed_and_its_ca(self):
        with open(self.standin.env_file, "r", encoding="utf-8") as f:
            lines = f.read().splitlines()
        self.assertEqual([line.split("=", 1)[0] for line in lines],
                         ["LUMENHARBOR_ACCOUNT_API", "LUMENHARBOR_PLATFORM_API", "LUMENHARBOR_WEBSITE",
                          "LUMENHARBOR_CA_CERTS"])
        printed = [line.split(": ", 1)[1] for line in self.standin.lines]
        self.assertEqual([line.split("=", 1)[1] for line in lines[:3]], printed)
        self.assertEqual(lines[3], "LUMENHARBOR_CA_CERTS=" + os.path.join(os.path.abspath(self.standin.state_dir),
                                                                           "ca.pem"))
        self.assertEqual(stat.S_IMODE(os.stat(self.standin.env_file).st_mode), 0o600)
        # Written beside and renamed over: nothing half-written is left next to it.
        self.assertEqual(os.listdir(os.path.dirname(self.standin.env_file)), ["standin.env"])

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


if __name__ == "__main__":
    unittest.main()
