#!/bin/sh
# A fake print agent for tests. It records each call in a directory of its own under
# @RECORDS@: call.N/arguments (NUL-separated) and call.N/environment (as env -0 prints it),
# then runs the test's body, which finds that folder in $d. mkdir is atomic, so calls that
# overlap still get a record each; an agent started after its test has gone finds no folder
# and leaves at once.
d='@RECORDS@'
n=0
while ! mkdir "$d/call.$n" 2>/dev/null; do
    [ -d "$d" ] || exit 1
    n=$((n+1))
done
printf '%s\0' "$@" > "$d/call.$n/arguments"
/usr/bin/env -0 > "$d/call.$n/environment"
