#!/usr/bin/env bash
# Makes the TLS fixtures of the loopback service tests: a test CA, a server certificate it signs
# for *.crash.test and 127.0.0.1 (valid for a century), an expired one it signed, and a
# self-signed one. Run once by hand; the results are committed.
set -euo pipefail
cd "$(dirname "$0")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

key() { openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$1" 2>/dev/null; }

key ca.key
openssl req -x509 -new -key ca.key -subj "/CN=Lorvex Test CA" -days 36500 -sha256 \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" -out ca.pem

cat > "$work/server.ext" <<EXT
basicConstraints=CA:FALSE
keyUsage=critical,digitalSignature
extendedKeyUsage=serverAuth
subjectAltName=DNS:*.crash.test,IP:127.0.0.1
EXT

key server.key
openssl req -new -key server.key -subj "/CN=*.crash.test" -out "$work/server.csr"
openssl x509 -req -in "$work/server.csr" -CA ca.pem -CAkey ca.key -CAcreateserial -days 36500 -sha256 \
  -extfile "$work/server.ext" -out server.pem 2>/dev/null

# An expired certificate needs explicit dates, which only the ca command sets.
mkdir -p "$work/ca/newcerts"
touch "$work/ca/index.txt"
echo 1000 > "$work/ca/serial"
cat > "$work/ca.cnf" <<CNF
[ca]
default_ca = test
[test]
dir = $work/ca
database = \$dir/index.txt
new_certs_dir = \$dir/newcerts
serial = \$dir/serial
default_md = sha256
policy = any
copy_extensions = none
[any]
commonName = supplied
CNF
key expired.key
openssl req -new -key expired.key -subj "/CN=*.crash.test" -out "$work/expired.csr"
openssl ca -batch -config "$work/ca.cnf" -cert ca.pem -keyfile ca.key -in "$work/expired.csr" \
  -startdate 20200101000000Z -enddate 20200201000000Z -extfile "$work/server.ext" -notext \
  -out expired.pem 2>/dev/null

key selfsigned.key
openssl req -x509 -new -key selfsigned.key -subj "/CN=*.crash.test" -days 36500 -sha256 \
  -addext "subjectAltName=DNS:*.crash.test,IP:127.0.0.1" -out selfsigned.pem

rm -f ca.srl ca.key
