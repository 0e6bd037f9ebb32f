#!/usr/bin/env bash
# A private Dovecot POP3 server for the integration tests and the benchmark.
# Each instance lives in a state directory of its own: configuration, user
# list, sockets, state, logs and the one mailbox. It listens on 127.0.0.1
# only, on a free port chosen at start, and never touches the system's
# Dovecot (no include of /etc/dovecot, no service manager).
#
#   dovecot.sh start STATE_DIR          configure, start, wait for the greeting
#   dovecot.sh start STATE_DIR --tls CERT_DIR
#                                       the same with TLS (see below)
#   dovecot.sh stop STATE_DIR           stop (nothing to do when not running)
#   dovecot.sh status STATE_DIR         exit 0 when running
#   dovecot.sh env STATE_DIR            print the connection facts (KEY=VALUE)
#   dovecot.sh maildir STATE_DIR        print the mailbox's Maildir path
#   dovecot.sh doveadm STATE_DIR ARGS   run doveadm against this instance
#
# After a start STATE_DIR holds one value per file (port, user, password,
# maildir, mail_uid, mail_gid), all of them again in dovecot.env as
# DOVECOT_*=value lines, and log/ with Dovecot's logs.
#
# With --tls, CERT_DIR holds the certificates that make_test_certs.sh made.
# The instance then listens on several loopback addresses, each presenting
# one certificate (TLS_HOSTS below), on two ports: the plain port offers
# STLS, the file tls_port (DOVECOT_TLS_PORT) names the implicit-TLS port.
# Plain-text logins are refused before STLS, except from 127.0.0.1 to
# 127.0.0.1, which Dovecot counts as secure; a test that needs the refusal
# talks to 127.0.0.2. STATE_DIR also gets tls_port, cert_dir and tls_hosts
# (one "ADDRESS CERTIFICATE" line each).
#
# Runs as root: Dovecot's master must be able to switch users. The mailbox
# belongs to the unprivileged system account "mail" (override with
# ZOLVANE_DOVECOT_MAIL_USER), which Dovecot is told to accept.
set -euo pipefail

readonly LOGIN_USER="zolvane"
readonly LOGIN_PASSWORD="zolvane-pop3-secret"
readonly MAIL_ACCOUNT="${ZOLVANE_DOVECOT_MAIL_USER:-mail}"
readonly START_ATTEMPTS=5
readonly READY_WAIT_SECONDS=30
readonly STOP_WAIT_SECONDS=15
# Unix socket paths are limited to 107 bytes; Dovecot's longest socket name
# below base_dir needs about 30 of them.
readonly MAX_BASE_DIR_LENGTH=75
# In TLS mode: each address and the certificate (CERT_DIR/NAME.pem) it shows.
readonly TLS_HOSTS=(
    "127.0.0.1 good"
    "127.0.0.2 good"
    "127.0.0.3 wrongname"
    "127.0.0.4 expired"
    "127.0.0.5 unknownca"
    "127.0.0.6 selfsigned"
)

die() {
    echo "dovecot.sh: $*" >&2
    exit 1
}

usage() {
    sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//' >&2
    exit 2
}

find_dovecot() {
    local candidate
    for candidate in "$(command -v dovecot 2>/dev/null || true)" /usr/sbin/dovecot; do
        if [[ -n "$candidate" && -x "$candidate" ]]; then
            echo "$candidate"
            return 0
        fi
    done
    die "dovecot not found (install the packages dovecot-core and dovecot-pop3d)"
}

find_doveadm() {
    local candidate
    for candidate in "$(command -v doveadm 2>/dev/null || true)" /usr/bin/doveadm; do
        if [[ -n "$candidate" && -x "$candidate" ]]; then
            echo "$candidate"
            return 0
        fi
    done
    die "doveadm not found (install the package dovecot-core)"
}

# The instance's working root: STATE_DIR/instance, or a symbolic link there
# to a directory under /tmp when STATE_DIR cannot serve (see prepare_root).
instance_root() {
    local state_dir="$1"
    if [[ -L "$state_dir/instance" ]]; then
        readlink "$state_dir/instance"
    else
        echo "$state_dir/instance"
    fi
}

# Whether the unprivileged account can reach (search) the directory.
can_reach() {
    local account="$1" dir="$2"
    setpriv --reuid="$account" --regid="$(id -g "$account")" --clear-groups -- test -x "$dir" 2>/dev/null
}

# Creates an empty instance root. Dovecot's unprivileged processes (the
# "dovecot" auth user and the mail owner) must be able to walk down to it,
# and socket paths must stay short; a state directory below a private home
# or a deep build tree fails either test, and then the root goes to /tmp.
prepare_root() {
    local state_dir="$1"
    local root="$state_dir/instance"
    discard_root "$state_dir"
    mkdir -p "$root"
    chmod 755 "$root"
    if (( ${#root} + 4 > MAX_BASE_DIR_LENGTH )) || ! can_reach dovecot "$root" || ! can_reach "$MAIL_ACCOUNT" "$root"; then
        rmdir "$root"
        root="$(mktemp -d /tmp/zolvane-dovecot.XXXXXX)"
        chmod 755 "$root"
        ln -s "$root" "$state_dir/instance"
    fi
    echo "$root"
}

# Removes the instance root of an earlier run (the state directory's own
# files, logs included, stay until the next start overwrites them).
discard_root() {
    local state_dir="$1"
    if [[ -L "$state_dir/instance" ]]; then
        local target
        target="$(readlink "$state_dir/instance")"
        case "$target" in
            /tmp/zolvane-dovecot.*) rm -rf -- "$target" ;;
        esac
        rm -f -- "$state_dir/instance"
    elif [[ -d "$state_dir/instance" ]]; then
        rm -rf -- "$state_dir/instance"
    fi
}

# A port on 127.0.0.1 that nothing listens on right now, below the range the
# kernel hands out to outgoing connections (32768 and up). Dovecot may still
# lose it to another program before it binds; start then tries another.
pick_port() {
    local attempt port
    for attempt in $(seq 1 200); do
        port=$(( 20000 + (RANDOM * 32768 + RANDOM + $$ + attempt) % 12000 ))
        if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
            echo "$port"
            return 0
        fi
    done
    die "no free port found on 127.0.0.1"
}

tls_addresses() {
    local entry
    for entry in "${TLS_HOSTS[@]}"; do
        printf '%s ' "${entry%% *}"
    done
}

# The settings that TLS mode adds: the default certificate, one per address,
# and plain-text logins only after STLS.
tls_settings() {
    local cert_dir="$1" entry address name
    echo "ssl = yes"
    echo "ssl_cert = <$cert_dir/good.pem"
    echo "ssl_key = <$cert_dir/good.key"
    echo "disable_plaintext_auth = yes"
    for entry in "${TLS_HOSTS[@]}"; do
        address="${entry%% *}"
        name="${entry#* }"
        printf 'local %s {\n  ssl_cert = <%s\n  ssl_key = <%s\n}\n' "$address" "$cert_dir/$name.pem" "$cert_dir/$name.key"
    done
}

write_config() {
    local root="$1" state_dir="$2" port="$3" greeting="$4" uid="$5" gid="$6" tls_port="${7:-}" cert_dir="${8:-}"
    local log_dir="$state_dir/log"
    local listen="127.0.0.1" security="ssl = no
disable_plaintext_auth = no" addresses="127.0.0.1" pop3s_listener="inet_listener pop3s {
    port = 0
  }"
    if [[ -n "$tls_port" ]]; then
        addresses="$(tls_addresses)"
        listen="${addresses% }"
        listen="${listen// /, }"
        security="$(tls_settings "$cert_dir")"
        pop3s_listener="inet_listener pop3s {
    address = $addresses
    port = $tls_port
    ssl = yes
  }"
    fi
    cat >"$root/dovecot.conf" <<EOF
# Private test instance; written by dovecot.sh, replaced at every start.
instance_name = zolvane-test-$$
base_dir = $root/run
state_dir = $root/lib
log_path = $log_dir/dovecot.log
info_log_path = $log_dir/dovecot-info.log
debug_log_path = $log_dir/dovecot-info.log
# The host's domain is never looked up: any name lookup could leave the machine.
import_environment = TZ DOVECOT_HOSTDOMAIN=localhost
hostname = localhost

protocols = pop3
listen = $listen
$security
auth_mechanisms = plain
login_greeting = $greeting
# Failed logins are answered at once: the tests try wrong passwords on
# purpose, and the client gives up after two seconds of silence.
auth_failure_delay = 0
auth_verbose = yes

first_valid_uid = $uid
last_valid_uid = $uid
first_valid_gid = $gid
last_valid_gid = $gid
mail_location = maildir:~/Maildir
mail_max_userip_connections = 50
pop3_uidl_format = %08Xu%08Xv

passdb {
  driver = passwd-file
  args = scheme=PLAIN username_format=%u $root/users
}
userdb {
  driver = passwd-file
  args = username_format=%u $root/users
}

service pop3-login {
  inet_listener pop3 {
    address = $addresses
    port = $port
  }
  $pop3s_listener
}
# Without this, every failed login makes later logins from the same
# address wait for seconds.
service anvil {
  unix_listener anvil-auth-penalty {
    mode = 0
  }
}
EOF
}

master_pid() {
    local root="$1" pid
    [[ -f "$root/run/master.pid" ]] || return 1
    pid="$(tr -dc '0-9' <"$root/run/master.pid")"
    [[ -n "$pid" ]] || return 1
    # Only a live Dovecot started with this instance's configuration counts:
    # a stale pid file may name some other process by now.
    [[ -r "/proc/$pid/cmdline" ]] || return 1
    tr '\0' ' ' <"/proc/$pid/cmdline" | grep -qF -- "$root/dovecot.conf" || return 1
    echo "$pid"
}

children_of() {
    local parent="$1" stat_file fields
    local -a parts
    for stat_file in /proc/[0-9]*/stat; do
        fields="$(cat "$stat_file" 2>/dev/null)" || continue
        # After the command name in parentheses: the state, then the parent's pid.
        read -r -a parts <<<"${fields##*) }"
        if [[ "${parts[1]:-}" == "$parent" ]]; then
            stat_file="${stat_file#/proc/}"
            echo "${stat_file%/stat}"
        fi
    done
}

# Reads the greeting of whatever listens on the port; succeeds when it is
# this instance's own greeting.
greets() {
    local port="$1" greeting="$2" line
    # shellcheck disable=SC2016 # the inner shell expands $1 itself
    line="$(timeout 3 bash -c '
        exec 3<>"/dev/tcp/127.0.0.1/$1" || exit 1
        IFS= read -r line <&3 || exit 1
        printf "QUIT\r\n" >&3
        printf "%s" "$line"' greet "$port" 2>/dev/null)" || return 1
    [[ "$line" == "+OK $greeting"* ]]
}

stop_instance() {
    local state_dir="$1" root pid children child waited
    root="$(instance_root "$state_dir")"
    pid="$(master_pid "$root")" || return 0
    children="$(children_of "$pid")"
    kill -TERM "$pid" 2>/dev/null || true
    for (( waited = 0; waited < STOP_WAIT_SECONDS * 10; waited++ )); do
        [[ -d "/proc/$pid" ]] || break
        sleep 0.1
    done
    if [[ -d "/proc/$pid" ]]; then
        echo "dovecot.sh: master $pid did not stop, killing it" >&2
        kill -KILL "$pid" 2>/dev/null || true
        for child in $children; do
            kill -KILL "$child" 2>/dev/null || true
        done
    fi
    rm -f -- "$root/run/master.pid"
}

cmd_start() {
    local state_dir="$1" cert_dir=""
    shift
    if (( $# > 0 )); then
        [[ "$1" == "--tls" && $# == 2 ]] || usage
        [[ -f "$2/good.pem" && -f "$2/ca.pem" ]] || die "no test certificates in $2 (run make_test_certs.sh $2)"
        cert_dir="$(cd "$2" && pwd -P)"
    fi
    [[ "$(id -u)" == 0 ]] || die "start needs root (Dovecot switches to the mail owner)"
    id "$MAIL_ACCOUNT" >/dev/null 2>&1 || die "account '$MAIL_ACCOUNT' does not exist"
    id dovecot >/dev/null 2>&1 || die "account 'dovecot' does not exist (is dovecot-core installed?)"
    local dovecot_bin
    dovecot_bin="$(find_dovecot)"
    [[ -e /usr/lib/dovecot/pop3 || -e /usr/libexec/dovecot/pop3 ]] ||
        die "Dovecot's POP3 server is missing (install the package dovecot-pop3d)"

    mkdir -p "$state_dir"
    state_dir="$(cd "$state_dir" && pwd -P)"
    stop_instance "$state_dir"

    local uid gid root home log_dir
    uid="$(id -u "$MAIL_ACCOUNT")"
    gid="$(id -g "$MAIL_ACCOUNT")"
    (( uid != 0 )) || die "the mail owner must not be root"
    root="$(prepare_root "$state_dir")"
    home="$root/home"
    log_dir="$state_dir/log"
    rm -rf -- "$log_dir"
    mkdir -p "$log_dir" "$root/lib"
    rm -f -- "$state_dir"/{port,user,password,maildir,mail_uid,mail_gid,dovecot.env,tls_port,cert_dir,tls_hosts}

    # The mailbox: an empty Maildir owned by the mail account.
    mkdir -p "$home/Maildir/cur" "$home/Maildir/new" "$home/Maildir/tmp"
    chown -R "$uid:$gid" "$home"
    chmod -R u=rwX,go= "$home"

    # The one login; the auth process reads the file as the "dovecot" user.
    printf '%s:{PLAIN}%s:%s:%s::%s::\n' "$LOGIN_USER" "$LOGIN_PASSWORD" "$uid" "$gid" "$home" >"$root/users"
    chown root:dovecot "$root/users"
    chmod 640 "$root/users"

    # A greeting of this instance's own tells it apart from any other
    # server that might answer on the port.
    local greeting="Zolvane test Dovecot $$-$RANDOM ready."
    local attempt port tls_port="" pid waited ready output_start
    for (( attempt = 1; attempt <= START_ATTEMPTS; attempt++ )); do
        port="$(pick_port)"
        if [[ -n "$cert_dir" ]]; then
            tls_port="$(pick_port)"
            [[ "$tls_port" != "$port" ]] || tls_port="$(pick_port)"
        fi
        output_start=$(( $(stat -c %s "$log_dir/master.out" 2>/dev/null || echo 0) + 1 ))
        write_config "$root" "$state_dir" "$port" "$greeting" "$uid" "$gid" "$tls_port" "$cert_dir"
        # The master keeps the standard streams it was started with: a
        # caller reading them through a pipe would wait for it forever.
        DOVECOT_HOSTDOMAIN=localhost "$dovecot_bin" -c "$root/dovecot.conf" \
            </dev/null >>"$log_dir/master.out" 2>&1 || true
        ready=0
        for (( waited = 0; waited < READY_WAIT_SECONDS * 10; waited++ )); do
            if pid="$(master_pid "$root")"; then
                if greets "$port" "$greeting"; then
                    ready=1
                    break
                fi
            elif (( waited > 20 )); then
                break # the master is gone: it failed to start
            fi
            sleep 0.1
        done
        if (( ready )); then
            break
        fi
        stop_instance "$state_dir"
        if ! tail -c "+$output_start" "$log_dir/master.out" 2>/dev/null | grep -q "Address already in use"; then
            echo "dovecot.sh: Dovecot did not start; its output:" >&2
            tail -n 30 "$log_dir/master.out" "$log_dir/dovecot.log" >&2 2>/dev/null || true
            exit 1
        fi
        echo "dovecot.sh: port $port was taken, trying another" >&2
    done
    (( ready )) || die "Dovecot did not start after $START_ATTEMPTS attempts"

    echo "$port" >"$state_dir/port"
    echo "$LOGIN_USER" >"$state_dir/user"
    echo "$LOGIN_PASSWORD" >"$state_dir/password"
    echo "$home/Maildir" >"$state_dir/maildir"
    echo "$uid" >"$state_dir/mail_uid"
    echo "$gid" >"$state_dir/mail_gid"
    cat >"$state_dir/dovecot.env" <<EOF
DOVECOT_HOST=127.0.0.1
DOVECOT_PORT=$port
DOVECOT_USER=$LOGIN_USER
DOVECOT_PASSWORD=$LOGIN_PASSWORD
DOVECOT_MAILDIR=$home/Maildir
DOVECOT_MAIL_UID=$uid
DOVECOT_MAIL_GID=$gid
DOVECOT_CONFIG=$root/dovecot.conf
EOF
    if [[ -n "$cert_dir" ]]; then
        echo "$tls_port" >"$state_dir/tls_port"
        echo "$cert_dir" >"$state_dir/cert_dir"
        printf '%s\n' "${TLS_HOSTS[@]}" >"$state_dir/tls_hosts"
        printf 'DOVECOT_TLS_PORT=%s\nDOVECOT_CERT_DIR=%s\n' "$tls_port" "$cert_dir" >>"$state_dir/dovecot.env"
        echo "Dovecot (pid $pid) offers STLS on port $port and implicit TLS on port $tls_port of $(tls_addresses)"
    fi
    echo "Dovecot (pid $pid) listens on 127.0.0.1:$port; mailbox $home/Maildir"
}

cmd_stop() {
    local state_dir="$1"
    [[ -d "$state_dir" ]] || return 0
    stop_instance "$state_dir"
    # A root under /tmp goes with the instance; one inside the state
    # directory stays, to be looked at, until the next start.
    if [[ -L "$state_dir/instance" ]]; then
        discard_root "$state_dir"
    fi
    rm -f -- "$state_dir/port"
}

cmd_status() {
    local state_dir="$1" pid
    [[ -d "$state_dir" ]] || return 1
    pid="$(master_pid "$(instance_root "$state_dir")")" || return 1
    echo "running, pid $pid, port $(cat "$state_dir/port" 2>/dev/null || echo '?')"
}

need_started() {
    [[ -f "$1/dovecot.env" && -f "$1/port" ]] || die "no running instance in $1 (run: dovecot.sh start $1)"
}

main() {
    (( $# >= 2 )) || usage
    local command="$1" state_dir="$2"
    shift 2
    case "$command" in
        start) cmd_start "$state_dir" "$@" ;;
        stop) cmd_stop "$state_dir" ;;
        status) cmd_status "$state_dir" ;;
        env) need_started "$state_dir"; cat "$state_dir/dovecot.env" ;;
        maildir) need_started "$state_dir"; cat "$state_dir/maildir" ;;
        doveadm)
            need_started "$state_dir"
            "$(find_doveadm)" -c "$(instance_root "$state_dir")/dovecot.conf" "$@"
            ;;
        *) usage ;;
    esac
}

main "$@"
