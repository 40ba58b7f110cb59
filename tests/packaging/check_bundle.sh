#!/usr/bin/env bash
# macOS: installs the bundle from a finished build tree (one that ships the stand-in agent) into a
# throwaway folder and checks what a user would get: a valid signature, no code that loads or
# looks for a library outside the system and the bundle (Homebrew's, /usr/local's, the build
# tree's), a minimum macOS that every binary in it runs on, and a program that starts, runs the
# agent in its bundle and closes cleanly on SIGTERM. Then the same from the disk image, mounted
# read-only as a user opens it.
#
# Qt's deployment copies only Qt's cocoa platform into the bundle (not offscreen), so the program
# runs on the Mac's desktop session, as a user's does.
set -euo pipefail
build=$1

if ! grep -q '^VESK_PRINT_AGENT:FILEPATH=$' "$build/CMakeCache.txt"; then
    echo "$build ships a print agent of its own; these checks need the stand-in"
    exit 1
fi

# Resolved, so that paths compare whatever links lead to the temporary folder.
work=$(cd "$(mktemp -d)" && pwd -P)
mounted=
cleanup() {
    kill "${program:-}" 2>/dev/null || true
    if [ -n "$mounted" ]; then
        hdiutil detach "$mounted" -force >/dev/null 2>&1 || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# older_or_same A B: whether macOS version A is no newer than version B.
older_or_same() {
    local a b i
    IFS=. read -ra a <<<"$1"
    IFS=. read -ra b <<<"$2"
    for i in 0 1 2; do
        if [ "${a[i]:-0}" -ne "${b[i]:-0}" ]; then
            [ "${a[i]:-0}" -lt "${b[i]:-0}" ]
            return
        fi
    done
}

# The macOS and the architectures the build is for. A release names them (docs/macos.md): then
# the bundle must claim that very macOS, and every binary in it must hold every architecture.
# Otherwise the bundle runs where the Qt in use does, on this Mac's architecture.
target=$(sed -n 's/^CMAKE_OSX_DEPLOYMENT_TARGET:[A-Z]*=//p' "$build/CMakeCache.txt")
architectures=$(sed -n 's/^CMAKE_OSX_ARCHITECTURES:[A-Z]*=//p' "$build/CMakeCache.txt" | tr ';' ' ')
[ -n "$architectures" ] || architectures=$(uname -m)
sources=$(cd "$(dirname "$0")/../.." && pwd)

# check_bundle APP: what holds for the bundle wherever it lies.
check_bundle() {
    local app=$1 file minimum needs path architecture
    codesign --verify --deep --strict "$app"
    minimum=$(/usr/libexec/PlistBuddy -c "Print :LSMinimumSystemVersion" "$app/Contents/Info.plist")
    if [ -n "$target" ] && [ "$minimum" != "$target" ]; then
        echo "$(basename "$app") claims to run on macOS $minimum, the build is for $target"
        return 1
    fi
    # The notices of the project and of what is copied in (app/FinishBundle.cmake); a link is
    # noticed under the name of what it names.
    [ -s "$app/Contents/Resources/LICENSE" ] || {
        echo "$(basename "$app") has no Contents/Resources/LICENSE"
        return 1
    }
    while IFS= read -r -d '' file; do
        [ -s "$app/Contents/Resources/Notices/$(basename "$file").txt" ] || {
            echo "$(basename "$app") has no notice for ${file#"$app/"}"
            return 1
        }
    done < <(find "$app/Contents/Frameworks" -mindepth 1 -maxdepth 1 ! -type l -print0 2>/dev/null)
    while IFS= read -r -d '' file; do
        [[ $(file -b "$file") == Mach-O* ]] || continue
        # Every library it loads, and every folder it looks in for one, is the system's or the
        # bundle's own (@executable_path, @loader_path, @rpath).
        while read -r path; do
            case $path in
            @* | /usr/lib/* | /System/*) ;;
            *)
                echo "${file#"$app/"} loads or looks for a library at $path"
                return 1
                ;;
            esac
        done < <(
            otool -L "$file" | awk '/^\t/ { print $1 }'
            otool -l "$file" | awk '$1 == "cmd" { rpath = ($2 == "LC_RPATH") } rpath && $1 == "path" { print $2 }'
        )
        for architecture in $architectures; do
            if ! lipo "$file" -verify_arch "$architecture" 2>/dev/null; then
                echo "${file#"$app/"} holds $(lipo -archs "$file"), not $architecture"
                return 1
            fi
        done
        for needs in $(xcrun vtool -show-build "$file" | awk '$1 == "minos" { print $2 }'); do
            if ! older_or_same "$needs" "$minimum"; then
                echo "${file#"$app/"} needs macOS $needs, the bundle claims to run on $minimum"
                return 1
            fi
        done
    done < <(find "$app" -type f -print0)
    echo "$(basename "$app"): signed, self-contained, with its notices, for $architectures," \
        "runs on macOS $minimum and later"
}

# start_and_stop APP: starts the program, waits until it runs the agent in its bundle (which here
# takes ten minutes to answer), then sends it SIGTERM: it must end that status query and end
# with status 0, leaving no agent behind.
start_and_stop() {
    local app=$1 executable agent="" command status=0
    executable=$app/Contents/MacOS/$(/usr/libexec/PlistBuddy -c "Print :CFBundleExecutable" \
        "$app/Contents/Info.plist")
    XDG_STATE_HOME=$work/state VESK_STANDIN_DELAY_MS=600000 "$executable" 2>"$work/program.log" &
    program=$!
    for _ in $(seq 300); do
        agent=$(pgrep -P "$program" -x print-agent || true)
        if [ -n "$agent" ] || ! kill -0 "$program" 2>/dev/null; then
            break
        fi
        sleep 0.1
    done
    if [ -z "$agent" ]; then
        echo "the program from $app did not run its agent"
        cat "$work/program.log"
        return 1
    fi
    # ps escapes what the locale's character set cannot show, as the U+2019 in the bundle's name
    # outside UTF-8; every Mac has en_US.UTF-8.
    command=$(LC_ALL=en_US.UTF-8 ps -ww -o args= -p "$agent")
    if [[ $command != *" status --json" ]] ||
        [ ! "${command% status --json}" -ef "$app/Contents/MacOS/print-agent" ]; then
        echo "the program from $app ran $command"
        return 1
    fi
    kill -TERM "$program"
    wait "$program" || status=$?
    program=
    if [ "$status" -ne 0 ]; then
        echo "the program from $app ended with status $status on SIGTERM"
        cat "$work/program.log"
        return 1
    fi
    if kill -0 "$agent" 2>/dev/null; then
        echo "the program from $app left its agent running"
        return 1
    fi
    echo "$(basename "$app"): started, ran its agent, closed on SIGTERM"
}

cmake --install "$build" --prefix "$work/installed" >"$work/install.log" 2>&1 || {
    cat "$work/install.log"
    exit 1
}
installed=("$work"/installed/*.app)
check_bundle "${installed[0]}"
start_and_stop "${installed[0]}"

# The image is made as a release makes it, but not sent to Apple's notary service: that is the
# release's own step.
cpack --config "$build/CPackConfig.cmake" -B "$work/image" -D CPACK_VESK_NOTARY_PROFILE= \
    >"$work/cpack.log" 2>&1 || {
    cat "$work/cpack.log"
    exit 1
}
images=("$work"/image/*.dmg)
# What a user sees in Downloads and in the Finder: the program's name, with its version; the
# stand-in, which these checks need, makes it a demonstration.
name="$(basename "${installed[0]}" .app) (démonstration)"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
if [ "$(basename "${images[0]}")" != "$name $version.dmg" ]; then
    echo "the disk image is ${images[0]}, not $name $version.dmg"
    exit 1
fi
mounted=$work/mounted
mkdir "$mounted"
"$sources/app/hdiutil-retry" attach -nobrowse -readonly -mountpoint "$mounted" "${images[0]}" \
    >/dev/null
diskutil info -plist "$mounted" >"$work/volume.plist"
volume=$(/usr/libexec/PlistBuddy -c "Print :VolumeName" "$work/volume.plist")
if [ "$volume" != "$name" ]; then
    echo "the disk image's volume is $volume, not $name"
    exit 1
fi
on_image=("$mounted/$name.app")
check_bundle "${on_image[0]}"
start_and_stop "${on_image[0]}"
"$sources/app/hdiutil-retry" detach "$mounted" >/dev/null
mounted=

echo "bundle checks passed: $(basename "${installed[0]}"), $(basename "${images[0]}")"
