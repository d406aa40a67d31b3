"""Command line and process lifecycle of the stand-in."""

import argparse
import ipaddress
import json
import os
import signal
import sys
import threading

from . import api, certificates, envfile, server, store

DEMO_EMAIL = "demo@lumenharbor.test"
DEMO_PASSWORD = "lumenharbor-demo"
DEMO_PASSWORD_ENV = "LUMENHARBOR_STANDIN_DEMO_PASSWORD"


def parse_arguments(argv):
    parser = argparse.ArgumentParser(
        prog="standin",
        description="Local stand-in for the Lumenharbor web API, served over HTTPS on 127.0.0.1.",
        epilog="The demo account's password comes from --demo-password-file, else from the "
        "environment variable %s, else it is %r. Passwords are never taken from the command "
        "line, where other users could read them." % (DEMO_PASSWORD_ENV, DEMO_PASSWORD),
    )
    parser.add_argument("--port", type=int, default=0, help="TCP port; 0 picks a free one")
    parser.add_argument(
        "--state-dir", required=True, help="directory for the CA, the certificates and the database"
    )
    parser.add_argument(
        "--test-control",
        action="store_true",
        help="enable the /_control endpoints (fault injection, received requests); tests only",
    )
    parser.add_argument(
        "--upgrade",
        choices=api.UPGRADE_MODES,
        default="none",
        help="upgrade instruction in update replies (default: none)",
    )
    parser.add_argument(
        "--device-status",
        choices=api.DEVICE_STATUSES,
        default="enabled",
        help="status given to newly provisioned devices (default: enabled)",
    )
    parser.add_argument(
        "--demo-email", default=DEMO_EMAIL, help="e-mail address of the demo account"
    )
    parser.add_argument(
        "--demo-password-file",
        help="file whose first line is the demo account's password (resets it at every start)",
    )
    parser.add_argument(
        "--demo-server",
        help="JSON description of the demo OpenVPN server that tools/demo-vpn.sh runs (address, "
        "port, proto, ca); it is offered first in the server list",
    )
    parser.add_argument(
        "--env-file",
        help="once listening, write the client's environment (LUMENHARBOR_ACCOUNT_API, "
        "LUMENHARBOR_PLATFORM_API, LUMENHARBOR_WEBSITE, LUMENHARBOR_CA_CERTS) to this file, one "
        "NAME=VALUE line each, mode 0600; it is removed when the stand-in stops",
    )
    args = parser.parse_args(argv)
    if not 0 <= args.port <= 65535:
        parser.error("--port must be between 0 and 65535")
    if not api.valid_email(args.demo_email):
        parser.error("--demo-email is not a valid e-mail address")
    return args


def demo_password(args):
    """Returns (password, explicit): explicit when it was configured rather than the default."""
    if args.demo_password_file:
        with open(args.demo_password_file, "r", encoding="utf-8") as f:
            password = f.readline().rstrip("\r\n")
        if not password:
            raise ValueError("the demo password file is empty")
        return password, True
    password = os.environ.get(DEMO_PASSWORD_ENV, "")
    if password:
        return password, True
    return DEMO_PASSWORD, False


def read_demo_server(path):
    """The demo server's description, checked: it becomes part of every client's configuration."""
    with open(path, "r", encoding="utf-8") as f:
        demo = json.load(f)
    if not isinstance(demo, dict):
        raise ValueError("the demo server description is not a JSON object")
    ipaddress.ip_address(demo.get("address", ""))
    if demo.get("proto") not in ("udp", "tcp-client") or not 0 < int(demo.get("port", 0)) < 65536:
        raise ValueError("the demo server description has no usable protocol and port")
    if "-----BEGIN CERTIFICATE-----" not in str(demo.get("ca", "")):
        raise ValueError("the demo server description has no CA certificate")
    return demo


def client_environment(urls, state_dir):
    """What a client needs to use this stand-in, as environment variables."""
    values = (urls.account, urls.platform, urls.website, os.path.join(state_dir, certificates.CA_CERT_FILE))
    return list(zip(envfile.NAMES, values))


def prepare_state_dir(path):
    os.makedirs(path, mode=0o700, exist_ok=True)
    if not os.path.isdir(path):
        raise NotADirectoryError(path)
    return os.path.abspath(path)


def run(argv):
    args = parse_arguments(argv)

    # Installed first, so that a stop request during start-up still ends in a clean stop.
    stop = threading.Event()

    def request_stop(signum, frame):
        stop.set()

    signal.signal(signal.SIGTERM, request_stop)
    signal.signal(signal.SIGINT, request_stop)

    # Everything the stand-in creates is private to its user unless widened on purpose.
    os.umask(0o077)
    log = server.Log()
    try:
        state_dir = prepare_state_dir(args.state_dir)
        password, explicit = demo_password(args)
        material = certificates.ensure_tls_material(state_dir)
        db = store.Store(state_dir)
        demo = read_demo_server(args.demo_server) if args.demo_server else None
    except (OSError, ValueError, RuntimeError) as failure:
        log.write("cannot start: %s" % failure)
        return 1

    try:
        httpd = server.StandinServer(
            args.port,
            certificates.server_context(material),
            None,
            args.test_control,
            log,
        )
    except OSError as failure:
        log.write("cannot listen on port %d: %s" % (args.port, failure.strerror or failure))
        db.close()
        return 1

    urls = api.Urls(
        httpd.origin, server.ACCOUNT_PREFIX, server.PLATFORM_PREFIX, server.WEBSITE_PREFIX
    )
    service = api.Service(
        db,
        urls,
        certificates.ca_certificate_pem(material),
        upgrade=args.upgrade,
        device_status=args.device_status,
        demo_server=demo,
    )
    service.ensure_demo_account(args.demo_email, password, explicit)
    httpd.attach_service(service)

    # A daemon thread, so an unexpected failure of the main thread cannot leave a hung process.
    serving = threading.Thread(
        target=httpd.serve_forever,
        kwargs={"poll_interval": 0.2},
        name="standin-serve",
        daemon=True,
    )
    serving.start()
    try:
        print("account api: %s" % urls.account)
        print("platform api: %s" % urls.platform)
        print("website: %s" % urls.website, flush=True)
    except OSError:
        log.write("cannot write the base URLs to standard output")
    env_file = None
    if args.env_file:
        try:
            envfile.write(args.env_file, client_environment(urls, state_dir))
            env_file = args.env_file
        except (OSError, ValueError) as failure:
            log.write("cannot write %s: %s" % (args.env_file, failure))
            stop.set()
    if args.test_control:
        log.write("test control enabled at %s%s" % (httpd.origin, server.CONTROL_PREFIX))

    while not stop.wait(0.5):
        if not serving.is_alive():
            log.write("the server loop ended unexpectedly")
            break

    # Stalled requests watch this event and end at once.
    httpd.stopping.set()
    httpd.shutdown()
    serving.join()
    httpd.server_close()
    db.close()
    if env_file:
        # It names a port that nobody listens on any more.
        try:
            os.unlink(env_file)
        except OSError:
            pass
    log.write("stopped")
    return 0 if stop.is_set() and (env_file or not args.env_file) else 1


def main():
    sys.exit(run(sys.argv[1:]))
