#!@RECORD_CALL@
# A fake print agent for tests. Its interpreter, record-call, keeps each call's arguments and
# environment in a folder of its own under the folder below, then runs the rest of this file
# with /bin/sh, where $d names that folder and $n is the call's number. An agent started after
# its test has gone finds no folder and leaves at once.
# shellcheck shell=sh disable=SC2034 # record-call reads $d from this file
d='@RECORDS@'
