"""The stand-in's memory of recent password checks, against its scrypt verification."""

import os
import sys
import unittest
from unittest import mock

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))

from standin_service import passwords  # noqa: E402


class FakeClock:
    def __init__(self):
        self.now = 1000.0

    def __call__(self):
        return self.now


class RecentChecksTest(unittest.TestCase):
    def setUp(self):
        self.stored = passwords.hash_password("correct horse")
        self.clock = FakeClock()
        self.checks = passwords.RecentChecks(lifetime=300.0, capacity=3, clock=self.clock)
        derive = mock.patch.object(passwords, "_derive", wraps=passwords._derive)
        self.derive = derive.start()
        self.addCleanup(derive.stop)

    def test_a_pass_is_remembered_for_its_lifetime(self):
        self.assertTrue(self.checks.verify("correct horse", self.stored))
        self.assertTrue(self.checks.verify("correct horse", self.stored))
        self.clock.now += 299
        self.assertTrue(self.checks.verify("correct horse", self.stored))
        self.assertEqual(self.derive.call_count, 1)
        self.clock.now += 2
        self.assertTrue(self.checks.verify("correct horse", self.stored))
        self.assertEqual(self.derive.call_count, 2)

    def test_wrong_passwords_always_cost_a_full_check(self):
        self.assertTrue(self.checks.verify("correct horse", self.stored))
        cases = ["wrong", "correct horse ", "Correct horse", ""]
        for password in cases:
            with self.subTest(password=password):
                self.assertFalse(self.checks.verify(password, self.stored))
        self.assertEqual(self.derive.call_count, 1 + len(cases))
        self.assertFalse(self.checks.verify("wrong", self.stored))
        self.assertEqual(self.derive.call_count, 2 + len(cases))

    def test_a_new_stored_hash_is_checked_again(self):
        self.assertTrue(self.checks.verify("correct horse", self.stored))
        changed = passwords.hash_password("battery staple")
        self.derive.reset_mock()
        self.assertFalse(self.checks.verify("correct horse", changed))
        self.assertTrue(self.checks.verify("battery staple", changed))
        self.assertEqual(self.derive.call_count, 2)

    def test_damaged_or_missing_hashes_never_pass(self):
        for stored in (None, "", "scrypt$nonsense", "md5$abc"):
            with self.subTest(stored=stored):
                self.assertFalse(self.checks.verify("correct horse", stored))
                self.assertFalse(self.checks.verify("correct horse", stored))

    def test_capacity_bounds_what_is_remembered(self):
        accounts = [("password %d" % i, passwords.hash_password("password %d" % i)) for i in range(5)]
        for password, stored in accounts:
            self.assertTrue(self.checks.verify(password, stored))
        self.assertLessEqual(len(self.checks._passes), 3)
        before = self.derive.call_count
        # The newest passes are kept, the oldest had to go.
        self.assertTrue(self.checks.verify(*accounts[-1]))
        self.assertEqual(self.derive.call_count, before)
        self.assertTrue(self.checks.verify(*accounts[0]))
        self.assertEqual(self.derive.call_count, before + 1)


if __name__ == "__main__":
    unittest.main()
