#!/usr/bin/env bash
# Makes the certificates of the TLS tests with the openssl command line, at
# test time, into a directory of the build tree:
#
#   make_test_certs.sh CERT_DIR
#
# CERT_DIR then holds, each as NAME.pem with its key NAME.key and its SHA-256
# fingerprint as openssl prints it ("AB:CD:...") in NAME.sha256:
#   ca          the test authority; trusted by pointing SSL_CERT_FILE at ca.pem
#   good        signed by ca for DNS:localhost, DNS:mail.zolvane.test and the
#               addresses 127.0.0.1 to 127.0.0.6 (those of dovecot.sh's TLS
#               mode), valid from yesterday for 30 days
#   wrongname   signed by ca, but for DNS:other.zolvane.test and IP:127.0.0.99
#   expired     signed by ca for the good names, valid only in January 2024
#   unknownca   for the good names, signed by another authority (other-ca)
#               that nothing trusts
#   selfsigned  for the good names, signed by its own key
# Every run makes new keys; nothing here is a secret worth keeping.
set -euo pipefail

(( $# == 1 )) || { echo "usage: make_test_certs.sh CERT_DIR" >&2; exit 2; }
command -v openssl >/dev/null || { echo "make_test_certs.sh: openssl not found (install the package openssl)" >&2; exit 1; }

# Every bad certificate but wrongname names its server correctly, so that
# each has exactly one fault.
readonly GOOD_NAMES="DNS:localhost,DNS:mail.zolvane.test,IP:127.0.0.1,IP:127.0.0.2,IP:127.0.0.3,IP:127.0.0.4,IP:127.0.0.5,IP:127.0.0.6"
readonly OTHER_NAMES="DNS:other.zolvane.test,IP:127.0.0.99"

dir="$1"
mkdir -p "$dir"
dir="$(cd "$dir" && pwd -P)"
work="$dir/work"
rm -rf -- "$work"
mkdir -p "$work"

new_key() {
    openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:prime256v1 -out "$dir/$1.key" 2>/dev/null
    chmod 600 "$dir/$1.key"
}

make_authority() {
    local name="$1" subject="$2"
    new_key "$name"
    openssl req -x509 -new -key "$dir/$name.key" -out "$dir/$name.pem" -days 60 -subj "$subject" \
        -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
    # The authority's own little database for `openssl ca`, which alone can
    # set both ends of a validity period.
    mkdir -p "$work/$name"
    : >"$work/$name/index.txt"
    echo 1000 >"$work/$name/serial"
    cat >"$work/$name/ca.cnf" <<CNF
[ ca ]
default_ca = test_ca
[ test_ca ]
database = $work/$name/index.txt
new_certs_dir = $work/$name
serial = $work/$name/serial
default_md = sha256
policy = any_name
unique_subject = no
[ any_name ]
commonName = supplied
CNF
}

# sign NAME AUTHORITY SUBJECT_ALT_NAMES START END (dates as YYYYMMDDHHMMSSZ)
sign() {
    local name="$1" authority="$2" names="$3" start="$4" end="$5"
    new_key "$name"
    openssl req -new -key "$dir/$name.key" -out "$work/$name.csr" -subj "/CN=${name}.zolvane.test" 2>/dev/null
    cat >"$work/$name.ext" <<EXT
basicConstraints = critical,CA:FALSE
keyUsage = critical,digitalSignature
extendedKeyUsage = serverAuth
subjectAltName = $names
EXT
    openssl ca -batch -config "$work/$authority/ca.cnf" -cert "$dir/$authority.pem" -keyfile "$dir/$authority.key" \
        -in "$work/$name.csr" -out "$dir/$name.pem" -extfile "$work/$name.ext" \
        -startdate "$start" -enddate "$end" -notext 2>/dev/null
}

self_sign() {
    local name="$1" names="$2"
    new_key "$name"
    openssl req -x509 -new -key "$dir/$name.key" -out "$dir/$name.pem" -days 30 -subj "/CN=${name}.zolvane.test" \
        -addext "basicConstraints=critical,CA:FALSE" -addext "extendedKeyUsage=serverAuth" \
        -addext "subjectAltName=$names" 2>/dev/null
}

yesterday="$(date -u -d '-1 day' +%Y%m%d%H%M%SZ)"
in_a_month="$(date -u -d '+30 days' +%Y%m%d%H%M%SZ)"

make_authority ca "/CN=Zolvane Test Authority"
make_authority other-ca "/CN=Zolvane Unknown Authority"
sign good ca "$GOOD_NAMES" "$yesterday" "$in_a_month"
sign wrongname ca "$OTHER_NAMES" "$yesterday" "$in_a_month"
sign expired ca "$GOOD_NAMES" 20240101000000Z 20240131000000Z
sign unknownca other-ca "$GOOD_NAMES" "$yesterday" "$in_a_month"
self_sign selfsigned "$GOOD_NAMES"
rm -rf -- "$work"

# Dovecot's processes read the certificates as root at start; the keys stay private.
chmod 644 "$dir"/*.pem
for name in good wrongname expired unknownca selfsigned; do
    openssl verify -CAfile "$dir/ca.pem" "$dir/$name.pem" >/dev/null 2>&1 && state=verifies || state="does not verify"
    openssl x509 -in "$dir/$name.pem" -noout -fingerprint -sha256 | cut -d= -f2 >"$dir/$name.sha256"
    echo "$name: $(cat "$dir/$name.sha256") ($state against ca)"
done
