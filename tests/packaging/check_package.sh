#!/usr/bin/env bash
# Builds the Debian package and the tarball from a finished build tree, unpacks the package into
# a throwaway root and checks what a user would get: the bundle, the launcher on the PATH, a
# valid desktop entry and AppStream metadata, and an installed program that runs its agent.
# That build ships the stand-in agent, so its package must say it is a demonstration; told to
# ship a small file standing for the real agent, cpack must make from the same build a package
# that ships that file instead, and so must a build configured with that file.
set -euo pipefail
build=$1
sources=$2

work=$(mktemp -d)
trap 'kill "${program:-}" 2>/dev/null || true; rm -rf "$work"' EXIT

cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 || {
    cat "$work/cpack.log"
    exit 1
}
deb=$(echo "$work"/out/*.deb)
tarball=$(echo "$work"/out/*.tar.gz)
root=$work/root
dpkg-deb -x "$deb" "$root"

# Debian's own checks: not one error or warning.
lintian --fail-on error,warning --tag-display-limit 0 "$deb" 2>"$work/lintian.log" || {
    cat "$work/lintian.log"
    exit 1
}
test -f "$root/usr/share/man/man1/vesk-print-agent-setup.1.gz"
test -f "$root/usr/share/doc/vesk-print-agent-setup-demo/copyright"
test -f "$root/usr/share/doc/vesk-print-agent-setup-demo/changelog.Debian.gz"
description=$(dpkg-deb -f "$deb" Description)
grep -q "pairs it with" <<<"$description"
test "$(dpkg-deb -f "$deb" Package)" = vesk-print-agent-setup-demo
grep -q "This is a demonstration package" <<<"$description"

# The version and the file name say which Debian release the package is for, the one it was
# built on; a package built on the next release sorts after it, unstable's plain one after both.
upstream=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
# shellcheck source=/dev/null
release=$(. /etc/os-release && echo "${ID:-}:${VERSION_ID:-}")
if [[ $release =~ ^debian:([0-9]+)$ ]]; then
    number=${BASH_REMATCH[1]}
    test "$(dpkg-deb -f "$deb" Version)" = "$upstream-1~deb${number}u1"
    test "$(basename "$deb")" = "vesk-print-agent-setup-demo_$upstream-1_debian${number}_$(dpkg --print-architecture).deb"
    grep -q -- "-$upstream-debian$number.tar.gz$" <<<"$tarball"
    next=$((number + 1))
    later=gt
else
    # A release without a number (unstable): its plain version sorts after every numbered one.
    test "$(dpkg-deb -f "$deb" Version)" = "$upstream-1"
    next=13
    later=lt
fi
printf 'ID=debian\nVERSION_ID="%s"\n' "$next" >"$work/next-release"

desktop-file-validate "$root"/usr/share/applications/*.desktop
appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml
test -f "$root/usr/share/icons/hicolor/scalable/apps/app.vesk.PrintAgentSetup.svg"
# Whole outputs are captured first: `grep -q` leaving a pipe early fails it under pipefail.
depends=$(dpkg-deb -f "$deb" Depends)
grep -q libqt6widgets6 <<<"$depends"
test "$(dpkg-deb -f "$deb" Recommends)" = qt6-wayland

bundle=$root/usr/libexec/vesk-print-agent-setup/Contents/MacOS
test -x "$bundle/vesk-print-agent-setup"
test -x "$bundle/print-agent"
test "$(readlink -f "$root/usr/bin/vesk-print-agent-setup")" = "$bundle/vesk-print-agent-setup"
listing=$(tar -tzf "$tarball")
grep -q 'libexec/vesk-print-agent-setup/Contents/MacOS/print-agent$' <<<"$listing"

# The stand-in that ships answers its status query.
status=$(XDG_STATE_HOME=$work/state "$bundle/print-agent" status --json)
grep -q '"paired":false' <<<"$status"

# Started through the launcher, the installed program queries the agent beside it.
mv "$bundle/print-agent" "$bundle/print-agent.shipped"
cat >"$bundle/print-agent" <<EOF
#!/bin/sh
printf '%s\n' "\$@" > '$work/called'
printf '{"paired":false}'
EOF
chmod +x "$bundle/print-agent"
QT_QPA_PLATFORM=offscreen "$root/usr/bin/vesk-print-agent-setup" 2>/dev/null &
program=$!
# waitfor SECONDS COMMAND...: polls until COMMAND succeeds, for at most SECONDS.
waitfor() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.1
    done
}
# catches PID SIGNAL: whether the process has a handler for the signal.
catches() {
    local mask
    mask=$(sed -n 's/^SigCgt:\t*//p' "/proc/$1/status" 2>/dev/null) || return 1
    [ -n "$mask" ] && [ $(((16#$mask >> ($2 - 1)) & 1)) -eq 1 ]
}
waitfor 120 test -s "$work/called" || true
test "$(cat "$work/called" 2>/dev/null)" = "$(printf 'status\n--json')" || {
    echo "the installed program did not run the agent in its bundle"
    exit 1
}
# On a machine that is thrown away after the run, and only there, the package is installed for
# real, its launcher started from the PATH and asked to close, and the package removed again
# without a file left behind. CI says so through VESK_THROWAWAY_MACHINE.
if [ "${VESK_THROWAWAY_MACHINE:-}" = 1 ] && [ "$(id -u)" -eq 0 ]; then
    package=$(dpkg-deb -f "$deb" Package)
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "$deb" \
        >"$work/install.log" 2>&1 || {
        cat "$work/install.log"
        exit 1
    }
    installed=$(dpkg-query -L "$package")
    XDG_STATE_HOME=$work/installed-state QT_QPA_PLATFORM=offscreen vesk-print-agent-setup \
        2>/dev/null &
    launcher=$!
    # Closed once it catches the signal, which it does from the first line of its main.
    waitfor 120 catches "$launcher" 15 || {
        echo "the installed launcher never caught SIGTERM"
        exit 1
    }
    kill -TERM "$launcher"
    wait "$launcher" || {
        echo "the installed launcher did not close cleanly"
        exit 1
    }
    DEBIAN_FRONTEND=noninteractive apt-get purge -y "$package" >>"$work/install.log" 2>&1
    while read -r path; do
        if [ -f "$path" ] || [ -L "$path" ]; then
            echo "left behind after removal: $path"
            exit 1
        fi
    done <<<"$installed"
    echo "installed, started and removed $package"
fi

# With the real agent given, the package is not a demonstration and bundles that very file. cpack
# makes it from the same build.
printf '#!/bin/sh\n# stands for the real print agent\nexit 0\n' >"$work/real-agent"
chmod +x "$work/real-agent"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/real-out" \
    -D VESK_PRINT_AGENT="$work/real-agent" -D VESK_OS_RELEASE="$work/next-release" \
    >"$work/real.log" 2>&1 || {
    cat "$work/real.log"
    exit 1
}
real_deb=$(echo "$work"/real-out/*.deb)
test "$(dpkg-deb -f "$real_deb" Package)" = vesk-print-agent-setup
test "$(dpkg-deb -f "$real_deb" Conflicts)" = vesk-print-agent-setup-demo
test "$(basename "$real_deb")" = "vesk-print-agent-setup_$upstream-1_debian${next}_$(dpkg --print-architecture).deb"
dpkg --compare-versions "$(dpkg-deb -f "$real_deb" Version)" "$later" "$(dpkg-deb -f "$deb" Version)"
real_description=$(dpkg-deb -f "$real_deb" Description)
if grep -q "demonstration" <<<"$real_description"; then
    echo "the package with the real agent calls itself a demonstration"
    exit 1
fi
lintian --fail-on error,warning --tag-display-limit 0 "$real_deb" 2>"$work/lintian.log" || {
    cat "$work/lintian.log"
    exit 1
}
dpkg-deb -x "$real_deb" "$work/real-root"
cmp "$work/real-agent" "$work/real-root/usr/libexec/vesk-print-agent-setup/Contents/MacOS/print-agent"
test -f "$work/real-root/usr/share/doc/vesk-print-agent-setup/copyright"

# A build configured with the real agent lays it out in its bundle and packages it unless told
# otherwise. Nothing else of that build is needed, so nothing is compiled.
if ! cmake -S "$sources" -B "$work/real" -G Ninja -DBUILD_TESTING=OFF \
    -DVESK_PRINT_AGENT="$work/real-agent" >>"$work/real.log" 2>&1 ||
    ! cmake --build "$work/real" --target bundled-agent >>"$work/real.log" 2>&1; then
    cat "$work/real.log"
    exit 1
fi
cmp "$work/real-agent" "$work/real/bundle/Contents/MacOS/print-agent"
grep -qF "set(CPACK_VESK_PRINT_AGENT \"$work/real-agent\")" "$work/real/CPackConfig.cmake"

echo "package checks passed: $(basename "$deb"), $(basename "$tarball"), $(basename "$real_deb")"
