#!/usr/bin/python3
"""Independent implementation of the client's blob format, used to check interoperability.

blob = nonce (12) | AES-256-GCM ciphertext | tag (16), additional data = platform,
key  = PBKDF2-HMAC-SHA1(password=provider, salt=SHA-256(key text), 1000 iterations, 32 bytes).

Usage:
  crypto_peer.py encrypt --provider P --platform L --key-text K   (plain text on stdin, hex blob out)
  crypto_peer.py decrypt --provider P --platform L --key-text K   (hex blob on stdin, plain text out)
Exit code 1 when a blob does not authenticate.
"""
import argparse
import hashlib
import os
import sys

from cryptography.exceptions import InvalidTag
from cryptography.hazmat.primitives.ciphers.aead import AESGCM

NONCE_LENGTH = 12


def derive_key(provider: bytes, key_text: bytes) -> bytes:
    salt = hashlib.sha256(key_text).digest()
    return hashlib.pbkdf2_hmac("sha1", provider, salt, 1000, 32)


def encrypt(provider: bytes, platform: bytes, key_text: bytes, plain: bytes) -> bytes:
    if not plain:
        return b""
    nonce = os.urandom(NONCE_LENGTH)
    return nonce + AESGCM(derive_key(provider, key_text)).encrypt(nonce, plain, platform)


def decrypt(provider: bytes, platform: bytes, key_text: bytes, blob: bytes) -> bytes:
    if not blob:
        return b""
    if len(blob) < NONCE_LENGTH + 16:
        raise InvalidTag()
    key = derive_key(provider, key_text)
    return AESGCM(key).decrypt(blob[:NONCE_LENGTH], blob[NONCE_LENGTH:], platform)


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("command", choices=["encrypt", "decrypt"])
    parser.add_argument("--provider", required=True)
    parser.add_argument("--platform", required=True)
    parser.add_argument("--key-text", required=True)
    args = parser.parse_args()
    provider, platform = args.provider.encode(), args.platform.encode()
    key_text = args.key_text.encode()
    data = sys.stdin.buffer.read()
    if args.command == "encrypt":
        sys.stdout.write(encrypt(provider, platform, key_text, data).hex())
        return 0
    try:
        sys.stdout.buffer.write(decrypt(provider, platform, key_text, bytes.fromhex(data.decode().strip())))
    except (InvalidTag, ValueError):
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
