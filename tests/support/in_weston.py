"""Runs a command as a Wayland client of weston, and exits with its status.

weston shows its output in a window of a private X server, so that it has a seat (a keyboard
and a pointer) and gives new windows the focus as a desktop does. Usage:

    in_weston.py [--scale N] COMMAND ARGUMENTS...
"""

import os
import shutil
import subprocess
import sys
import tempfile

# Nothing written into the source tree.
sys.dont_write_bytecode = True

from desktop import start_compositor, start_x_server, stop  # noqa: E402


def main(arguments):
    scale = 1
    if arguments[:1] == ["--scale"]:
        scale = int(arguments[1])
        arguments = arguments[2:]
    runtime = tempfile.mkdtemp(prefix="vesk-weston-")
    processes = []
    try:
        server, display = start_x_server("1400x1000")
        processes.append(server)
        os.environ["DISPLAY"] = display
        try:
            processes.append(start_compositor(runtime, "vesk-test", (1200, 900), scale))
        except AssertionError as error:
            print(error, file=sys.stderr)
            return 1
        # Without an X server to fall back on, the client can only be a Wayland one.
        client = dict(os.environ, XDG_RUNTIME_DIR=runtime, WAYLAND_DISPLAY="vesk-test",
                      QT_QPA_PLATFORM="wayland")
        client.pop("DISPLAY")
        return subprocess.run(arguments, env=client).returncode
    finally:
        for process in reversed(processes):
            stop(process)
        shutil.rmtree(runtime, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
