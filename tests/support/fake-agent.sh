#!@RECORD_CALL@
# A fake print agent for tests. Its interpreter, record-call, keeps each call's arguments and
# environment in a folder of its own under the folder below, then runs the rest of this file
# with /bin/sh, where $d names that folder and $n is the call's number. An agent started after
# its test has gone finds no folder and leaves at once.
# shellcheck shell=sh disable=SC2034 # record-call reads $d from this file
d='@RECORDS@'
# gate [NAME [SECONDS]]: waits until the test creates the file go-NAME (go without a NAME) in
# that folder, or has gone. With SECONDS, gives up after about as long: for a test whose own
# thread, the one that releases the gate, could be the one that the run blocks.
gate() {
    g=0
    while [ -d "$d" ] && [ ! -e "$d/go${1:+-$1}" ]; do
        if [ -n "${2:-}" ] && [ "$g" -ge $(($2 * 50)) ]; then
            return 0
        fi
        sleep 0.02
        g=$((g + 1))
    done
}
