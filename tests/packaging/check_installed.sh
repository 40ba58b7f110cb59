#!/usr/bin/env bash
# Run as root in a Debian root made for the check, which holds the release's minimal system and
# no build package (scripts/test-packages-in-debian makes them):
#
#     check_installed.sh install DEB   installs the package file with apt-get, which fetches
#                                      what it depends on from the release's archive, then starts
#     check_installed.sh refuse DEB    expects apt-get to refuse the package, and nothing to change
#     check_installed.sh upgrade       upgrades the system to the release its apt sources now
#                                      name, keeping the package, then starts
#
# Starting means: the launcher found on the PATH, with Qt's offscreen platform, must run the
# agent in its bundle (the stand-in, which holds its status query for ten minutes), then close
# on SIGTERM with status 0, leaving no agent behind.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
program_path=/usr/libexec/vesk-print-agent-setup/Contents/MacOS
# A user's upgrade takes what the new release recommends; the package itself is installed alone.
upgrade_options=(-y -o Dpkg::Options::=--force-confold)
apt_options=("${upgrade_options[@]}" --no-install-recommends)

fail() {
    echo "$*"
    exit 1
}

# installed PACKAGE: the version of PACKAGE that dpkg has installed, or nothing.
installed() {
    { dpkg-query -W -f='${Status} ${Version}' "$1" 2>/dev/null || true; } |
        sed -n 's/^install ok installed //p'
}

# The program's process and its agent, found by their parent.
children() {
    local stat line parent
    for stat in /proc/[0-9]*/stat; do
        line=$(cat "$stat" 2>/dev/null) || continue
        # After the name in parentheses, which may hold spaces: the state, then the parent's id.
        read -r _ parent _ <<<"${line##*) }"
        if [ "$parent" = "$1" ]; then
            stat=${stat#/proc/}
            echo "${stat%/stat}"
        fi
    done
    return 0
}

start() {
    local launcher agent="" command status=0 state
    launcher=$(command -v vesk-print-agent-setup) || fail "no vesk-print-agent-setup on the PATH"
    [ "$(readlink -f "$launcher")" = "$program_path/vesk-print-agent-setup" ] ||
        fail "$launcher is not the installed program"
    if ldd "$program_path/vesk-print-agent-setup" | grep "not found"; then
        fail "the installed program misses libraries"
    fi
    state=$(mktemp -d)
    XDG_STATE_HOME=$state VESK_STANDIN_DELAY_MS=600000 QT_QPA_PLATFORM=offscreen \
        vesk-print-agent-setup 2>"$state/program.log" &
    local program=$!
    for _ in $(seq 1200); do
        agent=$(children "$program" | head -n 1)
        if [ -n "$agent" ] || ! kill -0 "$program" 2>/dev/null; then
            break
        fi
        sleep 0.1
    done
    if [ -z "$agent" ]; then
        cat "$state/program.log"
        fail "the installed program did not run its agent"
    fi
    command=$(tr '\0' ' ' <"/proc/$agent/cmdline")
    command=${command% }
    [ "$command" = "$program_path/print-agent status --json" ] ||
        fail "the installed program ran $command"
    kill -TERM "$program"
    wait "$program" || status=$?
    if [ "$status" -ne 0 ]; then
        cat "$state/program.log"
        fail "the installed program ended with status $status on SIGTERM"
    fi
    ! kill -0 "$agent" 2>/dev/null || fail "the installed program left its agent running"
    echo "started from the PATH as $launcher, ran $command, closed on SIGTERM"
}

release() {
    # shellcheck source=/dev/null
    (. /etc/os-release && echo "$PRETTY_NAME")
}

case ${1:-} in
    install)
        package=$(dpkg-deb -f "$2" Package)
        version=$(dpkg-deb -f "$2" Version)
        before=$(installed "$package")
        apt-get update -qq
        apt-get install "${apt_options[@]}" "$2" >/tmp/install.log 2>&1 || {
            cat /tmp/install.log
            fail "apt-get did not install $(basename "$2")"
        }
        [ "$(installed "$package")" = "$version" ] || fail "$package $version is not installed"
        echo "$(release): $package ${before:+$before upgraded to }$version installed by apt-get"
        start
        ;;
    refuse)
        package=$(dpkg-deb -f "$2" Package)
        before=$(installed "$package")
        apt-get update -qq
        if apt-get install "${apt_options[@]}" "$2" >/tmp/install.log 2>&1; then
            fail "apt-get installed $(basename "$2") on $(release)"
        fi
        [ "$(installed "$package")" = "$before" ] || fail "the refused package changed $package"
        echo "$(release): apt-get refuses $(basename "$2"):"
        grep -E "Depends:|unmet" /tmp/install.log || true
        ;;
    upgrade)
        packages=$(dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' 'vesk-print-agent-setup*' |
            awk '$1 == "ii" { print $2 }')
        [ -n "$packages" ] || fail "the package is not installed"
        from=$(release)
        apt-get update -qq
        apt-get full-upgrade "${upgrade_options[@]}" >/tmp/upgrade.log 2>&1 || {
            cat /tmp/upgrade.log
            fail "the upgrade failed"
        }
        for package in $packages; do
            [ -n "$(installed "$package")" ] || fail "the upgrade removed $package"
        done
        kept=()
        for package in $packages; do
            kept+=("$package $(installed "$package")")
        done
        echo "$from upgraded to $(release), keeping ${kept[*]}"
        start
        ;;
    *)
        echo "usage: $0 install DEB | refuse DEB | upgrade" >&2
        exit 2
        ;;
esac
