#!/usr/bin/python3
"""What leaves a network namespace, seen from the far side of its link; for the leak tests.

Usage:
  leak_probe.py capture --ports LOW-HIGH
      In the far namespace: print "ready", then one line per IPv4/IPv6 UDP or TCP packet that
      arrives on any interface with a probe number in LOW..HIGH:
      "seen <udp|tcp> <source address> <probe number> <destination address> <destination port>".
      A TCP probe's number is its source port; a UDP probe's is the number its payload carries
      (its source port unless the probe chose one, as DHCP probes do).
      Runs until stdin closes or it is killed. A packet is counted where it arrives (an AF_PACKET
      socket sees it before any firewall or socket of the receiving side), so nothing but the
      sender's side decides what shows up here.
  leak_probe.py send PROBE...
      Sends every probe at once and waits at most about 1.5 s. A probe is
      "udp|tcp,<address>,<port>,<probe number>[,<source port>[,<source address>]]" (a link-local
      address with its interface, "ff02::1:2%eth0"; the source
      port is the probe number unless given; a source address picks the interface a broadcast
      leaves by): a UDP probe sends two datagrams 200 ms apart (the
      first may wait for neighbour resolution), a TCP probe tries one connect with a 1 s limit. A
      refused send (the firewall's "operation not permitted") is not an error here: what counts is
      what arrives.
"""
import ipaddress
import select
import socket
import struct
import sys
import threading
import time

ETH_P_ALL = 0x0003
PACKET_OUTGOING = 4
PAYLOAD = b"lumenharbor leak probe "


def capture(low, high):
    sock = socket.socket(socket.AF_PACKET, socket.SOCK_DGRAM, socket.htons(ETH_P_ALL))
    print("ready", flush=True)
    while True:
        readable, _, _ = select.select([sock, sys.stdin], [], [])
        if sys.stdin in readable and not sys.stdin.buffer.read1(4096):
            return
        if sock not in readable:
            continue
        data, address = sock.recvfrom(65535)
        if address[2] == PACKET_OUTGOING or not data:
            continue
        version = data[0] >> 4
        if version == 4 and len(data) >= 20:
            header = (data[0] & 0x0F) * 4
            protocol = data[9]
            source = str(ipaddress.IPv4Address(data[12:16]))
            destination = str(ipaddress.IPv4Address(data[16:20]))
        elif version == 6 and len(data) >= 40:
            header = 40
            protocol = data[6]
            source = str(ipaddress.IPv6Address(data[8:24]))
            destination = str(ipaddress.IPv6Address(data[24:40]))
        else:
            continue
        if protocol not in (6, 17) or len(data) < header + 4:
            continue
        sport, dport = struct.unpack("!HH", data[header:header + 4])
        if protocol == 17:
            payload = data[header + 8:]
            if payload.startswith(PAYLOAD) and payload[len(PAYLOAD):].isdigit():
                sport = int(payload[len(PAYLOAD):])
        if low <= sport <= high:
            name = "tcp" if protocol == 6 else "udp"
            print(f"seen {name} {source} {sport} {destination} {dport}", flush=True)


def send_one(kind, address, port, number, sport, source):
    family = socket.AF_INET6 if ":" in address else socket.AF_INET
    any_address = "::" if family == socket.AF_INET6 else "0.0.0.0"
    try:
        # A link-local address names its interface ("ff02::1:2%eth0"); getaddrinfo reads the scope.
        destination = socket.getaddrinfo(address, port, family, 0, 0, socket.AI_NUMERICHOST)[0][4]
        if kind == "udp":
            with socket.socket(family, socket.SOCK_DGRAM) as sock:
                sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
                if family == socket.AF_INET:
                    sock.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
                sock.bind((source or any_address, sport))
                for attempt in range(2):
                    try:
                        sock.sendto(PAYLOAD + str(number).encode(), destination)
                    except OSError:
                        pass
                    if attempt == 0:
                        time.sleep(0.2)
        else:
            with socket.socket(family, socket.SOCK_STREAM) as sock:
                sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
                sock.bind((source or any_address, sport))
                sock.settimeout(1.0)
                try:
                    sock.connect(destination)
                except OSError:
                    pass
    except OSError as error:
        print(f"probe {kind} {address} {port} number {number} from {sport}: {error}", file=sys.stderr)


def send(probes):
    threads = []
    for probe in probes:
        fields = probe.split(",")
        kind, address, port, number = fields[:4]
        sport = int(fields[4]) if len(fields) > 4 else int(number)
        source = fields[5] if len(fields) > 5 else ""
        thread = threading.Thread(target=send_one, args=(kind, address, int(port), int(number), sport, source))
        thread.start()
        threads.append(thread)
    for thread in threads:
        thread.join(5)


def main():
    if len(sys.argv) >= 4 and sys.argv[1] == "capture" and sys.argv[2] == "--ports":
        low, high = (int(part) for part in sys.argv[3].split("-"))
        capture(low, high)
    elif len(sys.argv) >= 2 and sys.argv[1] == "send":
        send(sys.argv[2:])
    else:
        print(__doc__, file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main())
