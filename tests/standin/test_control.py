"""The stand-in's test-control API, and its absence without --test-control."""

import json
import socket
import unittest

from standin_case import credentials, StandinTestCase
from standin_process import COMMON, DEMO_EMAIL, DEMO_PASSWORD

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


if __name__ == "__main__":
    unittest.main()
