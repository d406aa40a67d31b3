"""Salted scrypt password hashes in a self-describing text form.

Form: "scrypt$N$r$p$<salt hex>$<hash hex>". The parameters travel with the hash so that
stored accounts keep working if the defaults change.
"""

import hashlib
import hmac
import secrets
import threading
import time

_SCHEME = "scrypt"
_N = 2**14
_R = 8
_P = 1
_SALT_BYTES = 16
_HASH_BYTES = 32
# Upper bounds for parameters read back from the database, so that a damaged row cannot
# make one check take minutes or gigabytes.
_MAX_N = 2**20
_MAX_RP = 32


def _derive(password, salt, n, r, p):
    return hashlib.scrypt(
        password.encode("utf-8"),
        salt=salt,
        n=n,
        r=r,
        p=p,
        maxmem=256 * 1024 * 1024,
        dklen=_HASH_BYTES,
    )


def hash_password(password):
    salt = secrets.token_bytes(_SALT_BYTES)
    digest = _derive(password, salt, _N, _R, _P)
    return "$".join([_SCHEME, str(_N), str(_R), str(_P), salt.hex(), digest.hex()])


def _parse(stored):
    parts = stored.split("$")
    if len(parts) != 6 or parts[0] != _SCHEME:
        return None
    try:
        n, r, p = int(parts[1]), int(parts[2]), int(parts[3])
        salt = bytes.fromhex(parts[4])
        digest = bytes.fromhex(parts[5])
    except ValueError:
        return None
    if not (1 < n <= _MAX_N and n & (n - 1) == 0 and 0 < r <= _MAX_RP and 0 < p <= _MAX_RP):
        return None
    if not salt or len(digest) != _HASH_BYTES:
        return None
    return n, r, p, salt, digest


def verify_password(password, stored):
    parsed = _parse(stored) if stored else None
    if parsed is None:
        burn_time(password)
        return False
    n, r, p, salt, digest = parsed
    return hmac.compare_digest(_derive(password, salt, n, r, p), digest)


def burn_time(password):
    """Spends the time of one check, so an unknown address answers as slowly as a known one."""
    _derive(password, b"\0" * _SALT_BYTES, _N, _R, _P)


class RecentChecks:
    """Remembers for a while which stored hash a password last passed, so that a client sending
    its credentials with every request (the account check, then the connect request) pays for one
    scrypt run per sign-in rather than one per request.

    Only passes are remembered, as a keyed hash of the password under a key of this process; a
    wrong password always costs a full check. A changed password has a new stored hash (a new
    salt) and so finds nothing.
    """

    def __init__(self, lifetime=300.0, capacity=1024, clock=time.monotonic):
        self._key = secrets.token_bytes(32)
        self._lifetime = lifetime
        self._capacity = capacity
        self._clock = clock
        self._passes = {}  # stored hash -> (tag, expiry)
        self._lock = threading.Lock()

    def _tag(self, password, stored):
        message = stored.encode("utf-8") + b"\0" + password.encode("utf-8")
        return hmac.new(self._key, message, hashlib.sha256).digest()

    def verify(self, password, stored):
        now = self._clock()
        tag = self._tag(password, stored or "")
        with self._lock:
            remembered = self._passes.get(stored)
        if remembered and remembered[1] > now and hmac.compare_digest(remembered[0], tag):
            return True
        if not verify_password(password, stored):
            return False
        with self._lock:
            if len(self._passes) >= self._capacity:
                self._passes = {key: entry for key, entry in self._passes.items() if entry[1] > now}
                while len(self._passes) >= self._capacity:
                    del self._passes[next(iter(self._passes))]
            self._passes[stored] = (tag, now + self._lifetime)
        return True
