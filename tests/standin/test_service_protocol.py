"""The stand-in's service endpoints and how it takes requests."""

import ipaddress
import json
import os
import struct
import unittest
import uuid

from standin_case import parse_reply_time, StandinTestCase, remote_hosts, item
from standin_process import COMMON, DEMO_EMAIL, DEMO_PASSWORD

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


if __name__ == "__main__":
    unittest.main()
