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

from desktop import start_x_server, stop, wait_for  # noqa: E402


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
        config = os.path.join(runtime, "weston.ini")
        with open(config, "w") as file:
            file.write("[shell]\nanimation=none\nclose-animation=none\nstartup-animation=none\n")
            file.write(f"[output]\nname=X1\nscale={scale}\n")
        environment = dict(os.environ, DISPLAY=display, XDG_RUNTIME_DIR=runtime)
        compositor = subprocess.Popen(
            ["weston", "--backend=x11-backend.so", "--use-pixman", "--width=1200",
             "--height=900", "--socket=vesk-test", "--idle-time=0", "--config=" + config,
             "--log=" + os.path.join(runtime, "weston.log")],
            env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        processes.append(compositor)
        wait_for("the compositor", lambda: compositor.poll() is not None
                 or os.path.exists(os.path.join(runtime, "vesk-test")))
        if compositor.poll() is not None:
            with open(os.path.join(runtime, "weston.log")) as log:
                sys.stderr.write(log.read())
            return 1
        # Without an X server to fall back on, the client can only be a Wayland one.
        client = dict(environment, WAYLAND_DISPLAY="vesk-test", QT_QPA_PLATFORM="wayland")
        client.pop("DISPLAY")
        return subprocess.run(arguments, env=client).returncode
    finally:
        for process in reversed(processes):
            stop(process)
        shutil.rmtree(runtime, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
