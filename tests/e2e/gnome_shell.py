"""End-to-end tests of the program launched from GNOME Shell's Activities, under X11 (the shell as
the X server's window manager) and, with VESK_E2E_SESSION=wayland, under Wayland (the shell as a
compositor showing its output in a window of the X server).

The shell launches the program's desktop entry itself, as a click in Activities does, so that
the launch's startup sequence, the startup ID and the activation token are the shell's own. The
tests read what the shell makes of the launch through its JavaScript (GnomeShell.run): the
startup sequences that drive its launch feedback (the spinner beside the program's name in the
top bar, the busy pointer) and the application it files the window under.

Run inside `dbus-run-session`, with the variables of end_to_end.py.
"""

import json
import os
import shutil
import sys
import tempfile
import unittest

import pyatspi

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "support"))
sys.dont_write_bytecode = True

import end_to_end  # noqa: E402
from desktop import (TIMEOUT, GnomeShell, SettingsPortal, choose_desktop,  # noqa: E402
                     start_accessibility_bus, start_x_server, stop, wait_for)
# Not its cases: by name here, they would run too.
from end_to_end import (UNPAIRED, WAYLAND, Window, answering, lightness,  # noqa: E402
                        settled_screen_picture, title_bar)

APP_ID = os.path.basename(end_to_end.DESKTOP_ENTRY)
# How long GNOME waits before it ends a launch on its own, which it then says (the startup
# sequence's "timeout" signal): the cases tell a launch that the window ended from one that timed
# out by that signal, not by a time of theirs.
STARTUP_TIMEOUT = 15.0

# What a GNOME session's programs get from it, and the shell passes on.
GNOME_SESSION = {"XDG_CURRENT_DESKTOP": "GNOME", "XDG_SESSION_DESKTOP": "gnome",
                 "XDG_SESSION_TYPE": "wayland" if WAYLAND else "x11"}

SHELL = None
# The desktop's settings portal.
PORTAL = None
# What the shell launches: the desktop entry's command, a link to the program in the bundle of
# the window being started.
LAUNCHED = None

# Kept in the shell, from the start on: each startup sequence by ID (its application, when it
# was first seen, whether it was complete then, when it completed, whether the shell ended it on
# its own, when it went), each window (its process, when it was created) and each change of an
# application's state, with the times of the shell's monotonic clock in seconds. The startup
# sequences are those that the shell's window tracker follows, which set the applications'
# states: the top bar's spinner turns for an application that is starting.
RECORDER = """(() => {
    const now = () => GLib.get_monotonic_time() / 1e6;
    const record = global.veskRecord = {sequences: {}, windows: [], states: []};
    const tracker = Shell.WindowTracker.get_default();
    tracker.connect('startup-sequence-changed', (tracker, sequence) => {
        const id = sequence.get_id();
        if (!(id in record.sequences)) {
            const seen = record.sequences[id] = {
                app: sequence.get_application_id(), seen: now(),
                completeWhenSeen: sequence.get_completed(), completed: null, timedOut: false,
                gone: null};
            sequence.connect('complete', () => {
                seen.completed = now();
            });
            sequence.connect('timeout', () => {
                seen.timedOut = true;
            });
        }
        const ids = tracker.get_startup_sequences().map(sequence => sequence.get_id());
        for (const [known, seen] of Object.entries(record.sequences)) {
            if (seen.gone === null && !ids.includes(known))
                seen.gone = now();
        }
    });
    global.display.connect('window-created', (display, window) => {
        record.windows.push({pid: window.get_pid(), created: now()});
    });
    Shell.AppSystem.get_default().connect('app-state-changed', (system, app) => {
        record.states.push({app: app.get_id(), state: app.state, at: now()});
    });
    return true;
})()"""


def setUpModule():
    global SHELL, LAUNCHED, PORTAL
    choose_desktop()
    server, os.environ["DISPLAY"] = start_x_server("1280x800")
    unittest.addModuleCleanup(stop, server)
    runtime = tempfile.mkdtemp(prefix="vesk-e2e-runtime-")
    unittest.addModuleCleanup(shutil.rmtree, runtime, ignore_errors=True)
    os.environ["XDG_RUNTIME_DIR"] = runtime
    unittest.addModuleCleanup(stop, start_accessibility_bus())
    PORTAL = SettingsPortal(tempfile.mkdtemp(dir=runtime))
    unittest.addModuleCleanup(stop, PORTAL.process)

    # The program's desktop entry where the shell looks for applications, as the package
    # installs it, but for the command.
    LAUNCHED = os.path.join(runtime, "launched", "vesk-print-agent-setup")
    os.makedirs(os.path.dirname(LAUNCHED))
    # An entry whose command is not there is no application.
    os.symlink(end_to_end.PROGRAM, LAUNCHED)
    applications = os.path.join(os.environ["XDG_DATA_DIRS"].split(":")[0], "applications")
    os.makedirs(applications, exist_ok=True)
    with open(end_to_end.DESKTOP_ENTRY, encoding="utf-8") as entry:
        lines = ["Exec=" + LAUNCHED if line.startswith("Exec=") else line.rstrip("\n")
                 for line in entry]
    with open(os.path.join(applications, APP_ID), "w", encoding="utf-8") as entry:
        entry.write("\n".join(lines) + "\n")

    os.makedirs(end_to_end.ARTIFACTS, exist_ok=True)
    log = os.path.join(end_to_end.ARTIFACTS, "gnome-shell.log")
    if WAYLAND:
        os.environ["WAYLAND_DISPLAY"] = "vesk-e2e"
        SHELL = GnomeShell(runtime, log, socket="vesk-e2e", size=(1280, 720))
    else:
        SHELL = GnomeShell(runtime, log)
    unittest.addModuleCleanup(SHELL.stop)
    SHELL.run(RECORDER)
    if not SHELL.run(f"Shell.AppSystem.get_default().lookup_app({json.dumps(APP_ID)}) !== null"):
        raise AssertionError("GNOME Shell has not found the desktop entry " + APP_ID)


class ShellLaunched:
    """A program that GNOME Shell started, by its process ID, standing in for the process of one
    that the test started."""

    def __init__(self, pid):
        self.pid = pid

    def poll(self):
        return None if end_to_end.running(self.pid) else 0

    def send_signal(self, number):
        os.kill(self.pid, number)

    def kill(self):
        try:
            os.kill(self.pid, 9)
        except ProcessLookupError:
            pass

    def wait(self, timeout=TIMEOUT):
        wait_for("the program to end", lambda: not end_to_end.running(self.pid), timeout)
        return 0


class LaunchedWindow(Window):
    """The program launched by GNOME Shell from its desktop entry, as a click in Activities
    launches it, with the test's environment set in the shell for the launch (the shell's
    programs get its own environment, and what it adds). Its output goes where the shell sends
    that of its programs: the system's journal, or the shell's log."""

    def launch(self, env, errors):
        if os.path.lexists(LAUNCHED):
            os.remove(LAUNCHED)
        os.symlink(self.executable, LAUNCHED)
        changed = {name: value for name, value in env.items() if os.environ.get(name) != value}
        removed = [name for name in os.environ if name not in env]
        self.launched_at = SHELL.run(f"""(() => {{
            for (const [name, value] of Object.entries({json.dumps(changed)}))
                GLib.setenv(name, value, true);
            for (const name of {json.dumps(removed)})
                GLib.unsetenv(name);
            const launchedAt = GLib.get_monotonic_time() / 1e6;
            // At the time of a click now: the shell ends a launch 15 s after its time, and
            // one of no time (0) at once.
            Shell.AppSystem.get_default().lookup_app({json.dumps(APP_ID)}).activate_full(
                -1, global.display.get_current_time_roundtrip());
            Main.overview.hide();
            return launchedAt;
        }})()""")
        pid = wait_for("the program launched", self._launched_process)
        # What the shell handed the program, as it stood before the program changed it.
        with open(f"/proc/{pid}/environ", "rb") as file:
            self.handed = dict(entry.decode().split("=", 1)
                               for entry in file.read().split(b"\0") if b"=" in entry)
        return ShellLaunched(pid)

    def _launched_process(self):
        executable = os.path.realpath(self.executable)
        for name in os.listdir("/proc"):
            try:
                if name.isdigit() and os.readlink(f"/proc/{name}/exe") == executable:
                    return int(name)
            except OSError:
                pass
        return None

    def record(self):
        """What the shell has recorded of this launch: its startup sequences, the windows of
        the program's process, and the states of its application."""
        record = SHELL.run("global.veskRecord")
        return {
            "sequences": {id: seen for id, seen in record["sequences"].items()
                          if seen["seen"] >= self.launched_at},
            "windows": [window for window in record["windows"]
                        if window["pid"] == self.process.pid],
            "states": [change for change in record["states"]
                       if change["app"] == APP_ID and change["at"] >= self.launched_at],
        }


class GnomeShellLaunch(unittest.TestCase):

    def launch(self, agent_body):
        case = self.id().rsplit(".", 1)[-1]
        window = LaunchedWindow(case, agent_body, GNOME_SESSION)
        self.addCleanup(window.close)
        print(f"screens of {window.case}: {window.shots}", file=sys.stderr)
        return window

    def test_launch_feedback_ends_when_the_window_is_up(self):
        """The launch's startup sequence, which keeps the shell's spinner turning beside the
        program's name and its busy pointer, ends when the window is up, not when the shell
        gives up on it; the window is filed under the desktop entry's application and has the
        focus, and the agent's environment is the one the shell gave the program, but for the
        startup ID that the toolkit takes out of it."""
        window = self.launch(answering(UNPAIRED))
        window.wait_for_text("Jumelez cet ordinateur")
        # The shell ends a launch that timed out in one turn of its event loop, in which it
        # says so: once one is seen complete, whether it timed out is known.
        wait_for("the launch to end", lambda: [
            seen for seen in window.record()["sequences"].values()
            if seen["completed"] is not None])
        record = window.record()
        sequences = record["sequences"]
        # One, of the desktop entry's application (by its file).
        self.assertEqual([os.path.basename(seen["app"] or "") for seen in sequences.values()],
                         [APP_ID], record)
        (sequence_id, sequence), = sequences.items()
        # It stood while the program started: the shell showed the application as starting.
        self.assertFalse(sequence["completeWhenSeen"], record)
        states = [change["state"] for change in record["states"]]
        starting = SHELL.run("Shell.AppState.STARTING")
        self.assertIn(starting, states, record)
        self.assertEqual(states[-1], SHELL.run("Shell.AppState.RUNNING"), record)

        self.assertTrue(record["windows"], record)
        created = record["windows"][0]["created"]
        ended = sequence["completed"]
        # Where Qt's GTK platform theme serves the GNOME session (its package installed), GTK
        # takes the startup ID out of the environment for the launch, as Qt's X11 plugin does.
        with open(f"/proc/{window.process.pid}/maps", encoding="utf-8") as maps:
            gtk = "/platformthemes/libqgtk3.so" in maps.read()
        names = [name for name in ("DESKTOP_STARTUP_ID", "XDG_ACTIVATION_TOKEN")
                 if name in window.handed]
        print(f"launch feedback ended {ended - created:.3f} s after the window appeared, "
              f"{ended - window.launched_at:.3f} s after the launch; the shell handed "
              f"{' and '.join(names)}, to a Qt {'with' if gtk else 'without'} its GTK theme",
              file=sys.stderr)
        self.assertFalse(sequence["timedOut"],
                         f"the shell ended the launch on its own, {STARTUP_TIMEOUT:.0f} s after "
                         f"it began, not the window: {record}")

        def shell_view():
            return SHELL.run(f"""(() => {{
                const tracker = Shell.WindowTracker.get_default();
                const window = global.display.get_tab_list(Meta.TabList.NORMAL_ALL, null)
                    .find(window => window.get_pid() === {window.process.pid});
                const app = window ? tracker.get_window_app(window) : null;
                return {{app: app ? app.get_id() : null,
                         windowBacked: app ? app.is_window_backed() : null,
                         focused: global.display.focus_window === window,
                         focusApp: tracker.focus_app ? tracker.focus_app.get_id() : null}};
            }})()""")
        try:
            wait_for("the shell to focus the window", lambda: shell_view()["focused"])
        except AssertionError:
            pass
        self.assertEqual(shell_view(), {"app": APP_ID, "windowBacked": False, "focused": True,
                                        "focusApp": APP_ID})

        handed = window.handed
        self.assertEqual(handed.get("DESKTOP_STARTUP_ID"), sequence_id)
        seen = window.agent_environment(0)
        self.assertEqual(seen.get("XDG_ACTIVATION_TOKEN"), handed.get("XDG_ACTIVATION_TOKEN"))
        self.assertEqual(seen.get("DESKTOP_STARTUP_ID"),
                         handed["DESKTOP_STARTUP_ID"] if WAYLAND and not gtk else None)

    def test_typing_reaches_the_code_field_with_no_click(self):
        """The launched window takes the keys at once: under X11 the keys go wherever the X
        server's focus is; under Wayland the field holds the focus in the active window."""
        window = self.launch(answering(UNPAIRED))
        window.wait_for_text("Jumelez cet ordinateur")
        wait_for("the window to be active", lambda: any(
            top.getState().contains(pyatspi.STATE_ACTIVE) for top in window.application))
        window.type("abcd-2345")

    def test_dark_style_leaves_the_frame_light(self):
        """With GNOME's dark style, the frame that Qt draws under Wayland stays light, as the
        window does."""
        if not WAYLAND:
            self.skipTest("under X11 the shell draws the frame, in its own style")
        self.addCleanup(PORTAL.color_scheme, "")
        PORTAL.color_scheme("1")
        window = self.launch(answering(UNPAIRED))
        window.wait_for_text("Jumelez cet ordinateur")
        picture = os.path.join(window.shots, "dark-style.png")
        settled_screen_picture(picture)
        self.assertGreater(lightness(picture, title_bar(picture)), 0.7)


if __name__ == "__main__":
    unittest.main(verbosity=2)
