#!/usr/bin/env bash
# Installs a build into a temporary prefix and checks what an installation
# holds: both programs (without a run path into the build tree), the help
# page, the desktop entry (desktop-file-validate), the icon in every hicolor
# size, the AppStream metainfo (appstreamcli validate), the manual pages
# (man renders them without a warning; zolvane-check's names every option of
# its --help and every exit status) and the systemd user units.
#
#   check_install.sh CMAKE BUILD_DIR VERSION WITH_UI(ON|OFF)
set -euo pipefail
# Pages are rendered as on any Debian machine, whatever locales it has.
export LC_ALL=C.UTF-8

readonly APP_ID=org.zolvane.Zolvane
readonly ICON_SIZES=(16 32 48 64 128 256)

(( $# == 4 )) || { echo "usage: $0 CMAKE BUILD_DIR VERSION WITH_UI" >&2; exit 2; }
cmake_bin=$1 build_dir=$2 version=$3 with_ui=$4

prefix="$(mktemp -d /tmp/zolvane-install.XXXXXX)"
trap 'rm -rf -- "$prefix"' EXIT
failures=0
rendered=""

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Runs a validator; its output is shown only when it rejects the file.
validates() { # what command...
    local what=$1 output
    shift
    if ! output="$("$@" 2>&1)"; then
        fail "$what: $*"
        printf '%s\n' "$output" >&2
    fi
}

need_file() {
    [[ -f "$prefix/$1" && -s "$prefix/$1" ]] || fail "missing or empty: $1"
}

check_program() {
    local path="$prefix/bin/$1"
    [[ -x "$path" ]] || { fail "missing program: bin/$1"; return; }
    if readelf -d "$path" | grep -Eq 'R(UN)?PATH'; then
        fail "bin/$1 carries a run path: $(readelf -d "$path" | grep -E 'R(UN)?PATH')"
    fi
}

# The width and height a PNG file's header declares, as "WxH".
png_size() {
    local -a bytes
    read -r -a bytes <<<"$(od -An -tu1 -j16 -N8 "$1")"
    echo "$(( (bytes[0] << 24) + (bytes[1] << 16) + (bytes[2] << 8) + bytes[3] ))x$(( (bytes[4] << 24) + (bytes[5] << 16) + (bytes[6] << 8) + bytes[7] ))"
}

check_icons() {
    local size file
    for size in "${ICON_SIZES[@]}"; do
        file="share/icons/hicolor/${size}x${size}/apps/zolvane.png"
        need_file "$file"
        [[ -f "$prefix/$file" ]] || continue
        [[ "$(png_size "$prefix/$file")" == "${size}x${size}" ]] ||
            fail "$file is $(png_size "$prefix/$file"), not ${size}x${size}"
    done
}

check_desktop_entry() {
    local file="$prefix/share/applications/$APP_ID.desktop" key
    need_file "share/applications/$APP_ID.desktop"
    [[ -f "$file" ]] || return 0
    validates "desktop entry" desktop-file-validate "$file"
    for key in 'Exec=zolvane' 'Icon=zolvane' 'Type=Application' 'Terminal=false'; do
        grep -qx "$key" "$file" || fail "desktop entry lacks $key"
    done
    grep -Eq '^Categories=(.*;)?Network(;|$)' "$file" || fail "desktop entry is not in the Network category"
    grep -Eq '^Categories=(.*;)?Email(;|$)' "$file" || fail "desktop entry is not in the Email category"
}

check_metainfo() {
    local file="$prefix/share/metainfo/$APP_ID.metainfo.xml"
    need_file "share/metainfo/$APP_ID.metainfo.xml"
    [[ -f "$file" ]] || return 0
    validates "metainfo" appstreamcli validate --no-net --strict "$file"
    grep -q "<launchable type=\"desktop-id\">$APP_ID.desktop</launchable>" "$file" ||
        fail "metainfo does not launch $APP_ID.desktop"
    grep -q "<release version=\"$version\"" "$file" || fail "metainfo has no release $version"
}

# Renders a manual page as a reader gets it into $rendered; any warning of
# man or groff fails.
render_man() { # page
    local page="$prefix/share/man/man1/$1" warnings
    warnings="$(MANWIDTH=80 man --warnings=w -l -P cat "$page" 2>&1 >/dev/null)"
    [[ -z "$warnings" ]] || fail "man $1 warns: $warnings"
    rendered="$(MANWIDTH=80 man -l -P cat "$page" 2>/dev/null)"
}

check_check_page() {
    local text option status section
    need_file "share/man/man1/zolvane-check.1"
    [[ -f "$prefix/share/man/man1/zolvane-check.1" ]] || return 0
    render_man zolvane-check.1
    text=$rendered
    for section in NAME SYNOPSIS DESCRIPTION OPTIONS 'EXIT STATUS' FILES; do
        grep -qx "$section" <<<"$text" || fail "zolvane-check.1 has no $section section"
    done
    # Every option the program's own help lists is described.
    while read -r option; do
        grep -Eq "^ {7}$option( |$)" <<<"$text" || fail "zolvane-check.1 does not describe $option"
    done < <("$prefix/bin/zolvane-check" --help | grep -Eo '^ +--[a-z-]+' | tr -d ' ')
    section="$(sed -n '/^EXIT STATUS$/,/^[A-Z]/p' <<<"$text")"
    for status in 0 1 2 130; do
        grep -Eq "^ {7}$status " <<<"$section" || fail "zolvane-check.1 does not explain exit status $status"
    done
    grep -q 'XDG_DATA_HOME' <<<"$text" || fail "zolvane-check.1 does not name XDG_DATA_HOME"
}

check_ui_page() {
    need_file "share/man/man1/zolvane.1"
    [[ -f "$prefix/share/man/man1/zolvane.1" ]] || return 0
    render_man zolvane.1
    grep -q '^ \{7\}/tray' <<<"$rendered" || fail "zolvane.1 does not describe /tray"
}

"$cmake_bin" --install "$build_dir" --prefix "$prefix" >/dev/null

check_program zolvane-check
[[ "$(XDG_DATA_HOME="$prefix/data" "$prefix/bin/zolvane-check" --version)" == *"$version"* ]] ||
    fail "bin/zolvane-check --version does not print $version"
check_check_page
need_file lib/systemd/user/zolvane-check.service
need_file lib/systemd/user/zolvane-check.timer
if [[ "$with_ui" == ON ]]; then
    check_program zolvane
    need_file share/zolvane/zolvane.html
    check_desktop_entry
    check_icons
    check_metainfo
    check_ui_page
fi

if (( failures > 0 )); then
    echo "$failures problem(s) with the installation" >&2
    exit 1
fi
echo "installation in a temporary prefix checked: $(find "$prefix" -type f | wc -l) files"
