#!/usr/bin/env bash
# The demo OpenVPN server, one definition for tools/demo-vpn.sh and the tunnel tests' lab: a
# throwaway CA and server certificate in DIRECTORY, the server's configuration there, and openvpn in
# NAMESPACE, which this script then becomes (its process is the server: a signal to it reaches
# openvpn). The server listens on ADDRESS (UDP 1194), gives clients addresses in NETWORK/24 and lets
# CHECK decide on each client's credentials (auth-user-pass-verify via-file). Further arguments are
# more configuration lines (pushes, ciphers). Its log goes to standard output; once it serves
# clients it says "Initialization Sequence Completed".
#
#   demo-openvpn-server.sh DIRECTORY NAMESPACE ADDRESS NETWORK CHECK [CONFIGURATION LINE...]
#
# After its start openvpn drops to nobody:nogroup. DIRECTORY becomes 0711 so that it can reach its
# tmp-dir and CHECK; CHECK and what it reads must be open to nogroup and to nobody else.
set -euo pipefail
umask 077
[ $# -ge 5 ] || { echo "usage: demo-openvpn-server.sh DIRECTORY NAMESPACE ADDRESS NETWORK CHECK [LINE...]" >&2; exit 2; }
dir=$1 namespace=$2 address=$3 network=$4 check=$5
shift 5

# A throwaway CA and the server's certificate, made for this run only.
key=(-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes)
printf 'extendedKeyUsage=serverAuth\nkeyUsage=digitalSignature,keyAgreement\n' >"$dir/server.ext"
openssl req -x509 "${key[@]}" -keyout "$dir/ca.key" -out "$dir/ca.crt" -days 2 \
    -subj "/CN=Lumenharbor demo CA" 2>/dev/null
openssl req "${key[@]}" -keyout "$dir/server.key" -out "$dir/server.csr" -subj "/CN=demo-server" 2>/dev/null
openssl x509 -req -in "$dir/server.csr" -CA "$dir/ca.crt" -CAkey "$dir/ca.key" -CAcreateserial \
    -out "$dir/server.crt" -days 2 -extfile "$dir/server.ext" 2>/dev/null

# Dropped to nobody, openvpn writes each client's credentials file into its tmp-dir and runs CHECK on
# it; other users find nothing to list or read.
chmod 0711 "$dir"
mkdir -m 0700 "$dir/server-tmp"
chown nobody:nogroup "$dir/server-tmp"
{
    cat <<CONF
dev tun
proto udp
local $address
port 1194
server $network 255.255.255.0
topology subnet
ca $dir/ca.crt
cert $dir/server.crt
key $dir/server.key
dh none
verify-client-cert none
username-as-common-name
script-security 2
auth-user-pass-verify $check via-file
tmp-dir $dir/server-tmp
keepalive 10 60
user nobody
group nogroup
persist-key
persist-tun
verb 3
CONF
    [ $# -eq 0 ] || printf '%s\n' "$@"
} >"$dir/server.conf"
exec ip netns exec "$namespace" openvpn --config "$dir/server.conf"
