#!/usr/bin/python3
# Stands in for openvpn: connects to the management socket that the configuration names, as
# openvpn does with --management-client, and answers the daemon's "hold release" with an ERROR:
# reply, as openvpn answers a command it cannot carry out. Leaves when asked to.
import socket
import sys

configuration = sys.argv[sys.argv.index("--config") + 1]
with open(configuration, encoding="utf-8") as text:
    path = next(line.split()[1] for line in text if line.startswith("management "))
session = socket.socket(socket.AF_UNIX)
session.connect(path)
session.sendall(b">INFO:OpenVPN Management Interface Version 5\n>HOLD:Waiting for hold release:0\n")
for line in session.makefile("rb"):
    if line.startswith(b"hold release"):
        session.sendall(b"ERROR: hold release refused\n")
    elif line.startswith(b"signal SIGTERM"):
        break
