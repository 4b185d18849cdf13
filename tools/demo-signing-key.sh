#!/usr/bin/env bash
# The update signing key pair of a local qingluan-server, made once and kept with its data:
#   tools/demo-signing-key.sh SERVER_PROGRAM DATA_DIR
# makes DATA_DIR/signing/ (signing-key.pem, the private key the server signs with, and the public
# key as signing-key.pub.pem and signing-key.pub.hex) when it has no key yet, and prints the public
# key's 64 hexadecimal digits: the program's -DQL_UPDATE_PUBLIC_KEY.
set -euo pipefail
server=${1:?usage: demo-signing-key.sh SERVER_PROGRAM DATA_DIR}
data=${2:?usage: demo-signing-key.sh SERVER_PROGRAM DATA_DIR}
keys=$data/signing
if [[ ! -f $keys/signing-key.pem ]]; then
  mkdir -p -m 700 "$keys"
  "$server" keygen "$keys" >/dev/null
fi
hex=$(tr -d '[:space:]' <"$keys/signing-key.pub.hex")
[[ $hex =~ ^[0-9a-f]{64}$ ]] || { echo "no public key in $keys/signing-key.pub.hex" >&2; exit 1; }
echo "$hex"
