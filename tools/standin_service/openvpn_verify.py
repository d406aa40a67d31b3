"""Checks OpenVPN credentials against the stand-in's accounts, for the demo OpenVPN server.

    openvpn_verify.py DATABASE CREDENTIALS-FILE

OpenVPN runs it (auth-user-pass-verify ... via-file) with a file whose first line is the user name
and whose second is the password; the exit status says whether they are one account's OpenVPN
credentials. The database is opened read-only: the stand-in owns it."""

import hmac
import sqlite3
import sys
import urllib.parse


def main(argv):
    if len(argv) != 3:
        return 2
    with open(argv[2], "r", encoding="utf-8", errors="replace") as f:
        lines = f.read().split("\n")
    if len(lines) < 2 or not lines[0]:
        return 1
    username, password = lines[0], lines[1]
    db = sqlite3.connect("file:%s?mode=ro" % urllib.parse.quote(argv[1]), uri=True)
    try:
        row = db.execute(
            "SELECT openvpn_password FROM accounts WHERE openvpn_username = ?", (username,)
        ).fetchone()
    finally:
        db.close()
    if row is None:
        return 1
    return 0 if hmac.compare_digest(row[0].encode("utf-8"), password.encode("utf-8")) else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
