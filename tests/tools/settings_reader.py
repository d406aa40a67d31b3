#!/usr/bin/python3
"""Reads an encrypted record out of the client's settings file, independently of the client.

The settings file is Qt's INI format; a record is stored under a top-level key (section [General])
as "@ByteArray(<Base64 of the blob>)", where the blob is crypto_peer's format around the compact
JSON text of the record.

Usage:
  settings_reader.py read --file F --key K --key-text T --provider P --platform L
      prints the record's JSON text; exit code 1 when the key is missing or does not decrypt
  settings_reader.py encode --key-text T --provider P --platform L
      reads a JSON text on stdin and prints the Base64 text to store under a record's key
"""
import argparse
import base64
import binascii
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import crypto_peer  # noqa: E402
from cryptography.exceptions import InvalidTag  # noqa: E402

SIMPLE_ESCAPES = {'"': '"', "\\": "\\", "n": "\n", "t": "\t", "r": "\r", "a": "\a", "b": "\b", "f": "\f",
                  "v": "\v", "'": "'", "?": "?", "0": "\0"}


def unescape_value(raw: str) -> str:
    """Undoes QSettings' INI value escaping for a single (not list) value."""
    out = []
    in_quotes = False
    i = 0
    raw = raw.strip()
    while i < len(raw):
        c = raw[i]
        if c == '"':
            in_quotes = not in_quotes
        elif c == "\\" and i + 1 < len(raw):
            i += 1
            e = raw[i]
            if e == "x":
                j = i + 1
                while j < len(raw) and raw[j] in "0123456789abcdefABCDEF":
                    j += 1
                out.append(chr(int(raw[i + 1:j], 16)))
                i = j - 1
            else:
                out.append(SIMPLE_ESCAPES.get(e, e))
        else:
            out.append(c)
        i += 1
    return "".join(out)


def read_value(path: str, key: str):
    section = None
    with open(path, encoding="utf-8") as handle:
        for line in handle:
            line = line.rstrip("\n")
            stripped = line.strip()
            if stripped.startswith("[") and stripped.endswith("]"):
                section = stripped[1:-1]
                continue
            if section != "General" or "=" not in line:
                continue
            name, value = line.split("=", 1)
            if name.strip() == key:
                return unescape_value(value)
    return None


def stored_bytes(value: str) -> bytes:
    if value.startswith("@ByteArray(") and value.endswith(")"):
        return value[len("@ByteArray("):-1].encode("latin-1")
    return value.encode("utf-8")


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("command", choices=["read", "encode"])
    parser.add_argument("--file")
    parser.add_argument("--key")
    parser.add_argument("--key-text", required=True)
    parser.add_argument("--provider", required=True)
    parser.add_argument("--platform", required=True)
    args = parser.parse_args()
    provider, platform = args.provider.encode(), args.platform.encode()
    key_text = args.key_text.encode()

    if args.command == "encode":
        plain = sys.stdin.buffer.read()
        blob = crypto_peer.encrypt(provider, platform, key_text, plain)
        sys.stdout.write(base64.b64encode(blob).decode("ascii"))
        return 0

    if not args.file or not args.key:
        parser.error("read needs --file and --key")
    value = read_value(args.file, args.key)
    if value is None:
        return 1
    try:
        blob = base64.b64decode(stored_bytes(value), validate=True)
        sys.stdout.buffer.write(crypto_peer.decrypt(provider, platform, key_text, blob))
    except (InvalidTag, binascii.Error, ValueError):
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
