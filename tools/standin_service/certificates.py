"""Throwaway CA and server certificate for the stand-in's HTTPS listener.

Both are created in the state directory at first start and reused afterwards. The CA
key never leaves the state directory; private keys are written with mode 0600.
"""

import datetime
import ipaddress
import os
import ssl
import tempfile

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec
from cryptography.x509.oid import ExtendedKeyUsageOID, NameOID

CA_CERT_FILE = "ca.pem"
CA_KEY_FILE = "ca-key.pem"
SERVER_CERT_FILE = "server.pem"
SERVER_KEY_FILE = "server-key.pem"

SERVER_IP = ipaddress.IPv4Address("127.0.0.1")
SERVER_DNS = "localhost"

CA_LIFETIME = datetime.timedelta(days=3650)
SERVER_LIFETIME = datetime.timedelta(days=397)
# A server certificate this close to its end is replaced at start rather than reused.
RENEW_MARGIN = datetime.timedelta(days=30)


class TlsMaterial:
    """Paths of the PEM files in a state directory."""

    def __init__(self, state_dir):
        self.ca_cert = os.path.join(state_dir, CA_CERT_FILE)
        self.ca_key = os.path.join(state_dir, CA_KEY_FILE)
        self.server_cert = os.path.join(state_dir, SERVER_CERT_FILE)
        self.server_key = os.path.join(state_dir, SERVER_KEY_FILE)


def _now():
    return datetime.datetime.now(datetime.timezone.utc)


def _write_file(path, data, mode):
    """Writes atomically with the final mode set before any byte lands on disk."""
    directory = os.path.dirname(path)
    fd, tmp = tempfile.mkstemp(dir=directory, prefix=".tmp-")
    try:
        os.fchmod(fd, mode)
        with os.fdopen(fd, "wb") as out:
            out.write(data)
            out.flush()
            os.fsync(out.fileno())
        os.replace(tmp, path)
    except BaseException:
        try:
            os.unlink(tmp)
        except FileNotFoundError:
            pass
        raise


def _write_key(path, key):
    pem = key.private_bytes(
        serialization.Encoding.PEM,
        serialization.PrivateFormat.PKCS8,
        serialization.NoEncryption(),
    )
    _write_file(path, pem, 0o600)


def _write_cert(path, cert):
    _write_file(path, cert.public_bytes(serialization.Encoding.PEM), 0o644)


def _load_key(path):
    # A key file that others can read is tightened before use.
    if os.stat(path).st_mode & 0o077:
        os.chmod(path, 0o600)
    with open(path, "rb") as f:
        return serialization.load_pem_private_key(f.read(), password=None)


def _load_cert(path):
    with open(path, "rb") as f:
        return x509.load_pem_x509_certificate(f.read())


def _not_valid_after(cert):
    # cryptography 38 returns a naive UTC datetime.
    return cert.not_valid_after.replace(tzinfo=datetime.timezone.utc)


def _create_ca():
    key = ec.generate_private_key(ec.SECP256R1())
    name = x509.Name(
        [
            x509.NameAttribute(NameOID.ORGANIZATION_NAME, "Lumenharbor stand-in"),
            x509.NameAttribute(NameOID.COMMON_NAME, "Lumenharbor stand-in test CA"),
        ]
    )
    now = _now()
    cert = (
        x509.CertificateBuilder()
        .subject_name(name)
        .issuer_name(name)
        .public_key(key.public_key())
        .serial_number(x509.random_serial_number())
        .not_valid_before(now - datetime.timedelta(minutes=5))
        .not_valid_after(now + CA_LIFETIME)
        .add_extension(x509.BasicConstraints(ca=True, path_length=0), critical=True)
        .add_extension(
            x509.KeyUsage(
                digital_signature=False,
                content_commitment=False,
                key_encipherment=False,
                data_encipherment=False,
                key_agreement=False,
                key_cert_sign=True,
                crl_sign=True,
                encipher_only=False,
                decipher_only=False,
            ),
            critical=True,
        )
        .add_extension(x509.SubjectKeyIdentifier.from_public_key(key.public_key()), critical=False)
        .sign(key, hashes.SHA256())
    )
    return key, cert


def _create_server(ca_key, ca_cert):
    key = ec.generate_private_key(ec.SECP256R1())
    now = _now()
    cert = (
        x509.CertificateBuilder()
        .subject_name(x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, str(SERVER_IP))]))
        .issuer_name(ca_cert.subject)
        .public_key(key.public_key())
        .serial_number(x509.random_serial_number())
        .not_valid_before(now - datetime.timedelta(minutes=5))
        .not_valid_after(min(now + SERVER_LIFETIME, _not_valid_after(ca_cert)))
        .add_extension(x509.BasicConstraints(ca=False, path_length=None), critical=True)
        .add_extension(
            x509.KeyUsage(
                digital_signature=True,
                content_commitment=False,
                key_encipherment=False,
                data_encipherment=False,
                key_agreement=False,
                key_cert_sign=False,
                crl_sign=False,
                encipher_only=False,
                decipher_only=False,
            ),
            critical=True,
        )
        .add_extension(x509.ExtendedKeyUsage([ExtendedKeyUsageOID.SERVER_AUTH]), critical=False)
        .add_extension(
            x509.SubjectAlternativeName([x509.IPAddress(SERVER_IP), x509.DNSName(SERVER_DNS)]),
            critical=False,
        )
        .add_extension(x509.SubjectKeyIdentifier.from_public_key(key.public_key()), critical=False)
        .add_extension(
            x509.AuthorityKeyIdentifier.from_issuer_public_key(ca_key.public_key()), critical=False
        )
        .sign(ca_key, hashes.SHA256())
    )
    return key, cert


def _usable_ca(material):
    try:
        key = _load_key(material.ca_key)
        cert = _load_cert(material.ca_cert)
    except (OSError, ValueError):
        return None
    if cert.public_key().public_numbers() != key.public_key().public_numbers():
        return None
    if _not_valid_after(cert) - _now() < RENEW_MARGIN:
        return None
    return key, cert


def _usable_server(material, ca_cert):
    try:
        key = _load_key(material.server_key)
        cert = _load_cert(material.server_cert)
    except (OSError, ValueError):
        return False
    if cert.public_key().public_numbers() != key.public_key().public_numbers():
        return False
    if cert.issuer != ca_cert.subject:
        return False
    try:
        ca_cert.public_key().verify(
            cert.signature, cert.tbs_certificate_bytes, ec.ECDSA(cert.signature_hash_algorithm)
        )
    except Exception:  # any verification failure means: issue a new one
        return False
    return _not_valid_after(cert) - _now() >= RENEW_MARGIN


def ensure_tls_material(state_dir):
    """Creates what is missing or unusable and returns the paths."""
    material = TlsMaterial(state_dir)
    ca = _usable_ca(material)
    if ca is None:
        ca_key, ca_cert = _create_ca()
        _write_key(material.ca_key, ca_key)
        _write_cert(material.ca_cert, ca_cert)
        server_ok = False
    else:
        ca_key, ca_cert = ca
        server_ok = _usable_server(material, ca_cert)
    if not server_ok:
        key, cert = _create_server(ca_key, ca_cert)
        _write_key(material.server_key, key)
        _write_cert(material.server_cert, cert)
    return material


def server_context(material):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.minimum_version = ssl.TLSVersion.TLSv1_2
    context.load_cert_chain(material.server_cert, material.server_key)
    return context


def ca_certificate_pem(material):
    with open(material.ca_cert, "r", encoding="ascii") as f:
        return f.read()
