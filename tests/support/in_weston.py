"""Runs a command as a Wayland client of weston, and exits with its status.

weston shows its output in a window of a private X server, so that it has a seat (a keyboard
and a pointer) and gives new windows the focus as a desktop does. Usage:

    in_weston.py [--scale N] [--size WIDTHxHEIGHT] COMMAND ARGUMENTS...

The output is 1200×900 unless --size says otherwise.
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
    size = (1200, 900)
    while arguments[:1] in (["--scale"], ["--size"]):
        if arguments[0] == "--scale":
            scale = int(arguments[1])
        else:
            size = tuple(int(length) for length in arguments[1].split("x"))
        arguments = arguments[2:]
    runtime = tempfile.mkdtemp(prefix="vesk-weston-")
    processes = []
    try:
        server, display = start_x_server(f"{size[0] + 200}x{size[1] + 100}")
        processes.append(server)
        os.environ["DISPLAY"] = display
        try:
            processes.append(start_compositor(runtime, "vesk-test", size, scale))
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
