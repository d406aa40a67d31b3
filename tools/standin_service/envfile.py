"""The stand-in's environment file (--env-file): what a client needs to use it, as NAME=VALUE lines.

The stand-in writes it once it listens and removes it when it stops; programs that start a stand-in
read it instead of parsing what it prints.
"""

import os
import tempfile
import time

NAMES = ("LUMENHARBOR_ACCOUNT_API", "LUMENHARBOR_PLATFORM_API", "LUMENHARBOR_WEBSITE", "LUMENHARBOR_CA_CERTS")


def write(path, variables):
    """Writes NAME=VALUE lines beside `path` and renames them over it, so that a reader sees the
    whole file or none; private to the user (0600)."""
    text = ""
    for name, value in variables:
        if "\n" in value or "\r" in value:
            raise ValueError("%s holds a line break" % name)
        text += "%s=%s\n" % (name, value)
    descriptor, temporary = tempfile.mkstemp(prefix=".standin-env-", dir=os.path.dirname(os.path.abspath(path)))
    try:
        with os.fdopen(descriptor, "w", encoding="utf-8") as f:
            os.fchmod(f.fileno(), 0o600)
            f.write(text)
            f.flush()
            os.fsync(f.fileno())
        os.replace(temporary, path)
    except BaseException:
        os.unlink(temporary)
        raise


def read(path):
    """The variables of a complete file, as a dict; ValueError when one of NAMES is missing."""
    variables = {}
    with open(path, "r", encoding="utf-8") as f:
        for line in f.read().splitlines():
            name, separator, value = line.partition("=")
            if separator:
                variables[name] = value
    missing = [name for name in NAMES if not variables.get(name)]
    if missing:
        raise ValueError("%s lacks %s" % (path, ", ".join(missing)))
    return {name: variables[name] for name in NAMES}


def wait(path, process, timeout):
    """The file's variables once the stand-in `process` (a subprocess.Popen) has written it; None when
    the process ended first or `timeout` seconds passed."""
    deadline = time.monotonic() + timeout
    while not os.path.exists(path):
        if process.poll() is not None or time.monotonic() > deadline:
            return None
        time.sleep(0.05)
    return read(path)
