#!/usr/bin/python3
"""The run command's root side (tools/demo-vpn.sh through tools/runlab.py, with the daemon's OpenVPN
engine and the demo server) leaves the product's paths alone and takes everything it made away.

Root only (exit 77 otherwise). It runs in namespaces of its own: a network with only loopback, and
empty /tmp, /run, /var/lib and /var/log, so that whatever the demo writes there shows, and nothing
of the machine's own is touched.

    run_command_paths.py --build-dir BUILD --source-dir SOURCE
"""

import argparse
import os
import shutil
import subprocess
import sys

SKIP = 77
INNER = "LUMENHARBOR_RUN_PATHS_INNER"
WATCHED = ("/tmp", "/run", "/var/lib", "/var/log")


def entries():
    """Everything under the watched directories, as paths."""
    found = set()
    for top in WATCHED:
        for directory, folders, files in os.walk(top):
            for name in folders + files:
                found.add(os.path.join(directory, name))
    return found


def inner(args):
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
    sys.path.insert(0, os.path.join(args.source_dir, "tools"))
    import runlab

    # What the machine's programs make there on their own (ip's /run/netns) is not the demo's.
    os.makedirs("/run/netns", exist_ok=True)
    before = entries()
    accounts = os.path.join(args.work, "standin.sqlite3")
    lab = runlab.Lab()
    try:
        demo = lab.start_demo(os.path.join(args.build_dir, "bin", "lumenharbord"), accounts=accounts, client_user=65534)
        if demo is None:
            print("FAILED: no demo server")
            return 1
        during = entries() - before
        print("while it runs:", sorted(during))
        product = [path for path in during if "lumenharbord" in path or "Lumenharbor" in path]
        if any(path.startswith(("/var/lib/", "/var/log/", "/run/lumenharbord")) for path in product):
            print("FAILED: the demo's daemon uses the product's paths:", sorted(product))
            return 1
    finally:
        lab.stop()
    left = sorted(entries() - before)
    tables = subprocess.run(["nft", "list", "tables"], capture_output=True, text=True).stdout.strip()
    namespaces = subprocess.run(["ip", "netns", "list"], capture_output=True, text=True).stdout.strip()
    links = subprocess.run(["ip", "-o", "link"], capture_output=True, text=True).stdout
    problems = []
    if left:
        problems.append("files left: %s" % left)
    if tables:
        problems.append("tables left: %s" % tables)
    if namespaces:
        problems.append("namespaces left: %s" % namespaces)
    if "lhdemo" in links:
        problems.append("the veth pair is left")
    if problems:
        print("FAILED: " + "; ".join(problems))
        return 1
    print("the demo used its own directories and left nothing")
    return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--source-dir", required=True)
    parser.add_argument("--work")
    args = parser.parse_args()
    if os.environ.get(INNER) == "1":
        return inner(args)
    if os.geteuid() != 0:
        print("skipped: the demo needs root")
        return SKIP
    missing = [tool for tool in ("ip", "openvpn", "openssl", "nft", "unshare") if shutil.which(tool) is None]
    if missing:
        print("skipped: missing " + ", ".join(missing))
        return SKIP
    work = subprocess.run(["mktemp", "-d", "/var/tmp/lumenharbor-run-paths.XXXXXX"], capture_output=True,
                          text=True, check=True).stdout.strip()
    try:
        mounts = " && ".join("mount -t tmpfs -o mode=0755 tmpfs %s" % path for path in WATCHED[1:])
        # /tmp through private-tmp.sh, which keeps trees that live under it (a checkout in /tmp).
        command = ["unshare", "--net", "--mount", "--propagation", "private", "--",
                   os.path.join(args.source_dir, "tests", "support", "private-tmp.sh"),
                   "--keep", args.source_dir, "--keep", args.build_dir, "--",
                   "sh", "-c", mounts + ' && exec "$@"', "run-paths",
                   "/usr/bin/python3", os.path.abspath(__file__), "--build-dir", args.build_dir,
                   "--source-dir", args.source_dir, "--work", work]
        return subprocess.run(command, env=dict(os.environ, **{INNER: "1"})).returncode
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
