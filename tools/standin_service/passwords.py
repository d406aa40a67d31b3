"""Salted scrypt password hashes in a self-describing text form.

Form: "scrypt$N$r$p$<salt hex>$<hash hex>". The parameters travel with the hash so that
stored accounts keep working if the defaults change.
"""

import hashlib
import hmac
import secrets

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
