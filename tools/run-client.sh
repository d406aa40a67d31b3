#!/bin/sh
# Installs what is missing, builds, and runs the client against the local stand-in service, with the
# daemon and a demo VPN server on this machine, so that connecting gives a real tunnel; everything
# started here stops when the client exits (tools/runlab.py does the work).
#
#   tools/run-client.sh [--simulate] [CLIENT ARGUMENTS...]
#
# Run it as yourself: the daemon and the demo server get root through sudo (tools/demo-vpn.sh; the
# daemon then serves root and you alone); the window always runs as you. --simulate: the daemon's
# simulated engine, no demo server, nothing changed on the machine.
#
# Meant for someone who already has full sudo: what runs as root (the daemon program of the build
# tree, the demo script and its credential check, all from this checkout) could be made to do
# anything as root by whoever can change this checkout.
#
#   LUMENHARBOR_BUILD_DIR          build directory (default: build/)
#   LUMENHARBOR_STANDIN_STATE_DIR  the stand-in's CA, certificates and accounts
#                                  (default: ~/.local/state/lumenharbor-standin)
#   LUMENHARBOR_NO_STANDIN=1       no stand-in; the client uses its built-in or exported URLs
#   LUMENHARBOR_NO_DAEMON=1        no daemon and no demo server; the client uses one that runs
set -eu
tools=$(cd "$(dirname "$0")" && pwd)
"$tools/install-deps.sh"
exec /usr/bin/python3 "$tools/runlab.py" run-client "$@"
