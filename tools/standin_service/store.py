"""Persistent state of the stand-in: accounts, provisioned devices and ratings, in SQLite.

Every statement takes its values as bound parameters; no text from a request is ever
pasted into SQL. One connection is shared by the server's threads behind a lock.
"""

import dataclasses
import os
import secrets
import sqlite3
import threading
import time

DATABASE_FILE = "standin.sqlite3"
SCHEMA_VERSION = "1"

_SCHEMA = """
CREATE TABLE IF NOT EXISTS meta (
    key TEXT PRIMARY KEY,
    value TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS accounts (
    id INTEGER PRIMARY KEY,
    email TEXT UNIQUE COLLATE NOCASE,
    username TEXT UNIQUE COLLATE NOCASE,
    password_hash TEXT NOT NULL,
    created INTEGER NOT NULL,
    referral TEXT,
    plan TEXT NOT NULL,
    expires INTEGER,
    data_limit INTEGER NOT NULL,
    data_used INTEGER NOT NULL,
    time_limit INTEGER NOT NULL,
    time_used INTEGER NOT NULL,
    openvpn_username TEXT NOT NULL,
    openvpn_password TEXT NOT NULL,
    ikev2_username TEXT NOT NULL,
    ikev2_password TEXT NOT NULL,
    CHECK (email IS NOT NULL OR username IS NOT NULL)
);
CREATE TABLE IF NOT EXISTS devices (
    provider TEXT NOT NULL,
    device_id TEXT NOT NULL,
    node TEXT NOT NULL UNIQUE,
    status TEXT NOT NULL,
    created INTEGER NOT NULL,
    PRIMARY KEY (provider, device_id)
);
CREATE TABLE IF NOT EXISTS ratings (
    id INTEGER PRIMARY KEY,
    node TEXT,
    configuration TEXT NOT NULL,
    ipaddress TEXT NOT NULL,
    rating INTEGER NOT NULL,
    message TEXT,
    created INTEGER NOT NULL
);
"""

_ACCOUNT_COLUMNS = (
    "email, username, password_hash, created, referral, plan, expires, data_limit, data_used, "
    "time_limit, time_used, openvpn_username, openvpn_password, ikev2_username, ikev2_password"
)

GIB = 1024**3
HOUR = 3600
DAY = 86400


@dataclasses.dataclass(frozen=True)
class Plan:
    name: str
    expires: object  # whole seconds since the epoch, or None for no end date
    data_limit: int
    data_used: int
    time_limit: int
    time_used: int


def member_plan():
    """What a newly registered account gets: no paid subscription, modest limits."""
    return Plan("Free", None, 10 * GIB, 0, 10 * HOUR, 0)


def demo_plan(now):
    return Plan("Premium (demo)", now + 365 * DAY, 500 * GIB, 3 * GIB // 2, 720 * HOUR, 2 * HOUR)


@dataclasses.dataclass(frozen=True)
class Account:
    email: object
    username: object
    password_hash: str
    plan: Plan
    openvpn_username: str
    openvpn_password: str
    ikev2_username: str
    ikev2_password: str


def _account_from_row(row):
    (
        email,
        username,
        password_hash,
        _created,
        _referral,
        plan,
        expires,
        data_limit,
        data_used,
        time_limit,
        time_used,
        ovpn_user,
        ovpn_password,
        ikev2_user,
        ikev2_password,
    ) = row
    return Account(
        email=email,
        username=username,
        password_hash=password_hash,
        plan=Plan(plan, expires, data_limit, data_used, time_limit, time_used),
        openvpn_username=ovpn_user,
        openvpn_password=ovpn_password,
        ikev2_username=ikev2_user,
        ikev2_password=ikev2_password,
    )


class Store:
    def __init__(self, state_dir):
        self.path = os.path.join(state_dir, DATABASE_FILE)
        # Created private from the start: it holds password hashes and VPN credentials.
        fd = os.open(self.path, os.O_RDWR | os.O_CREAT, 0o600)
        os.close(fd)
        os.chmod(self.path, 0o600)
        self._lock = threading.Lock()
        self._db = sqlite3.connect(self.path, check_same_thread=False)
        with self._lock, self._db:
            self._db.executescript(_SCHEMA)
            row = self._db.execute("SELECT value FROM meta WHERE key = ?", ("schema",)).fetchone()
            if row is None:
                self._db.execute(
                    "INSERT INTO meta (key, value) VALUES (?, ?)", ("schema", SCHEMA_VERSION)
                )
            elif row[0] != SCHEMA_VERSION:
                raise RuntimeError("unsupported state database version %s" % row[0])

    def close(self):
        with self._lock:
            self._db.close()

    # -- meta ---------------------------------------------------------------------------

    def seed_time(self):
        """The first start of this state directory; dates of seeded content hang off it."""
        now = str(int(time.time()))
        with self._lock, self._db:
            self._db.execute(
                "INSERT OR IGNORE INTO meta (key, value) VALUES (?, ?)", ("seed_time", now)
            )
            return int(
                self._db.execute("SELECT value FROM meta WHERE key = ?", ("seed_time",)).fetchone()[
                    0
                ]
            )

    # -- accounts -----------------------------------------------------------------------

    def create_account(self, email, username, password_hash, plan, referral=None):
        """Returns the new account, or None when the e-mail address or user name is taken."""
        values = (
            email,
            username,
            password_hash,
            int(time.time()),
            referral,
            plan.name,
            plan.expires,
            plan.data_limit,
            plan.data_used,
            plan.time_limit,
            plan.time_used,
            "lh-" + secrets.token_hex(6),
            secrets.token_urlsafe(18),
            "lh-ike-" + secrets.token_hex(6),
            secrets.token_urlsafe(18),
        )
        try:
            with self._lock, self._db:
                self._db.execute(
                    "INSERT INTO accounts (%s) VALUES (%s)"
                    % (_ACCOUNT_COLUMNS, ", ".join("?" * len(values))),
                    values,
                )
        except sqlite3.IntegrityError:
            return None
        return self.find_by_email(email) if email else self.find_by_username(username)

    def find_by_email(self, email):
        return self._find("email", email)

    def find_by_username(self, username):
        return self._find("username", username)

    def _find(self, column, value):
        # column is one of two fixed names chosen by this module, never request text.
        assert column in ("email", "username")
        with self._lock:
            row = self._db.execute(
                "SELECT %s FROM accounts WHERE %s = ?" % (_ACCOUNT_COLUMNS, column), (value,)
            ).fetchone()
        return _account_from_row(row) if row else None

    def set_password_hash(self, email, password_hash):
        with self._lock, self._db:
            cursor = self._db.execute(
                "UPDATE accounts SET password_hash = ? WHERE email = ?", (password_hash, email)
            )
            return cursor.rowcount == 1

    def update_plan(self, email, plan):
        with self._lock, self._db:
            cursor = self._db.execute(
                "UPDATE accounts SET plan = ?, expires = ?, data_limit = ?, data_used = ?, "
                "time_limit = ?, time_used = ? WHERE email = ?",
                (
                    plan.name,
                    plan.expires,
                    plan.data_limit,
                    plan.data_used,
                    plan.time_limit,
                    plan.time_used,
                    email,
                ),
            )
            return cursor.rowcount == 1

    # -- devices ------------------------------------------------------------------------

    def provision(self, provider, device_id, status):
        """Returns (node, status) of the device, registering it with status when it is new."""
        with self._lock, self._db:
            row = self._db.execute(
                "SELECT node, status FROM devices WHERE provider = ? AND device_id = ?",
                (provider, device_id),
            ).fetchone()
            if row:
                return row[0], row[1]
            node = secrets.token_hex(16)
            self._db.execute(
                "INSERT INTO devices (provider, device_id, node, status, created) "
                "VALUES (?, ?, ?, ?, ?)",
                (provider, device_id, node, status, int(time.time())),
            )
            return node, status

    def device_status(self, node):
        with self._lock:
            row = self._db.execute("SELECT status FROM devices WHERE node = ?", (node,)).fetchone()
        return row[0] if row else None

    def set_all_device_status(self, status):
        with self._lock, self._db:
            self._db.execute("UPDATE devices SET status = ?", (status,))

    # -- ratings ------------------------------------------------------------------------

    def add_rating(self, node, configuration, ipaddress, rating, message):
        with self._lock, self._db:
            self._db.execute(
                "INSERT INTO ratings (node, configuration, ipaddress, rating, message, created) "
                "VALUES (?, ?, ?, ?, ?, ?)",
                (node, configuration, ipaddress, rating, message, int(time.time())),
            )

    def ratings(self):
        with self._lock:
            rows = self._db.execute(
                "SELECT node, configuration, ipaddress, rating, message FROM ratings ORDER BY id"
            ).fetchall()
        keys = ("node", "configuration", "ipaddress", "rating", "message")
        return [dict(zip(keys, row)) for row in rows]
