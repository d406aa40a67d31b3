"""What the stand-in's tests share: one stand-in process per test class, and small helpers."""

import datetime
import os
import tempfile
import unittest
import uuid

from standin_process import StandinProcess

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
