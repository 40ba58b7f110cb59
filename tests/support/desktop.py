"""What the tests that run real programs in a private desktop session share: the X server, the
Wayland compositor, the accessibility bus, the desktop's settings portal, waiting for a condition,
and the fake agent's gate and records.

No test waits a fixed time. A test waits for a condition, polling it, and gives up only after
TIMEOUT, which is far more than anything takes even on a loaded machine. An agent that must
still be running when the test acts is held at a gate that the test releases itself.
"""

import array
import json
import os
import select
import shutil
import socket
import subprocess
import tempfile
import threading
import time
import unittest

TIMEOUT = 120.0
FAKE_AGENT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fake-agent.sh")
SESSION_BUS_CONFIG = os.path.join(os.path.dirname(os.path.abspath(__file__)), "session-bus.conf")


class Ended(AssertionError):
    """A process that a condition depends on has ended: waiting longer cannot help."""


def wait_for(what, condition, timeout=TIMEOUT):
    """Polls `condition` until it gives something true, and returns that; fails after
    `timeout` seconds, or at once when it raises Ended. Any other exception counts as false: the
    accessibility tree changes under our feet while we read it."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            result = condition()
        except Ended:
            raise
        except Exception:
            result = None
        if result:
            return result
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.05)


# What a desktop session tells its programs, by prefix or by name: which desktop it is, its
# platform theme, style, scale and input method, the sockets of its display, session manager and
# accessibility bus, and a launch's startup ID. None reaches a program that a test starts unless
# the test sets it.
SESSION_PREFIXES = ("QT_", "GTK_", "GDK_", "KDE_", "GNOME_", "XDG_SESSION_", "XCURSOR_")
SESSION_VARIABLES = ("XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "GDMSESSION", "GSETTINGS_BACKEND",
                     "GTK2_RC_FILES", "XMODIFIERS", "DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY",
                     "WAYLAND_SOCKET", "SESSION_MANAGER", "AT_SPI_BUS_ADDRESS", "NO_AT_BRIDGE",
                     "DESKTOP_STARTUP_ID", "XDG_ACTIVATION_TOKEN", "XDG_DATA_DIRS",
                     "XDG_CONFIG_DIRS", "XDG_DATA_HOME")


def choose_desktop():
    """Makes the environment of this process, which every program a test starts inherits, a
    desktop of the tests' own, as their font configuration makes their fonts: none of the
    session's variables (SESSION_PREFIXES, SESSION_VARIABLES), and data and settings folders
    that hold no icon theme, cursor theme, GTK theme, Qt style setting or desktop settings of
    the machine's or the user's, only the GSettings schemas GTK reads its settings with. So the
    icon themes, styles and settings that GNOME's and KDE's packages install change nothing: a
    desktop that a test wants, it writes itself. The folders go at the module's end."""
    folder = tempfile.mkdtemp(prefix="vesk-desktop-")
    unittest.addModuleCleanup(shutil.rmtree, folder, ignore_errors=True)
    for name in list(os.environ):
        if name.startswith(SESSION_PREFIXES) or name in SESSION_VARIABLES:
            del os.environ[name]
    data = os.path.join(folder, "data")
    os.makedirs(data)
    os.symlink("/usr/share/glib-2.0", os.path.join(data, "glib-2.0"))
    for name in ("config-dirs", "home-data", "cursors"):
        os.makedirs(os.path.join(folder, name))
    os.environ.update(XDG_DATA_DIRS=data, XDG_CONFIG_DIRS=os.path.join(folder, "config-dirs"),
                      XDG_DATA_HOME=os.path.join(folder, "home-data"),
                      XCURSOR_PATH=os.path.join(folder, "cursors"))


def start_x_server(size):
    """Starts Xvfb with a screen of `size` ("WIDTHxHEIGHT") on a display it picks itself;
    returns the process and the display's name (":N"). The server keeps what a test sets on it,
    such as the desktop's resources, when its last client leaves."""
    read, write = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write), "-screen", "0", size + "x24", "-nolisten", "tcp",
         "-noreset"],
        pass_fds=[write], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read) as pipe:
        number = pipe.readline().strip()
    if not number:
        server.wait()
        raise AssertionError("Xvfb has ended without a display")
    return server, ":" + number


# The window managers an X11 session may run, by name: GNOME's (mutter, which GNOME Shell is
# built on) and KDE's.
WINDOW_MANAGERS = {
    "mutter": ["mutter", "--x11", "--replace"],
    "kwin": ["kwin_x11", "--replace"],
}


def start_window_manager(name, log, command=None, environment=None):
    """Starts the window manager `name` of WINDOW_MANAGERS, or `command`, on the X server
    DISPLAY names, with `environment` added to its own and its output in the file `log`, and
    returns it once it manages the screen (it names its check window on the root window);
    fails, with its log, if it ends first."""
    with open(log, "wb") as output:
        manager = subprocess.Popen(command or WINDOW_MANAGERS[name], stdout=output,
                                   stderr=output,
                                   env=dict(os.environ, GSETTINGS_BACKEND="memory",
                                            **(environment or {})))

    def managing():
        if manager.poll() is not None:
            return "ended"
        found = subprocess.run(["xprop", "-root", "-notype", "_NET_SUPPORTING_WM_CHECK"],
                               capture_output=True, text=True).stdout
        return "window id" in found and "managing"

    if wait_for("the window manager", managing) == "ended":
        with open(log, encoding="utf-8", errors="replace") as file:
            raise AssertionError(name + " has ended:\n" + file.read())
    return manager


def stop(process):
    """Ends a process that a test started: asked to end, then killed if it has not within a
    few seconds. Cleanups call it, which run even when a set-up has failed halfway."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def start_accessibility_bus():
    """Starts the accessibility bus of the D-Bus session and its registry, and returns once both
    answer: a program started before then waits a long time for the bus, and the key presses
    that reach it while the registry is being started may be lost. Asking for the bus may have
    D-Bus start a launcher of its own first, which then serves, and this one ends."""
    bus = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def address():
        answer = subprocess.run(
            ["dbus-send", "--session", "--print-reply=literal", "--dest=org.a11y.Bus",
             "/org/a11y/bus", "org.a11y.Bus.GetAddress"], capture_output=True, text=True)
        return answer.stdout.strip() if answer.returncode == 0 else None

    found = wait_for("the accessibility bus", address)
    wait_for("the accessibility registry", lambda: subprocess.run(
        ["dbus-send", "--bus=" + found, "--print-reply", "--dest=org.a11y.atspi.Registry",
         "/org/a11y/atspi/accessible/root", "org.freedesktop.DBus.Peer.Ping"],
        capture_output=True).returncode == 0)
    return bus


def await_socket(name, compositor, runtime, socket, log):
    """Returns `compositor` once its socket `socket` is in `runtime`; fails, with its log, if it
    ends first."""
    wait_for("the compositor", lambda: compositor.poll() is not None
             or os.path.exists(os.path.join(runtime, socket)))
    if compositor.poll() is not None:
        try:
            with open(log, encoding="utf-8", errors="replace") as file:
                said = file.read()
        except OSError:
            said = "(no log)"
        raise AssertionError(name + " has ended:\n" + said)
    return compositor


def start_compositor(runtime, socket, size, scale=1, log=None):
    """Starts weston, showing its output in a window of the X server that DISPLAY names (which
    gives it a seat: a keyboard and a pointer), with the Wayland socket `socket` in the folder
    `runtime`, an output of `size` (WIDTH, HEIGHT) at `scale`, and no animation, so that a
    picture taken as soon as a window is up shows it as it stays. Returns once the socket is
    there; fails, with weston's log, if weston ends first."""
    config = os.path.join(runtime, "weston.ini")
    with open(config, "w") as file:
        file.write("[shell]\nanimation=none\nclose-animation=none\nstartup-animation=none\n")
        file.write(f"[output]\nname=X1\nscale={scale}\n")
    log = log or os.path.join(runtime, "weston.log")
    compositor = subprocess.Popen(
        ["weston", "--backend=x11-backend.so", "--use-pixman", f"--width={size[0]}",
         f"--height={size[1]}", "--socket=" + socket, "--idle-time=0", "--config=" + config,
         "--log=" + log],
        env=dict(os.environ, XDG_RUNTIME_DIR=runtime), stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL)
    return await_socket("weston", compositor, runtime, socket, log)


def start_kwin(runtime, socket, size, log):
    """Starts KWin as a Wayland compositor showing its output in a window of the X server that
    DISPLAY names, as start_compositor starts weston, and returns once its socket is there.
    KWin's program carries a capability (to raise its own priority), which a process that may
    gain no privileges cannot run: a copy without it, which runs the same, is started."""
    program = os.path.join(runtime, "kwin_wayland")
    shutil.copyfile(shutil.which("kwin_wayland"), program)
    os.chmod(program, 0o755)
    with open(log, "wb") as output:
        compositor = subprocess.Popen(
            [program, "--x11-display", os.environ["DISPLAY"], "--socket", socket,
             f"--width={size[0]}", f"--height={size[1]}", "--no-lockscreen"],
            env=dict(os.environ, XDG_RUNTIME_DIR=runtime, GSETTINGS_BACKEND="memory"),
            stdout=output, stderr=output)
    return await_socket("KWin", compositor, runtime, socket, log)


# What a KWin script hands back: the frame of each window of a process, title bar included, and
# the output it is on, in KWin's coordinates. KWin 5 lists its windows as clients, KWin 6 as
# windows.
KWIN_FRAMES_SCRIPT = """
const windows = workspace.windowList ? workspace.windowList() : workspace.clientList();
const found = [];
for (const window of windows) {
    if (window.pid !== %(pid)d)
        continue;
    const box = rect => [rect.x, rect.y, rect.width, rect.height];
    found.push({frame: box(window.frameGeometry),
                output: box(workspace.clientArea(KWin.FullScreenArea, window))});
}
callDBus("%(service)s", "/", "app.vesk.Frames", "Report", JSON.stringify(found));
"""


def kwin_frames(pid):
    """The windows of process `pid` as the KWin of the session bus has them: for each, its
    "frame" (x, y, width, height), the title bar KWin draws included, and its "output". Read by
    a script that KWin runs and that calls back a D-Bus object of the test's own."""
    from gi.repository import Gio, GLib

    context = GLib.MainContext.new()
    context.push_thread_default()
    bus = Gio.DBusConnection.new_for_address_sync(
        Gio.dbus_address_get_for_bus_sync(Gio.BusType.SESSION, None),
        Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
        | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
    reports = []

    def called(connection, sender, path, interface, method, parameters, invocation):
        reports.append(parameters.unpack()[0])
        invocation.return_value(None)

    interface = Gio.DBusNodeInfo.new_for_xml(
        '<node><interface name="app.vesk.Frames"><method name="Report">'
        '<arg type="s" direction="in"/></method></interface></node>').interfaces[0]
    registration = bus.register_object("/", interface, called, None, None)
    folder = tempfile.mkdtemp(prefix="vesk-kwin-script-")
    name = os.path.basename(folder)

    def kwin(path, interface, method, arguments=None):
        return bus.call_sync("org.kde.KWin", path, interface, method, arguments, None,
                             Gio.DBusCallFlags.NONE, int(TIMEOUT * 1000), None)

    try:
        script = os.path.join(folder, "frames.js")
        with open(script, "w", encoding="utf-8") as file:
            file.write(KWIN_FRAMES_SCRIPT % {"pid": pid, "service": bus.get_unique_name()})
        number = kwin("/Scripting", "org.kde.kwin.Scripting", "loadScript",
                      GLib.Variant("(ss)", (script, name))).unpack()[0]
        if number < 0:
            raise AssertionError("KWin has not loaded the script")
        # KWin 6 keeps its scripts under /Scripting, KWin 5 at the root.
        for path in (f"/Scripting/Script{number}", f"/{number}"):
            try:
                kwin(path, "org.kde.kwin.Script", "run")
                break
            except GLib.Error:
                continue
        else:
            raise AssertionError("KWin has not run the script")
        wait_for("KWin's answer", lambda: context.iteration(False) or reports)
    finally:
        try:
            kwin("/Scripting", "org.kde.kwin.Scripting", "unloadScript",
                 GLib.Variant("(s)", (name,)))
        except GLib.Error:
            pass
        bus.unregister_object(registration)
        bus.close_sync(None)
        context.pop_thread_default()
        shutil.rmtree(folder, ignore_errors=True)
    return json.loads(reports[0])


def start_mutter(runtime, socket, size, log, program="mutter", options=(), environment=None):
    """Starts GNOME's compositor, mutter, as a Wayland compositor showing its output in a window
    of the X server that DISPLAY names, as start_compositor starts weston, with no X server of
    its own, and returns once its socket is there. `program` may be GNOME Shell, built on mutter,
    which takes its options; `options` and `environment` are its own."""
    offered = subprocess.run([program, "--help"], capture_output=True, text=True).stdout
    if "--nested" not in offered:
        raise unittest.SkipTest(f"this {program} runs in no window of an X server")
    with open(log, "wb") as output:
        compositor = subprocess.Popen(
            [program, "--wayland", "--nested", "--no-x11", *options, "--wayland-display", socket],
            env={**os.environ, "XDG_RUNTIME_DIR": runtime, "GSETTINGS_BACKEND": "memory",
                 "MUTTER_DEBUG_DUMMY_MODE_SPECS": f"{size[0]}x{size[1]}", **(environment or {})},
            stdout=output, stderr=output)
    return await_socket(program, compositor, runtime, socket, log)


def start_private_bus():
    """Starts a D-Bus bus of the tests' own, which starts no service of the machine's, as the
    session bus is; returns the process and the bus's address."""
    read, write = os.pipe()
    bus = subprocess.Popen(["dbus-daemon", "--config-file=" + SESSION_BUS_CONFIG, "--nofork",
                            f"--print-address={write}"], pass_fds=[write],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read) as pipe:
        address = pipe.readline().strip()
    if not address:
        stop(bus)
        raise AssertionError("dbus-daemon has ended without a bus")
    return bus, address


class GnomeShell:
    """GNOME Shell, whole, in the X server that DISPLAY names: under X11 as its window manager,
    under Wayland, with `socket` (the socket's name in `runtime`) and `size`, as a compositor
    showing its output in a window of it, as start_mutter starts mutter. Its output goes to the
    file `log`. It runs in unsafe mode, in which it evaluates the tests' JavaScript (run()).
    Without a session around it, the services it asks for on the session and system buses are
    missing (none is started for it; the system bus is one of its own), which it lives with."""

    def __init__(self, runtime, log, socket=None, size=None):
        self.bus, address = start_private_bus()
        environment = {"DBUS_SYSTEM_BUS_ADDRESS": address, "XDG_RUNTIME_DIR": runtime}
        try:
            if socket is None:
                self.process = start_window_manager(
                    "gnome-shell", log, ["gnome-shell", "--x11", "--replace", "--unsafe-mode"],
                    environment)
            else:
                self.process = start_mutter(runtime, socket, size, log, "gnome-shell",
                                            ["--unsafe-mode"], environment)

            def started():
                if self.process.poll() is not None:
                    with open(log, encoding="utf-8", errors="replace") as file:
                        raise Ended("GNOME Shell has ended:\n" + file.read())
                return self.run("!Main.layoutManager._startingUp") is True
            wait_for("GNOME Shell to start", started)
        except BaseException:
            self.stop()
            raise

    def run(self, script):
        """The value, through JSON, of the JavaScript `script` evaluated in the shell; raises
        what it threw as an AssertionError."""
        import gi
        gi.require_version("Gio", "2.0")
        from gi.repository import Gio, GLib
        try:
            success, value = Gio.bus_get_sync(Gio.BusType.SESSION).call_sync(
                "org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell", "Eval",
                GLib.Variant("(s)", (script,)), GLib.VariantType("(bs)"),
                Gio.DBusCallFlags.NONE, int(TIMEOUT * 1000)).unpack()
        except GLib.Error as error:
            raise AssertionError("GNOME Shell did not answer: " + error.message) from None
        if not success:
            raise AssertionError(f"GNOME Shell threw {value} on {script}")
        return json.loads(value) if value else None

    def stop(self):
        if getattr(self, "process", None) is not None:
            stop(self.process)
        stop(self.bus)


class SettingsPortal:
    """The desktop's settings portal on the session bus (VESK_SETTINGS_PORTAL, the tests' own),
    through which a desktop tells its programs the text size and the colour scheme it asks for,
    answering as the real one answers Qt and GTK. With it on the bus, no portal the machine may
    have installed is started in its place."""

    def __init__(self, folder):
        self.answer_file = os.path.join(folder, "text-scaling-factor")
        self.color_scheme_file = os.path.join(folder, "color-scheme")
        self.answer("")
        self.color_scheme("")
        self.process = subprocess.Popen([os.environ["VESK_SETTINGS_PORTAL"], self.answer_file,
                                         self.color_scheme_file], stdout=subprocess.PIPE)
        with self.process.stdout:
            ready = self.process.stdout.readline().strip() == b"ready"
        if not ready:
            stop(self.process)
            raise AssertionError("the settings portal has not started")

    def answer(self, factor):
        """From now on the portal gives the text scaling factor `factor`, or, for "", says the
        desktop has no such setting."""
        with open(self.answer_file, "w", encoding="utf-8") as file:
            file.write(factor)

    def color_scheme(self, scheme):
        """From now on the portal gives the colour scheme `scheme` ("1" for dark, "2" for
        light, "0" for none preferred), or, for "", says the desktop has no such setting."""
        with open(self.color_scheme_file, "w", encoding="utf-8") as file:
            file.write(scheme)


def fake_agent(path, body, records, record_call):
    """Writes a fake agent to `path`: the unit tests' recording prologue (fake-agent.sh), which
    keeps each call in the folder `records`, then the shell `body`."""
    with open(FAKE_AGENT, encoding="utf-8") as template:
        prologue = (template.read().replace("@RECORD_CALL@", record_call)
                    .replace("@RECORDS@", records))
    with open(path, "w", encoding="utf-8") as script:
        script.write(prologue + body + "\n")
    os.chmod(path, 0o755)


def gate(name):
    """A fake agent's shell snippet that waits until the test calls release(records, name), or
    has gone (the shell function `gate` of fake-agent.sh)."""
    return "gate " + name


def release(records, name):
    """Lets a fake agent whose records are in `records` past its gate `name`."""
    open(os.path.join(records, "go-" + name), "w").close()


def agent_calls(records):
    """The arguments of each call of a fake agent, in the order the calls began."""
    calls = []
    index = 0
    while os.path.isdir(os.path.join(records, f"call.{index}")):
        with open(os.path.join(records, f"call.{index}", "arguments"), "rb") as file:
            calls.append([part.decode() for part in file.read().split(b"\0")[:-1]])
        index += 1
    return calls


def agent_commands(records):
    """The command of each call of a fake agent: status, pair or install."""
    return [call[0] if call else "" for call in agent_calls(records)]


def agent_environment(records, call):
    """The environment that call number `call` of a fake agent received."""
    with open(os.path.join(records, f"call.{call}", "environment"), "rb") as file:
        pairs = [entry.split(b"=", 1) for entry in file.read().split(b"\0") if entry]
    return {name.decode(): value.decode() for name, value in pairs}


class WaylandRelay:
    """A Wayland socket that outlives the compositor behind it, as a session's wrapper keeps the
    socket of a compositor it restarts: it listens at `path` and relays each client, bytes and
    file descriptors alike, to the compositor at `upstream`. When that compositor ends, its
    clients' connections end too; a client that connects again is relayed to whichever
    compositor listens at `upstream` next, held until one does."""

    def __init__(self, path, upstream):
        self.upstream = upstream
        self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.listener.bind(path)
        self.listener.listen(16)
        self.closed = False
        self.thread = threading.Thread(target=self._accept, daemon=True)
        self.thread.start()

    def _accept(self):
        while not self.closed:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            threading.Thread(target=self._relay, args=(client,), daemon=True).start()

    def _relay(self, client):
        compositor = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        while True:
            try:
                compositor.connect(self.upstream)
                break
            except OSError:
                if self.closed:
                    client.close()
                    return
                time.sleep(0.05)
        room = socket.CMSG_SPACE(28 * array.array("i").itemsize)
        ends = {client: compositor, compositor: client}
        try:
            while True:
                ready, _, _ = select.select(list(ends), [], [])
                for source in ready:
                    data, ancillary, _, _ = source.recvmsg(65536, room)
                    if not data:
                        return
                    fds = array.array("i")
                    for level, kind, payload in ancillary:
                        if level == socket.SOL_SOCKET and kind == socket.SCM_RIGHTS:
                            fds.frombytes(payload[:len(payload) - len(payload) % fds.itemsize])
                    message = [(socket.SOL_SOCKET, socket.SCM_RIGHTS, fds)] if fds else []
                    ends[source].sendmsg([data], message)
                    for fd in fds:
                        os.close(fd)
        except OSError:
            return
        finally:
            client.close()
            compositor.close()

    def close(self):
        self.closed = True
        self.listener.close()
