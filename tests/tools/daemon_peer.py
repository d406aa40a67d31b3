#!/usr/bin/python3
"""Independent client of the daemon's local protocol and of the client's instance channel, for tests.

A frame is b"HEAD" + blob + b"TAIL", where blob is crypto_peer's encryption of the message as
compact JSON under the key text "<platform>:<provider>:<version>". Frames follow each other with
no length field; a frame ends at the first b"TAIL" after its b"HEAD".

Usage:
  daemon_peer.py --socket PATH --provider P SCENARIO [options]

Scenarios (every received message is printed as one line of JSON, the peer closing as "EOF"):
  hello                       print the first message and leave
  hold                        print the first message, then stay connected until stdin closes
  session --config FILE --uid U --name N [--username X] [--password P] [--statistics K]
                              connect a configuration; once connected and K statistics have
                              arrived, disconnect; print everything up to VPN_DISCONNECTED
  hostile --kind KIND         after the first message send something broken, then leave:
                              text, random-frame, endless-frame, other-key, not-json, huge-json
  command --command C         instance channel: send {"command": C}; print "EOF" once closed
  request --json J            exclusion socket: send the message J as it stands; print the reply,
                              then "EOF" once closed
  launch COMMAND...           exclusion socket: start COMMAND held, ask for it to be excluded, let
                              it run only if it was; prints nothing when it was (COMMAND keeps this
                              program's input and output), the reply on stderr otherwise; exits
                              with COMMAND's status (1 when refused)
Exit codes: 0 done, 3 nothing arrived in time.
"""
import argparse
import json
import os
import select
import socket
import sys

import crypto_peer

PLATFORM = "linux"
VERSION = "2.21.0"
TIMEOUT = 15.0


class Peer:
    def __init__(self, path: str, provider: str, platform: str = PLATFORM, version: str = VERSION):
        self.provider = provider.encode()
        self.platform = platform.encode()
        self.key_text = f"{platform}:{provider}:{version}".encode()
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.settimeout(TIMEOUT)
        self.sock.connect(path)
        self.buffer = b""
        self.closed = False

    def frame(self, message: dict, key_text: bytes = None) -> bytes:
        text = json.dumps(message, separators=(",", ":")).encode()
        blob = crypto_peer.encrypt(self.provider, self.platform, key_text or self.key_text, text)
        return b"HEAD" + blob + b"TAIL"

    def send(self, message: dict) -> None:
        self.sock.sendall(self.frame(message))

    def send_raw(self, data: bytes) -> None:
        self.sock.sendall(data)

    def _take_frame(self):
        """The next decodable message in the buffer, or None when more bytes are needed."""
        while True:
            head = self.buffer.find(b"HEAD")
            if head < 0:
                return None
            tail = self.buffer.find(b"TAIL", head + 4)
            if tail < 0:
                self.buffer = self.buffer[head:]
                return None
            payload = self.buffer[head + 4:tail]
            self.buffer = self.buffer[tail + 4:]
            try:
                message = json.loads(crypto_peer.decrypt(self.provider, self.platform, self.key_text, payload))
            except Exception:
                continue
            if isinstance(message, dict):
                return message

    def receive(self):
        """The next message; None once the peer has closed. Raises socket.timeout."""
        while True:
            message = self._take_frame()
            if message is not None:
                return message
            if self.closed:
                return None
            try:
                data = self.sock.recv(65536)
            except ConnectionResetError:
                # Closed on us before we had read everything we sent to it.
                data = b""
            if not data:
                self.closed = True
            self.buffer += data


def emit(message) -> None:
    print("EOF" if message is None else json.dumps(message, sort_keys=True), flush=True)


def receive_and_print(peer: Peer):
    message = peer.receive()
    emit(message)
    return message


def scenario_hello(peer: Peer, _args) -> int:
    receive_and_print(peer)
    return 0


def scenario_hold(peer: Peer, _args) -> int:
    receive_and_print(peer)
    # Stay connected until the test closes our stdin; notice the daemon closing meanwhile.
    while True:
        readable, _, _ = select.select([sys.stdin, peer.sock], [], [])
        if sys.stdin in readable and not sys.stdin.buffer.read1(4096):
            return 0
        if peer.sock in readable and receive_and_print(peer) is None:
            return 0


def scenario_session(peer: Peer, args) -> int:
    ready = receive_and_print(peer)
    if not ready or ready.get("notification") != "READY":
        return 1
    with open(args.config, encoding="utf-8") as handle:
        configuration = {"uid": args.uid, "name": args.name, "configuration": handle.read()}
    if args.username is not None:
        configuration["username"] = args.username
    if args.password is not None:
        configuration["password"] = args.password
    peer.send({"command": "VPN_CONNECT", "configuration": configuration})

    connected = False
    statistics = 0
    disconnect_sent = False
    while True:
        message = receive_and_print(peer)
        if message is None:
            return 1
        kind = message.get("notification")
        if kind == "VPN_DISCONNECTED":
            return 0
        connected = connected or kind == "VPN_CONNECTED"
        statistics += 1 if connected and kind == "VPN_STATISTICS" else 0
        if connected and statistics >= args.statistics and not disconnect_sent:
            peer.send({"command": "VPN_DISCONNECT"})
            disconnect_sent = True


def scenario_hostile(peer: Peer, args) -> int:
    receive_and_print(peer)
    kind = args.kind
    if kind == "text":
        data = b"GET / HTTP/1.1\r\nHost: daemon\r\n\r\n" + b"TAIL" * 100 + os.urandom(4096)
    elif kind == "random-frame":
        data = b"HEAD" + os.urandom(50000).replace(b"TAIL", b"tail") + b"TAIL"
    elif kind == "endless-frame":
        data = b"HEAD" + b"x" * (4 * 1024 * 1024)
    elif kind == "other-key":
        data = peer.frame({"command": "VPN_DISCONNECT"}, key_text=f"{PLATFORM}:{peer.provider.decode()}:2.21.1".encode())
    elif kind == "not-json":
        data = b"HEAD" + crypto_peer.encrypt(peer.provider, peer.platform, peer.key_text, b"\xff\xfe{") + b"TAIL"
    elif kind == "huge-json":
        data = peer.frame({"command": "VPN_CONNECT", "configuration": {"uid": "u", "name": "n",
                                                                       "configuration": "x" * 900000}})
    else:
        return 2
    try:
        peer.send_raw(data)
        # Whatever the daemon answers before it gives up on us.
        peer.sock.settimeout(0.5)
        while receive_and_print(peer) is not None:
            pass
    except (socket.timeout, BrokenPipeError, ConnectionResetError):
        pass
    print(f"sent {len(data)} bytes", flush=True)
    return 0


def scenario_command(peer: Peer, args) -> int:
    try:
        peer.send({"command": args.command})
    except (BrokenPipeError, ConnectionResetError):
        # Closed on us before the command went out.
        emit(None)
        return 0
    while receive_and_print(peer) is not None:
        pass
    return 0


def scenario_request(peer: Peer, args) -> int:
    peer.send(json.loads(args.json))
    while receive_and_print(peer) is not None:
        pass
    return 0


def scenario_launch(peer: Peer, args) -> int:
    read_end, write_end = os.pipe()
    child = os.fork()
    if child == 0:
        os.close(write_end)
        if os.read(read_end, 1) == b"x":
            os.execvp(args.command[0], args.command)
        os._exit(126)
    os.close(read_end)
    peer.send({"request": "exclude", "pid": child})
    reply = peer.receive()
    if not isinstance(reply, dict) or reply.get("excluded") != child:
        print(json.dumps(reply), file=sys.stderr, flush=True)
        os.close(write_end)
        os.waitpid(child, 0)
        return 1
    os.write(write_end, b"x")
    os.close(write_end)
    _, status = os.waitpid(child, 0)
    return os.waitstatus_to_exitcode(status)


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--socket", required=True)
    parser.add_argument("--provider", required=True)
    scenarios = parser.add_subparsers(dest="scenario", required=True)
    scenarios.add_parser("hello")
    scenarios.add_parser("hold")
    session = scenarios.add_parser("session")
    session.add_argument("--config", required=True)
    session.add_argument("--uid", required=True)
    session.add_argument("--name", required=True)
    session.add_argument("--username")
    session.add_argument("--password")
    session.add_argument("--statistics", type=int, default=1)
    hostile = scenarios.add_parser("hostile")
    hostile.add_argument("--kind", required=True)
    command = scenarios.add_parser("command")
    command.add_argument("--command", required=True)
    request = scenarios.add_parser("request")
    request.add_argument("--json", required=True)
    launch = scenarios.add_parser("launch")
    launch.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()

    handlers = {"hello": scenario_hello, "hold": scenario_hold, "session": scenario_session,
                "hostile": scenario_hostile, "command": scenario_command,
                "request": scenario_request, "launch": scenario_launch}
    try:
        peer = Peer(args.socket, args.provider)
        return handlers[args.scenario](peer, args)
    except socket.timeout:
        print("TIMEOUT", flush=True)
        return 3


if __name__ == "__main__":
    sys.exit(main())
