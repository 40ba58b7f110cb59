"""End-to-end tests of the real program in a real desktop session.

The program runs from a bundle of its own with a recording fake agent beside it. The tests
drive it only from outside, as a person would, and read what the window says through the
accessibility bus, as a screen reader reads it. Each case keeps a picture of every screen it
passes in the artefacts folder.

Two sessions: X11 (an Xvfb server; keys typed with xdotool) and, with VESK_E2E_SESSION=wayland,
a Wayland compositor (weston, showing its output in an Xvfb window so that it has a seat with a
keyboard and gives the window the focus as a desktop does). No X client can reach a Wayland
window, so there the code is typed through the field's editable-text interface and buttons are
pressed through their action, as assistive tools do.

Run inside `dbus-run-session`, with the program's path in VESK_PROGRAM and the artefacts
folder in VESK_ARTIFACTS.
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

import pyatspi

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "support"))
# Nothing written into the source tree.
sys.dont_write_bytecode = True

from desktop import (TIMEOUT, SettingsPortal, agent_calls, agent_commands,  # noqa: E402
                     agent_environment, choose_desktop, fake_agent, gate, release,
                     kwin_frames, start_accessibility_bus, start_compositor, start_kwin,
                     start_mutter,
                     start_window_manager,
                     start_x_server, stop, wait_for)

PROGRAM = os.environ["VESK_PROGRAM"]
STANDIN = os.environ["VESK_STANDIN"]
DESKTOP_ENTRY = os.environ.get("VESK_DESKTOP_ENTRY", "")
ARTIFACTS = os.environ["VESK_ARTIFACTS"]
WAYLAND = os.environ.get("VESK_E2E_SESSION") == "wayland"
# The window manager of an X11 session, one of desktop.WINDOW_MANAGERS, or none.
WINDOW_MANAGER = os.environ.get("VESK_E2E_WINDOW_MANAGER", "")
# The compositor of a Wayland session: weston, KDE's, kwin, or GNOME's, mutter.
COMPOSITOR = os.environ.get("VESK_E2E_COMPOSITOR", "weston")
# A client's activation request as the Wayland library prints it: the token as it is, quotes
# and all, and "name@id" or, from 1.23 on, "name#id".
ACTIVATE_REQUEST = r'xdg_activation_v1[@#]\d+\.activate\("(.*)", wl_surface[@#]'
# The key each compositor maximises the active window on.
MAXIMISE = {"weston": "super+shift+m", "kwin": "super+Prior", "mutter": "super+Up"}
RECORD_CALL = os.environ["VESK_RECORD_CALL"]
STARTUP_MONITOR = os.environ.get("VESK_STARTUP_MONITOR", "")

UNAVAILABLE = ("L\u2019agent ne s\u2019est pas ouvert. R\u00e9installez le paquet de ce "
               "programme, puis r\u00e9essayez.")
CLOSING = ("La fen\u00eatre se fermera \u00e0 la fin de cette \u00e9tape. "
           "Fermez-la de nouveau pour l\u2019interrompre.")
REFUSED = "Vesk a refus\u00e9 le code. V\u00e9rifiez-le ou g\u00e9n\u00e9rez un nouveau code dans Vesk."


def setUpModule():
    global SETTINGS
    choose_desktop()
    server, os.environ["DISPLAY"] = start_x_server("1280x800")
    unittest.addModuleCleanup(stop, server)
    if WAYLAND:
        start_wayland_session()
    else:
        # A desktop session has one; without it Qt makes one in the temporary folder.
        runtime = tempfile.mkdtemp(prefix="vesk-e2e-runtime-")
        unittest.addModuleCleanup(shutil.rmtree, runtime, ignore_errors=True)
        os.environ["XDG_RUNTIME_DIR"] = runtime
    unittest.addModuleCleanup(stop, start_accessibility_bus())
    if WINDOW_MANAGER and not WAYLAND:
        os.makedirs(ARTIFACTS, exist_ok=True)
        unittest.addModuleCleanup(stop, start_window_manager(
            WINDOW_MANAGER, os.path.join(ARTIFACTS, WINDOW_MANAGER + ".log")))
    SETTINGS = start_settings_portal()


def start_settings_portal():
    """Starts the desktop's settings portal for the module's cases; it says no text size until
    a case asks it to."""
    folder = tempfile.mkdtemp(prefix="vesk-e2e-portal-")
    unittest.addModuleCleanup(shutil.rmtree, folder, ignore_errors=True)
    portal = SettingsPortal(folder)
    unittest.addModuleCleanup(stop, portal.process)
    return portal


# The module's settings portal.
SETTINGS = None


def start_wayland_session():
    """Starts weston in a runtime folder of its own; the program finds it by WAYLAND_DISPLAY."""
    runtime = tempfile.mkdtemp(prefix="vesk-e2e-runtime-")
    unittest.addModuleCleanup(shutil.rmtree, runtime, ignore_errors=True)
    os.environ["XDG_RUNTIME_DIR"] = runtime
    os.environ["WAYLAND_DISPLAY"] = "vesk-e2e"
    os.makedirs(ARTIFACTS, exist_ok=True)
    log = os.path.join(ARTIFACTS, COMPOSITOR + ".log")
    if COMPOSITOR == "kwin":
        compositor = start_kwin(runtime, "vesk-e2e", (1280, 720), log)
    elif COMPOSITOR == "mutter":
        compositor = start_mutter(runtime, "vesk-e2e", (1280, 720), log)
    else:
        compositor = start_compositor(runtime, "vesk-e2e", (1280, 720), log=log)
    unittest.addModuleCleanup(stop, compositor)


class Window:
    """The program started from a bundle of its own, and what a screen reader finds in it."""

    def __init__(self, case, agent_body, environment=None):
        """`agent_body` is the fake agent's shell body, or None for no agent. A body that runs
        the stand-in agent that ships (standin()) has it keep its state in `self.state`. The
        pictures go to the folder `case` in the artefacts folder."""
        self.case = case
        self.root = tempfile.mkdtemp(prefix="vesk-e2e-")
        macos = os.path.join(self.root, "Bundle", "Contents", "MacOS")
        os.makedirs(macos)
        shutil.copy2(PROGRAM, macos)
        self.calls = os.path.join(self.root, "calls")
        os.makedirs(self.calls)
        self.state = os.path.join(self.root, "state", "vesk-print-agent", "state")
        if agent_body is not None:
            fake_agent(os.path.join(macos, "print-agent"), agent_body, self.calls, RECORD_CALL)
        self.shots = os.path.join(ARTIFACTS, case)
        shutil.rmtree(self.shots, ignore_errors=True)
        os.makedirs(self.shots)
        self.shot_count = 0

        env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                   XDG_STATE_HOME=os.path.join(self.root, "state"))
        if WAYLAND:
            # Without an X server to fall back on, the window can only be a Wayland one.
            env.pop("DISPLAY")
            env["QT_QPA_PLATFORM"] = "wayland"
        else:
            env["QT_QPA_PLATFORM"] = "xcb"
        env.update(environment or {})
        self.env = env
        self.executable = os.path.join(macos, os.path.basename(PROGRAM))
        self.errors = os.path.join(self.shots, "stderr.log")
        # Xvfb now and then refuses a client that connects while another one does (a bare Qt
        # program too): a program it refused, which ends at once, is started again.
        for _ in range(3):
            with open(self.errors, "wb") as errors:
                self.process = self.launch(env, errors)
            if WAYLAND or wait_for("the program to reach the bus or end", lambda: (
                    self.process.poll() is not None and "ended")
                    or (self._find_application() is not None and "up")) == "up":
                break
            with open(self.errors, encoding="utf-8", errors="replace") as log:
                if "could not connect to display" not in log.read():
                    break
        if WAYLAND:
            self.application = wait_for("the application on the accessibility bus",
                                        self._find_application)
            # Pictures are of the compositor's output, the whole desktop.
            self.window = wait_for("the window", lambda: self.top_level() and "root")
        else:
            # The application is on the bus only once it has connected to the X server: looking
            # for its window before, xdotool would connect at the same time.
            self.application = wait_for("the application on the accessibility bus",
                                        self._find_application)
            self.window = wait_for("the window", self._find_window)

    def launch(self, env, errors):
        """Starts the program with the environment `env` and its output in the file `errors`,
        as a terminal does; returns its process."""
        return subprocess.Popen([self.executable], env=env, stdout=errors, stderr=errors)

    def top_level(self):
        """The window as the accessibility bus has it."""
        shown = [top for top in self.application if top.getState().contains(pyatspi.STATE_SHOWING)]
        return shown[0] if shown else None

    def _find_window(self):
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid",
                                str(self.process.pid)], capture_output=True, text=True)
        return found.stdout.split()[0] if found.stdout.split() else None

    def _find_application(self):
        # Under Qt's GTK platform theme, GTK puts an application of its own, with no window, on
        # the bus for the same process.
        for application in pyatspi.Registry.getDesktop(0):
            if (application is not None and application.get_process_id() == self.process.pid
                    and application.get_toolkit_name() == "Qt"):
                return application
        return None

    # A case that starts several windows ends each with a `with` block, whatever happens in it,
    # so that one that failed leaves nothing behind for the next.
    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.close()

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        shutil.rmtree(self.root, ignore_errors=True)

    # What a screen reader reads: the nodes on screen.
    def nodes(self):
        found = []

        def walk(node):
            if node is None or not node.getState().contains(pyatspi.STATE_SHOWING):
                return
            found.append(node)
            for index in range(node.childCount):
                walk(node.getChildAtIndex(index))

        walk(self.application)
        return found

    def texts(self):
        return [node.name for node in self.nodes() if node.getRole() == pyatspi.ROLE_LABEL]

    def field(self):
        fields = [node for node in self.nodes() if node.getRole() == pyatspi.ROLE_TEXT]
        return fields[0] if fields else None

    def wait_for_text(self, text):
        try:
            wait_for(repr(text), lambda: text in self.texts())
        except AssertionError as error:
            # What the window shows instead, in words and in a picture.
            self.screenshot()
            raise AssertionError(f"{error}; on screen: {self.texts()!r}") from None
        self.screenshot()

    def focus(self):
        if WAYLAND:
            # The compositor gives a new window the focus; a client cannot take it.
            wait_for("the window to be active", lambda: any(
                top.getState().contains(pyatspi.STATE_ACTIVE) for top in self.application))
        else:
            subprocess.run(["xdotool", "windowfocus", "--sync", self.window], check=True)

    def type(self, text):
        """Types `text` into the code field, which must hold the focus, in place of what it
        holds; returns once the field shows it."""
        wait_for("the code field to hold the focus",
                 lambda: self.field().getState().contains(pyatspi.STATE_FOCUSED))
        if WAYLAND:
            field = self.field()
            caret = field.queryText().caretOffset
            if not field.queryEditableText().insertText(caret, text, len(text)):
                raise AssertionError("the code field refused " + repr(text))
        else:
            subprocess.run(["xdotool", "type", "--delay", "30", text], check=True)
        try:
            wait_for("the typed code", lambda: self.field().queryText().getText(0, -1) == text)
        except AssertionError as error:
            # Keys the X server sent elsewhere leave the field as it was.
            self.screenshot()
            focus = subprocess.run(["xdotool", "getwindowfocus"], capture_output=True,
                                   text=True).stdout.strip() if not WAYLAND else "-"
            raise AssertionError(
                f"{error}: the field holds {self.field().queryText().getText(0, -1)!r}; "
                f"focused on screen: {self.focused()!r}; X input focus {focus}, "
                f"the window {self.window}") from None

    def focused(self):
        return [node.name for node in self.nodes()
                if node.getState().contains(pyatspi.STATE_FOCUSED)]

    def press(self, key):
        if WAYLAND:
            # Return presses the screen's one button.
            if key != "Return":
                raise AssertionError("no way to press " + key + " in a Wayland session")
            buttons = [node for node in self.nodes() if node.getRole() == pyatspi.ROLE_PUSH_BUTTON]
            if len(buttons) != 1:
                raise AssertionError(f"{len(buttons)} buttons on screen: "
                                     + ", ".join(button.name for button in buttons))
            action = buttons[0].queryAction()
            if not action.doAction(0):
                raise AssertionError("the button " + repr(buttons[0].name) + " did nothing")
        else:
            subprocess.run(["xdotool", "key", key], check=True)

    def submit_refused_code(self):
        """Types a code on the pairing form and submits it; the agent refuses it."""
        self.wait_for_text("Jumelez cet ordinateur")
        self.focus()
        self.type("abcd-2345")
        self.press("Return")
        self.wait_for_text(REFUSED)

    def screenshot(self):
        self.shot_count += 1
        path = os.path.join(self.shots, f"{self.shot_count:02d}.png")
        picture(self.window, path, check=False)

    def start_again(self, environment):
        """Starts the same program a second time in the session, as a launcher clicked twice
        does, with what the launcher gives it in `environment`; returns once it has ended, with
        its exit status."""
        with open(os.path.join(self.shots, "second-start.log"), "wb") as errors:
            second = subprocess.Popen([self.executable], env=dict(self.env, **environment),
                                      stdout=errors, stderr=errors)
        try:
            return second.wait(timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            return "still running"
        finally:
            if second.poll() is None:
                second.kill()
                second.wait()

    def windows_on_screen(self):
        """The program's windows on screen, whichever process shows them."""
        if WAYLAND:
            return [top for application in pyatspi.Registry.getDesktop(0)
                    if application is not None and application.get_toolkit_name() == "Qt"
                    for top in application
                    if top.getState().contains(pyatspi.STATE_SHOWING)]
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--classname",
                                "vesk-print-agent-setup"], capture_output=True, text=True)
        return found.stdout.split()

    def agent_calls(self):
        return agent_calls(self.calls)

    def agent_commands(self):
        return agent_commands(self.calls)

    def release(self, name):
        """Lets the fake agent past its gate `name`."""
        release(self.calls, name)

    def agent_pids(self):
        """The processes the program has started and not yet reaped."""
        found = subprocess.run(["ps", "-o", "pid=", "--ppid", str(self.process.pid)],
                               capture_output=True, text=True)
        return [int(pid) for pid in found.stdout.split()]

    def state_lines(self):
        """What the stand-in agent has recorded: "paired", "service"."""
        if not os.path.exists(self.state):
            return []
        with open(self.state) as file:
            return file.read().split()

    def agent_environment(self, call):
        return agent_environment(self.calls, call)


def running(pid):
    """Whether a process runs; an ended orphan stays a zombie until its adopter reaps it."""
    found = subprocess.run(["ps", "-o", "stat=", "-p", str(pid)], capture_output=True, text=True)
    state = found.stdout.strip()
    return bool(state) and not state.startswith("Z")


UNPAIRED = 'printf \'{"paired":false}\''
PAIRED = 'printf \'{"paired":true}\''


def kde_desktop(root, settings):
    """The environment of a KDE-like desktop whose settings file holds `settings`: Qt's own KDE
    platform theme reads them from there."""
    config = os.path.join(root, "config")
    os.makedirs(config, exist_ok=True)
    with open(os.path.join(config, "kdeglobals"), "w", encoding="utf-8") as file:
        file.write(settings)
    return {"XDG_CONFIG_HOME": config, "KDE_SESSION_VERSION": "5", "QT_QPA_PLATFORMTHEME": "kde"}


def gtk_desktop(root, settings, interface="", environment=None):
    """The environment of a GTK desktop read by Qt's GTK platform theme: under X11 GTK 3 reads
    its settings file, which holds `settings`; under Wayland it reads GSettings' desktop
    interface, here a key file holding `interface`."""
    config = os.path.join(root, "config")
    os.makedirs(os.path.join(config, "gtk-3.0"), exist_ok=True)
    with open(os.path.join(config, "gtk-3.0", "settings.ini"), "w", encoding="utf-8") as file:
        file.write("[Settings]\n" + settings)
    os.makedirs(os.path.join(config, "glib-2.0", "settings"), exist_ok=True)
    with open(os.path.join(config, "glib-2.0", "settings", "keyfile"), "w",
              encoding="utf-8") as file:
        file.write("[org/gnome/desktop/interface]\n" + interface)
    return {"XDG_CONFIG_HOME": config, "QT_QPA_PLATFORMTHEME": "gtk3",
            "GSETTINGS_BACKEND": "keyfile", **(environment or {})}


def gnome_desktop(root, dark):
    """The environment of a GNOME session, whose settings portal gives a dark colour scheme if
    `dark`, else none; the case's end puts the portal back."""
    SETTINGS.color_scheme("1" if dark else "")
    return {"XDG_CURRENT_DESKTOP": "GNOME", "XDG_SESSION_DESKTOP": "gnome"}


def qt6ct_desktop(root, settings):
    """The environment of a desktop set up with qt6ct, whose configuration holds `settings`."""
    config = os.path.join(root, "config")
    os.makedirs(os.path.join(config, "qt6ct"), exist_ok=True)
    with open(os.path.join(config, "qt6ct", "qt6ct.conf"), "w", encoding="utf-8") as file:
        file.write(settings)
    return {"XDG_CONFIG_HOME": config, "QT_QPA_PLATFORMTHEME": "qt6ct"}


DARK_KDE = "".join(
    f"[Colors:{group}]\nBackgroundNormal=35,38,41\nBackgroundAlternate=30,33,36\n"
    f"ForegroundNormal=239,240,241\nForegroundInactive=161,169,177\n\n"
    for group in ("Window", "View", "Button", "Tooltip", "Header", "Complementary")) + \
    "[Colors:Selection]\nBackgroundNormal=61,174,233\nForegroundNormal=252,252,252\n"

# The ways a user meets a dark desktop, and a 16-point desktop font: each a name, the platform
# theme plugin the program then loads (the KDE one is part of Qt itself), and what makes, in a
# folder, the environment of such a desktop.
DARK_DESKTOPS = (
    ("kde", None, lambda root: kde_desktop(root, DARK_KDE)),
    ("gtk", "libqgtk3.so", lambda root: gtk_desktop(
        root, "gtk-theme-name=Adwaita\ngtk-application-prefer-dark-theme=1\n",
        environment={"GTK_THEME": "Adwaita:dark"})),
    ("qt6ct", "libqt6ct.so", lambda root: qt6ct_desktop(
        root, "[Appearance]\ncolor_scheme_path=/usr/share/qt6ct/colors/darker.conf\n"
        "custom_palette=true\n")),
    # GNOME with its dark style: Qt's own GNOME theme reads the colour scheme from the settings
    # portal, which then says dark.
    ("gnome", None, lambda root: gnome_desktop(root, dark=True)),
)


def kde_font(family, points):
    return lambda root: kde_desktop(
        root, f"[General]\nfont={family},{points},-1,5,50,0,0,0,0,0\n")


def gtk_font(family, points):
    return lambda root: gtk_desktop(
        root, f"gtk-font-name = {family} {points}\n", f"font-name='{family} {points}'\n")


# Desktop fonts, each a name, the platform theme plugin, what makes such a desktop in a folder,
# and whether the size is large (chosen for reading) or the desktop's own default, at which the
# window keeps its shape: KDE's Noto Sans 10 and GNOME's Cantarell 11, then large sizes in each
# family desktops ship.
DESKTOP_FONTS = (
    ("kde, Noto Sans 10", None, kde_font("Noto Sans", 10), False),
    ("gtk, Cantarell 11", "libqgtk3.so", gtk_font("Cantarell", 11), False),
    ("kde, Liberation Sans 11", None, kde_font("Liberation Sans", 11), False),
    ("kde, DejaVu Sans 16", None, kde_font("DejaVu Sans", 16), True),
    ("gtk, Cantarell 16", "libqgtk3.so", gtk_font("Cantarell", 16), True),
    ("kde, Noto Sans 16", None, kde_font("Noto Sans", 16), True),
)


def picture(window, path, check=True):
    """Writes a picture of the X window `window`, or of the whole screen for "root", to the PNG
    file `path`. With zlib's fastest level: mutter draws its desktop's background as a dithered
    gradient, which made each picture of its screen take a second at ImageMagick's usual level,
    against a few hundredths (for a file a third larger, with the same pixels)."""
    subprocess.run(["import", "-window", window, "-define", "png:compression-level=1", path],
                   check=check, stderr=subprocess.DEVNULL)


def screen_picture(path):
    """The whole screen, the popups on it included."""
    picture("root", path)


def lightness(path, area=None):
    """The mean grey of a picture, or of `area` (width, height, x, y) in it, from 0 to 1."""
    crop = ["-crop", "{}x{}+{}+{}".format(*area)] if area else []
    return float(subprocess.run(["convert", path, *crop, "-colorspace", "Gray", "-format",
                                 "%[fx:mean]", "info:"], capture_output=True, text=True,
                                check=True).stdout)


def darkened(before, after, by, area=None):
    """How many pixels are darker in the second picture than in the first, by more than `by`
    of the way from white to black; only in `area` (width, height, x, y) if given."""
    crop = ["-crop", "{}x{}+{}+{}".format(*area), "+repage"] if area else []
    return float(subprocess.run(["convert", before, after, *crop, "-colorspace", "Gray",
                                 "-compose",
                                 "Minus_Src", "-composite", "-threshold", f"{by:.0%}", "-format",
                                 "%[fx:mean*w*h]", "info:"], capture_output=True, text=True,
                                check=True).stdout)


# The banner's colour, which the window draws nowhere else.
BANNER = "#1C3826"


def colour_count(path, colour):
    """How many pixels of a picture are exactly `colour`."""
    return round(float(subprocess.run(["convert", path, "-fill", "black", "+opaque", colour,
                                       "-fill", "white", "-opaque", colour, "-colorspace",
                                       "Gray", "-format", "%[fx:mean*w*h]", "info:"],
                                      capture_output=True, text=True, check=True).stdout))


def settled_screen_picture(path):
    """The whole screen once the window is shown as it stays: a compositor may show a new window
    growing and fading in, in which the banner shows none of its own colour. The picture is one
    in which it does, in as many pixels as in the picture before."""
    shown = [-1]

    def settled():
        screen_picture(path)
        banner, shown[0] = shown[0], colour_count(path, BANNER)
        return shown[0] > 0 and shown[0] == banner
    wait_for("the window shown as drawn", settled)


def title_bar(picture):
    """A strip of the title bar that Qt draws over the window under Wayland, just above the
    banner's dark top edge, as (width, height, x, y)."""
    # The banner is the one large area of its colour; the erosion leaves out small ones, such as
    # the icon in the title bar, and takes 15 pixels off each edge.
    banner = subprocess.run(["convert", picture, "-fill", "black", "+opaque", BANNER,
                             "-fill", "white", "-opaque", BANNER,
                             "-morphology", "Erode", "Square:15", "-trim",
                             "-format", "%w %h %X %Y", "info:"],
                            capture_output=True, text=True, check=True).stdout.split()
    width, _, x, y = (int(value) for value in banner)
    return width - 60, 12, x + 30, y - 15 - 20


def menu_area(window):
    """The code field's menu on the screen of an X11 session, as (width, height, x, y): what a
    window manager draws around it, such as a shadow, is not the menu's. The menu is the
    program's one visible X window besides its main one."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid",
                            str(window.process.pid)], capture_output=True, text=True).stdout
    for popup in found.split():
        if popup == window.window:
            continue
        geometry = subprocess.run(["xdotool", "getwindowgeometry", popup], capture_output=True,
                                  text=True, check=True).stdout
        x, y = re.search(r"Position: (-?\d+),(-?\d+)", geometry).groups()
        width, height = re.search(r"Geometry: (\d+)x(\d+)", geometry).groups()
        if int(width) > 50 and int(height) > 50:
            return int(width), int(height), int(x), int(y)
    return None


def extents(node):
    """x, y, width, height of a node in its window."""
    box = node.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
    return box.x, box.y, box.width, box.height


def startup_message(text):
    """The kind and the values of a startup notification message, read as a launcher reads one:
    a value ends at its first space unless it is in double quotes, within which a backslash
    takes the next character as it is."""
    kind, _, rest = text.partition(": ")
    values = {}
    index = 0
    while "=" in rest[index:]:
        equals = rest.index("=", index)
        key, index, value, quoted = rest[index:equals].strip(), equals + 1, "", False
        while index < len(rest) and (quoted or rest[index] != " "):
            if quoted and rest[index] == "\\" and index + 1 < len(rest):
                index += 1
                value += rest[index]
            elif rest[index] == '"':
                quoted = not quoted
            else:
                value += rest[index]
            index += 1
        values[key] = value
    return kind, values


# The IDs of launches as GNOME Shell under X11 and Wayland hands them over, with the desktop
# entry's name and its spaces, and as another launcher might, with a quote and a backslash.
GNOME_STARTUP_ID = "gnome-shell/Agent d\u2019impression Vesk/2-12-host_TIME1234"
ODD_STARTUP_ID = 'launcher/say "hi" \\ there_TIME5'


def answering(status, pair="exit 0", install="exit 0"):
    return f'case "$1" in\nstatus) {status};;\npair) {pair};;\ninstall) {install};;\nesac'


REFUSING = answering(UNPAIRED, pair="echo 'Pairing refused' >&2; exit 1")
# Bursts of keys typed in a row: before Return acted on the model, nearly every one was lost.
BURSTS = int(os.environ.get("VESK_E2E_BURSTS", "10"))


def standin(held):
    """A fake agent that runs the stand-in agent that ships, once the test has released the
    gate of the command `held`."""
    return f'if [ "$1" = {held} ]; then {gate(held)}; fi; exec \'{STANDIN}\' "$@"'


class EndToEnd(unittest.TestCase):
    def start(self, agent_body, environment=None, run=None):
        """Starts the program; the pictures of a `run` among several in a case are kept apart."""
        case = self.id().rsplit(".", 1)[-1]
        # The program keeps one window per session: a window that a failed run of the case
        # left open would take this start's place.
        for earlier in self.__dict__.setdefault("windows", []):
            earlier.close()
        window = Window(os.path.join(case, run) if run else case, agent_body, environment)
        self.windows.append(window)
        self.addCleanup(window.close)
        # Shown with the output of a failed run.
        print(f"screens of {window.case}: {window.shots}", file=sys.stderr)
        return window

    def assert_theme_loaded(self, window, plugin):
        """A platform theme that Qt could not load would leave the desktop's settings unread and
        the case proving nothing."""
        if plugin:
            with open(f"/proc/{window.process.pid}/maps", encoding="utf-8") as maps:
                self.assertIn("/platformthemes/" + plugin, maps.read())

    def desktop(self, make):
        """The environment `make` gives in a folder that goes with the case."""
        root = tempfile.mkdtemp(prefix="vesk-e2e-desktop-")
        self.addCleanup(shutil.rmtree, root, ignore_errors=True)
        return make(root)

    def test_unpaired_mac_pairs_and_installs(self):
        window = self.start(answering(UNPAIRED))
        window.wait_for_text("Jumelez cet ordinateur")
        window.focus()
        window.type("abcd 23-45")
        window.press("Return")
        window.wait_for_text("L\u2019agent est install\u00e9")
        texts = window.texts()
        self.assertIn("Il d\u00e9marre avec votre session.", texts)
        self.assertIn("Dans Vesk, ouvrez Ressources, puis Appareils pour ajouter votre imprimante "
                      "et envoyer une page de test.", texts)
        self.assertEqual(window.agent_calls(),
                         [["status", "--json"], ["pair", "ABCD2345"], ["install"]])
        window.press("Return")
        self.assertEqual(window.process.wait(timeout=TIMEOUT), 0)

    def test_refused_code_comes_back_to_the_form(self):
        window = self.start(REFUSING)
        window.submit_refused_code()
        wait_for("the focus back in the code field",
                 lambda: window.field().getState().contains(pyatspi.STATE_FOCUSED))
        self.assertEqual(window.field().queryText().getText(0, -1), "abcd-2345")
        # Selected, so that the next code typed replaces it.
        self.assertEqual(window.field().queryText().getSelection(0), (0, len("abcd-2345")))
        self.assertEqual(window.agent_calls(), [["status", "--json"], ["pair", "ABCD2345"]])
        # Tab reaches the message, which a screen reader then reads.
        subprocess.run(["xdotool", "key", "Tab"], check=True)
        wait_for("the message to hold the focus", lambda: any(
            node.name == REFUSED and node.getState().contains(pyatspi.STATE_FOCUSED)
            for node in window.nodes()))
        # The screen has room for the whole window: nothing scrolls.
        self.assertEqual([node for node in window.nodes()
                          if node.getRole() == pyatspi.ROLE_SCROLL_BAR], [])

    def test_code_and_return_in_one_burst_start_the_pairing(self):
        """Auto-type, a remote desktop typing the clipboard, dictation and a fast typist on a busy
        machine send the code and Return in one burst, no pause between the keys: each burst
        starts the pairing. The agent refuses each code, which brings the form back with the code
        selected, so that the next burst replaces it."""
        window = self.start(REFUSING)
        window.wait_for_text("Jumelez cet ordinateur")
        window.focus()
        for burst in range(1, BURSTS + 1):
            if burst > 1:
                wait_for("the form back, the code selected", lambda: window.field().getState()
                         .contains(pyatspi.STATE_FOCUSED)
                         and window.field().queryText().getSelection(0) == (0, 8))
            else:
                wait_for("the code field to hold the focus", lambda: window.field().getState()
                         .contains(pyatspi.STATE_FOCUSED))
            # Under Wayland the keys reach the compositor's window, which hands them on.
            subprocess.run(["xdotool", "key", "--delay", "0", *"abcd2345", "Return"], check=True)
            wait_for(f"pairing {burst}", lambda: window.agent_commands().count("pair") == burst)
        window.wait_for_text(REFUSED)
        self.assertEqual(window.agent_calls(),
                         [["status", "--json"]] + [["pair", "ABCD2345"]] * BURSTS)

    def test_second_start_brings_the_first_window_forward(self):
        """A launcher clicked twice: the second start asks the first window to come forward,
        handing on its launcher's token, and ends at once, starting no agent. In each phase the
        first window keeps what it shows, and the agent's calls are those of one flow."""
        if WAYLAND:
            launch = {"XDG_ACTIVATION_TOKEN": "launcher-token"}
        else:
            # The X server's time of the click that launched it ends a startup id.
            launch = {"DESKTOP_STARTUP_ID": "launcher-1_TIME1000"}
        for phase in ("checking", "form", "pairing"):
            with self.subTest(phase=phase):
                held = {"checking": "status", "pairing": "pair"}.get(phase, "install")
                window = self.start(standin(held), run=phase)
                if phase == "checking":
                    window.wait_for_text("V\u00e9rification de cet ordinateur")
                    wait_for("the status agent", window.agent_pids)
                else:
                    window.wait_for_text("Jumelez cet ordinateur")
                    window.focus()
                    window.type("abcd-2345")
                    if phase == "pairing":
                        window.press("Return")
                        window.wait_for_text("Jumelage avec Vesk")
                messages = None if WAYLAND else self.root_messages()
                self.assertEqual(window.start_again(launch), 0)
                if messages:
                    # What a window manager is asked for the first window: to activate it at the
                    # time of the launch, and to end the launch's busy feedback. The harness has
                    # none to do it, so the test gives the window the focus itself.
                    wait_for("the requests to the window manager", lambda: all(
                        re.search(r"window 0x0*%x,\s+message_type \S+ \(%s\)"
                                  % (int(window.window), name), messages())
                        for name in ("_NET_ACTIVE_WINDOW", "_NET_STARTUP_INFO_BEGIN")))
                window.focus()
                self.assertEqual(len(window.windows_on_screen()), 1)
                if phase == "checking":
                    window.release("status")
                    window.wait_for_text("Jumelez cet ordinateur")
                    window.type("abcd-2345")
                if phase == "form":
                    self.assertEqual(window.field().queryText().getText(0, -1), "abcd-2345")
                if phase != "pairing":
                    window.press("Return")
                window.release("pair")
                window.release("install")
                window.wait_for_text("L\u2019agent est install\u00e9")
                self.assertEqual(window.agent_commands(), ["status", "pair", "install"])
                self.assertEqual(len(window.windows_on_screen()), 1)
                window.close()

    def root_messages(self):
        """Starts listening to what X clients send to the root window, as a window manager
        does; returns a function that gives what has come so far."""
        descriptor, path = tempfile.mkstemp(prefix="vesk-e2e-root-", suffix=".log")
        self.addCleanup(os.remove, path)
        listener = subprocess.Popen(["xev", "-root", "-event", "substructure", "-event",
                                     "property"], stdout=descriptor, stderr=subprocess.DEVNULL)
        os.close(descriptor)
        self.addCleanup(stop, listener)

        def received():
            with open(path, encoding="utf-8", errors="replace") as log:
                return log.read()

        def listening():
            # Once a change of the root's properties reaches it.
            subprocess.run(["xprop", "-root", "-f", "VESK_E2E_LISTENING", "8s", "-set",
                            "VESK_E2E_LISTENING", "1"], check=True)
            return "(VESK_E2E_LISTENING)" in received()

        wait_for("the listener", listening)
        return received

    def test_character_boxes_are_where_the_characters_are_drawn(self):
        """What a magnifier following the caret and a screen reader's review of the text read:
        the box of each character of the code field, from the bus, is where the window draws
        that character, within a pixel. The code is eight Hs, each drawn in the middle of its
        box in a monospaced face, with a gap between them."""
        if WAYLAND:
            self.skipTest("the pictures are of the compositor's output, not of the window")
        window = self.start(answering(UNPAIRED))
        window.wait_for_text("Jumelez cet ordinateur")
        window.focus()
        window.type("HHHHHHHH")
        text = window.field().queryText()
        # In the window's coordinates, which under a window manager may count from its frame:
        # taken here from the window's own top left, as the picture is of the window alone.
        origin_x, origin_y = extents(window.top_level())[:2]
        boxes = [text.getCharacterExtents(offset, pyatspi.WINDOW_COORDS) for offset in range(8)]
        boxes = [(x - origin_x, y - origin_y, width, height) for x, y, width, height in boxes]
        field_x, field_y, field_width, field_height = extents(window.field())
        field_x, field_y = field_x - origin_x, field_y - origin_y
        shot = os.path.join(window.shots, "field.png")
        picture(window.window, shot)
        # The field's rows, one byte of grey a pixel, darker where there is ink.
        grey = subprocess.run(["convert", shot, "-crop",
                               f"{field_width}x{field_height}+{field_x}+{field_y}", "+repage",
                               "-colorspace", "Gray", "-depth", "8", "gray:-"],
                              capture_output=True, check=True).stdout
        top, bottom = boxes[0][1] - field_y, boxes[0][1] + boxes[0][3] - field_y
        # Inside the field's border and focus ring.
        inked = [4 <= column < field_width - 4
                 and any(grey[row * field_width + column] < 128 for row in range(top, bottom))
                 for column in range(field_width)]
        # Runs of inked columns, left to right: the eight characters, then the caret.
        runs, start = [], None
        for column, ink in enumerate(inked + [False]):
            if ink and start is None:
                start = column
            elif not ink and start is not None:
                runs.append((field_x + start, field_x + column))
                start = None
        self.assertGreaterEqual(len(runs), 8, runs)
        # Reported less drawn, of each character's middle.
        offsets = [box[0] + box[2] / 2 - (left + right) / 2
                   for (left, right), box in zip(runs, boxes)]
        print(f"character boxes off by {offsets}", file=sys.stderr)
        for offset in offsets:
            self.assertLessEqual(abs(offset), 1, offsets)

    def test_paired_mac_only_installs(self):
        window = self.start(answering(PAIRED))
        window.wait_for_text("Cet ordinateur est jumel\u00e9 \u00e0 Vesk.")
        self.assertIsNone(window.field())
        window.focus()
        window.press("Return")
        window.wait_for_text("L\u2019agent est install\u00e9")
        self.assertEqual(window.agent_calls(), [["status", "--json"], ["install"]])

    def test_missing_agent_shows_its_message(self):
        window = self.start(None)
        window.wait_for_text(UNAVAILABLE)
        self.assertIn("Jumelez cet ordinateur", window.texts())

    def test_stripped_variables_never_reach_the_agent(self):
        window = self.start(answering(UNPAIRED), {
            "VESK_PRINT_AGENT_TOKEN": "secret", "VESK_PRINT_AGENT_": "x",
            "VESK_PRINT_AGENTX": "kept", "vesk_print_agent_lower": "kept"})
        window.wait_for_text("Jumelez cet ordinateur")
        seen = window.agent_environment(0)
        self.assertNotIn("VESK_PRINT_AGENT_TOKEN", seen)
        self.assertNotIn("VESK_PRINT_AGENT_", seen)
        self.assertEqual(seen.get("VESK_PRINT_AGENTX"), "kept")
        self.assertEqual(seen.get("vesk_print_agent_lower"), "kept")
        self.assertEqual(seen.get("HOME"), os.environ.get("HOME"))

    def test_closing_while_pairing_lets_the_pairing_end_and_installs_nothing(self):
        window = self.start(standin("pair"))
        window.wait_for_text("Jumelez cet ordinateur")
        window.focus()
        window.type("abcd-2345")
        window.press("Return")
        window.wait_for_text("Jumelage avec Vesk")
        agents = wait_for("the pairing agent", window.agent_pids)
        window.process.send_signal(signal.SIGTERM)
        # The close waits: the window stays, showing its progress and that the close was taken,
        # until the pairing, held until now, has ended.
        window.wait_for_text(CLOSING)
        self.assertIn("Jumelage avec Vesk", window.texts())
        self.assertIsNone(window.process.poll())
        window.release("pair")
        self.assertEqual(window.process.wait(timeout=TIMEOUT), 0)
        self.assertEqual([pid for pid in agents if running(pid)], [])
        self.assertEqual(window.state_lines(), ["paired"])
        self.assertEqual(window.agent_commands(), ["status", "pair"])

    def test_second_close_ends_a_hung_agent(self):
        """An agent that never ends and shrugs off SIGTERM: the second close request ends it,
        then the program, and nothing more is started."""
        hung = "trap '' TERM; while :; do sleep 0.05; done"
        for step, body, screen in (("pairing", answering(UNPAIRED, pair=hung), "Jumelage avec Vesk"),
                                   ("starting", answering(PAIRED, install=hung),
                                    "D\u00e9marrage de l\u2019agent")):
            with self.subTest(step=step), self.start(body, run=step) as window:
                window.wait_for_text("Jumelez cet ordinateur" if step == "pairing"
                                     else "Cet ordinateur est jumel\u00e9 \u00e0 Vesk.")
                window.focus()
                if step == "pairing":
                    window.type("abcd-2345")
                window.press("Return")
                window.wait_for_text(screen)
                agents = wait_for("the agent", window.agent_pids)
                window.process.send_signal(signal.SIGTERM)
                window.wait_for_text(CLOSING)
                window.process.send_signal(signal.SIGTERM)
                self.assertEqual(window.process.wait(timeout=TIMEOUT), 0)
                self.assertEqual([pid for pid in agents if running(pid)], [])
                self.assertEqual(window.agent_commands(),
                                 ["status", "pair" if step == "pairing" else "install"])

    def test_close_signals_never_kill_the_program(self):
        """SIGTERM, again and again, while the program starts and while it ends."""
        window = self.start(answering(UNPAIRED))
        caught = 1 << (signal.SIGTERM - 1)

        def handled():
            with open(f"/proc/{window.process.pid}/status") as status:
                fields = dict(line.split(":", 1) for line in status)
            return int(fields["SigCgt"], 16) & caught

        wait_for("SIGTERM to be caught", handled)
        while window.process.poll() is None:
            window.process.send_signal(signal.SIGTERM)
        self.assertEqual(window.process.wait(), 0)

        window = self.start(answering(PAIRED))
        window.wait_for_text("Cet ordinateur est jumel\u00e9 \u00e0 Vesk.")
        window.focus()
        window.press("Return")
        window.wait_for_text("L\u2019agent est install\u00e9")
        window.press("Return")
        while window.process.poll() is None:
            window.process.send_signal(signal.SIGTERM)
        self.assertEqual(window.process.wait(), 0)

    def test_closing_while_checking_ends_the_query_at_once(self):
        for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=number.name):
                # A status query that the test never lets end.
                window = self.start(standin("status"))
                window.wait_for_text("V\u00e9rification de cet ordinateur")
                agents = wait_for("the status agent", window.agent_pids)
                window.process.send_signal(number)
                self.assertEqual(window.process.wait(timeout=TIMEOUT), 0)
                self.assertEqual([pid for pid in agents if running(pid)], [])
                self.assertEqual(window.state_lines(), [])

    def test_window_identity_matches_the_desktop_entry(self):
        """Docks group the window under its launcher by the X11 class or the Wayland app id."""
        if WAYLAND:
            # The client's side of the protocol, as the Wayland library prints it.
            window = self.start(answering(UNPAIRED), {"WAYLAND_DEBUG": "client"})
            window.wait_for_text("Jumelez cet ordinateur")
            with open(window.errors, encoding="utf-8", errors="replace") as log:
                app_ids = re.findall(r'set_app_id\("([^"]*)"\)', log.read())
            self.assertEqual(app_ids, [os.path.basename(DESKTOP_ENTRY)[:-len(".desktop")]])
            return
        window = self.start(answering(UNPAIRED))
        window.wait_for_text("Jumelez cet ordinateur")
        found = subprocess.run(["xprop", "-id", window.window, "WM_CLASS"],
                               capture_output=True, text=True, check=True).stdout
        # WM_CLASS(STRING) = "instance", "class"
        window_class = found.split("=", 1)[1].split(",")[1].strip().strip('"')
        with open(DESKTOP_ENTRY, encoding="utf-8") as entry:
            declared = [line.split("=", 1)[1].strip() for line in entry
                        if line.startswith("StartupWMClass=")]
        self.assertEqual(declared, [window_class])

    def test_launch_feedback_ends_when_the_window_is_up(self):
        """A launcher's startup ID: under X11 the launch is ended, in a message that the
        launcher reads back as the ID it gave, once the window is up; under Wayland the ID is
        the token the window is activated with. Either way the agent's environment is the one
        the launcher gave the program, but for the startup ID that Qt takes out of it under
        X11."""
        for name, launch in (
                ("GNOME", {"DESKTOP_STARTUP_ID": GNOME_STARTUP_ID}),
                ("GNOME, with a token", {"DESKTOP_STARTUP_ID": GNOME_STARTUP_ID,
                                         "XDG_ACTIVATION_TOKEN": GNOME_STARTUP_ID}),
                ("quote and backslash", {"DESKTOP_STARTUP_ID": ODD_STARTUP_ID})):
            with self.subTest(launch=name):
                self.check_launch(name, launch)

    def check_launch(self, name, launch):
        heard = os.path.join(tempfile.mkdtemp(prefix="vesk-e2e-launch-"), "heard")
        self.addCleanup(shutil.rmtree, os.path.dirname(heard), ignore_errors=True)
        if not WAYLAND:
            with open(heard, "w") as output:
                monitor = subprocess.Popen([STARTUP_MONITOR], stdout=output)
            self.addCleanup(stop, monitor)
            wait_for("the launcher's ears", lambda: open(heard).read().startswith("ready"))
        # Under KWin and mutter, which offer the protocol, the client's side of it shows the
        # token the window is activated with.
        activation = WAYLAND and COMPOSITOR in ("kwin", "mutter")
        environment = dict(launch, WAYLAND_DEBUG="client") if activation else launch
        with self.start(answering(UNPAIRED), environment, run=name) as window:
            window.wait_for_text("Jumelez cet ordinateur")
            if activation:
                token = launch.get("XDG_ACTIVATION_TOKEN", launch["DESKTOP_STARTUP_ID"])

                def activated():
                    with open(window.errors, encoding="utf-8", errors="replace") as log:
                        return re.findall(ACTIVATE_REQUEST, log.read())
                self.assertEqual(wait_for("the window activated", activated), [token])
            seen = window.agent_environment(0)
            self.assertEqual(seen.get("XDG_ACTIVATION_TOKEN"), launch.get("XDG_ACTIVATION_TOKEN"))
            # Nor what the program sets for Qt.
            self.assertNotIn("QT_WAYLAND_DECORATION", seen)
            self.assertEqual(seen.get("DESKTOP_STARTUP_ID"),
                             launch["DESKTOP_STARTUP_ID"] if WAYLAND else None)
            if WAYLAND:
                return
            ended = ("remove", {"ID": launch["DESKTOP_STARTUP_ID"]})
            try:
                wait_for("the launch to be ended", lambda: ended in [
                    startup_message(line) for line in open(heard).read().splitlines()[1:]])
            except AssertionError as error:
                raise AssertionError(f"{error}; heard {open(heard).read()!r}") from None

    def test_dark_desktop_leaves_the_window_light(self):
        """Under a dark colour scheme, the code field's menu and the frame Qt draws stay light."""
        self.addCleanup(SETTINGS.color_scheme, "")
        for desktop, plugin, make in DARK_DESKTOPS:
            SETTINGS.color_scheme("")
            with self.subTest(desktop=desktop), \
                    self.start(answering(UNPAIRED), self.desktop(make), run=desktop) as window:
                window.wait_for_text("Jumelez cet ordinateur")
                self.assert_theme_loaded(window, plugin)
                window.focus()
                wait_for("the code field to hold the focus",
                         lambda: window.field().getState().contains(pyatspi.STATE_FOCUSED))
                before = os.path.join(window.shots, "before-menu.png")
                settled_screen_picture(before)
                if WAYLAND:
                    self.assertGreater(lightness(before, title_bar(before)), 0.7)
                # Held until the menu is up, as a person holds a key: weston grants the menu's
                # grab only for the latest key event, so a release that comes first, as
                # xdotool's instant one does, has the menu dismissed at once.
                subprocess.run(["xdotool", "keydown", "Menu"], check=True)
                after = os.path.join(window.shots, "menu.png")
                # The menu's words darken a few thousand pixels of the white under it; a dark
                # menu of about 300 by 160 would darken tens of thousands.
                wait_for("the menu on screen", lambda: (WAYLAND or menu_area(window)) and (
                    screen_picture(after) or darkened(before, after, 0.1) > 1000))
                subprocess.run(["xdotool", "keyup", "Menu"], check=True)
                area = None if WAYLAND else wait_for("the menu's place", lambda: menu_area(window))
                self.assertLess(darkened(before, after, 0.4, area), 12000)
                # With the field and the clipboard empty, no entry has anything to act on: all
                # are greyed out, in a light grey with no dark edge (a greyed entry drawn in
                # black, or etched in a dark desktop's shade, darkens a thousand pixels or more
                # by nearly half the way to black; weston's pointer, which may come up in the
                # meantime, some fifty).
                self.assertLess(darkened(before, after, 0.45, area), 150)

    def test_window_icon_has_clear_corners(self):
        """Every size of the icon the window manager gets has transparent corners."""
        if WAYLAND:
            self.skipTest("a Wayland compositor takes the icon from the desktop entry")
        window = self.start(answering(UNPAIRED))
        window.wait_for_text("Jumelez cet ordinateur")
        found = subprocess.run(["xprop", "-id", window.window, "-notype", "-f", "_NET_WM_ICON",
                                "32c", "_NET_WM_ICON"], capture_output=True, text=True,
                               check=True).stdout
        # _NET_WM_ICON = width, height, ARGB pixels row by row, then the next size
        values = [int(value) for value in found.split("=", 1)[1].split(",")]
        sizes = []
        while values:
            width, height = values[0], values[1]
            pixels = values[2:2 + width * height]
            values = values[2 + width * height:]
            sizes.append(width)
            for corner in (0, width - 1, width * (height - 1), width * height - 1):
                self.assertEqual(pixels[corner] >> 24, 0, f"{width}×{height}, pixel {corner}")
        self.assertTrue(sizes)

    def test_maximising_neither_ends_nor_upsets_the_window(self):
        window = self.start(answering(UNPAIRED))
        window.wait_for_text("Jumelez cet ordinateur")
        if not WAYLAND:
            # The window keeps its size; the window manager is told not to offer to maximise it.
            found = subprocess.run(["xprop", "-id", window.window, "_MOTIF_WM_HINTS"],
                                   capture_output=True, text=True, check=True).stdout
            # _MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = flags, functions, decorations, ...
            flags, functions = (int(field, 0) for field in found.split("=", 1)[1].split(",")[:2])
            has_functions, maximise = 0x1, 0x10
            self.assertTrue(flags & has_functions, found)
            self.assertFalse(functions & maximise, found)
            return
        # A Wayland compositor may maximise any window, and the frame Qt draws there has a
        # button for it; weston does it on Super+Shift+M, KWin on Meta+Page Up. A window that
        # does not take the size it is given is cut off by the compositor.
        window.focus()
        frame = window.top_level()
        natural = frame.queryComponent().getSize()
        subprocess.run(["xdotool", "key", MAXIMISE[COMPOSITOR]], check=True)
        wait_for("the window to be maximised", lambda: window.process.poll() is not None
                 or frame.queryComponent().getSize()[0] > natural[0])
        self.assertIsNone(window.process.poll(), "the program ended")
        window.screenshot()
        window.type("abcd-2345")
        window.press("Return")
        window.wait_for_text("L\u2019agent est install\u00e9")
        self.assertEqual(window.agent_calls(),
                         [["status", "--json"], ["pair", "ABCD2345"], ["install"]])

    def test_desktop_font_grows_the_text_and_not_the_width(self):
        """A desktop's own font keeps the window's shape: as wide, the banner as high, its title
        on one line. A large one grows the texts, each whole, and the window as wide."""
        default_size, default_rows = self.refused_form("default", {})
        default_boxes = {text: box for box, text in default_rows}
        title = ("label", "Agent d\u2019impression Vesk")
        heading = ("label", "Jumelez cet ordinateur")
        for desktop, plugin, make, large in DESKTOP_FONTS:
            with self.subTest(desktop=desktop):
                size, rows = self.refused_form(desktop, self.desktop(make), plugin)
                boxes = {text: box for box, text in rows}
                self.assertEqual(size[0], default_size[0])
                if not large:
                    # The content starts where it did: the banner is as high.
                    self.assertEqual(boxes[heading][1], default_boxes[heading][1])
                    self.assertLess(boxes[title][3], default_boxes[title][3] * 1.5)
                    continue
                self.assertGreater(size[1], default_size[1])
                for box, (role, text) in rows:
                    if role == "label" and text in (REFUSED, heading[1], "Code de jumelage"):
                        self.assertGreaterEqual(box[3], default_boxes[role, text][3] * 1.5,
                                                text)

    def test_large_text_grows_the_text_once(self):
        """GNOME's Large Text, a text scaling factor of 1.25 beside a desktop font of Cantarell
        11. Under X11 the desktop hands it to every program as its fonts' resolution (Xft.dpi
        120), at which Qt draws the whole window; under Wayland the program reads it from the
        settings portal. Either way the text is drawn 1.25 times larger, and only once."""
        default = self.drawn_heading_height("factor 1")
        SETTINGS.answer("1.25")
        self.addCleanup(SETTINGS.answer, "")
        if not WAYLAND:
            subprocess.run(["xprop", "-root", "-f", "RESOURCE_MANAGER", "8s", "-set",
                            "RESOURCE_MANAGER", "Xft.dpi:\t120\n"], check=True)
            self.addCleanup(subprocess.run, ["xprop", "-root", "-remove", "RESOURCE_MANAGER"],
                            check=True)
        large = self.drawn_heading_height("factor 1.25")
        self.assertGreaterEqual(large / default, 1.15)
        self.assertLessEqual(large / default, 1.35)

    def drawn_heading_height(self, run):
        """The height of the pairing form's heading under a GNOME desktop with Cantarell 11, in
        the screen's pixels."""
        cantarell = self.desktop(gtk_font("Cantarell", 11))
        with self.start(answering(UNPAIRED), cantarell, run=run) as window:
            window.wait_for_text("Jumelez cet ordinateur")
            self.assert_theme_loaded(window, "libqgtk3.so")
            heading = [node for node in window.nodes() if node.name == "Jumelez cet ordinateur"][0]
            scale = 1
            if not WAYLAND:
                # The bus gives sizes in the window's own units, which Qt draws at the scale the
                # fonts' resolution sets.
                geometry = subprocess.run(["xdotool", "getwindowgeometry", window.window],
                                          capture_output=True, text=True, check=True).stdout
                drawn_width = int(re.search(r"Geometry: (\d+)x", geometry).group(1))
                scale = drawn_width / window.top_level().queryComponent().getSize()[0]
            height = extents(heading)[3] * scale
        return height

    def refused_form(self, run, environment, plugin=None):
        """The window's size and its texts' boxes, top to bottom, once a code is refused; checks
        that no text runs into the next one."""
        with self.start(REFUSING, environment, run=run) as window:
            window.submit_refused_code()
            self.assert_theme_loaded(window, plugin)
            rows = sorted(((extents(node), (node.getRoleName(), node.name))
                           for node in window.nodes()
                           if node.getRole() in (pyatspi.ROLE_LABEL, pyatspi.ROLE_TEXT,
                                                 pyatspi.ROLE_PUSH_BUTTON)),
                          key=lambda row: (row[0][1], row[0][0]))
            size = window.top_level().queryComponent().getSize()
            for (above, text), (below, _) in zip(rows, rows[1:]):
                if above[0] < below[0] + below[2] and below[0] < above[0] + above[2]:
                    self.assertLessEqual(above[1] + above[3], below[1], f"{run}: {text!r}")
            window.screenshot()
        return size, rows

    def kwin_frame(self, window):
        """The window's frame, title bar included, and its output, as KWin has them, each as
        (x, y, width, height)."""
        found = kwin_frames(window.process.pid)
        self.assertEqual(len(found), 1, found)
        # Shown with the output of a failed run.
        print(f"{window.case}: KWin has {found[0]}", file=sys.stderr)
        return tuple(found[0]["frame"]), tuple(found[0]["output"])

    def assert_within_output(self, frame, output):
        x, y, width, height = frame
        left, top, output_width, output_height = output
        self.assertGreaterEqual(x, left, f"frame {frame} on output {output}")
        self.assertGreaterEqual(y, top, f"frame {frame} on output {output}")
        self.assertLessEqual(x + width, left + output_width, f"frame {frame} on output {output}")
        self.assertLessEqual(y + height, top + output_height,
                             f"frame {frame} on output {output}")

    def test_growth_stays_on_screen(self):
        """A window placed low on the screen, as a window manager may place it: the refused
        message grows it, and it moves up rather than end below the screen. Under Wayland the
        compositor places it where it fits at its first height, and the window leaves room for
        the title bar the compositor draws and for its growth: KWin tells where the frame is."""
        if WAYLAND and COMPOSITOR != "kwin":
            self.skipTest("a Wayland client neither knows nor chooses where its window is")
        if WAYLAND:
            # Without that room, the window would end below the output at Noto Sans 12 under
            # KWin 5.27, and at 14 under KWin 6.3 too.
            for points in (12, 14):
                with self.subTest(points=points):
                    self.check_growth_under_kwin(points)
            return
        # KDE's Noto Sans 12 at 125 %, where the refused message grows the window.
        window = self.start(REFUSING, {**self.desktop(kde_font("Noto Sans", 12)),
                                       "QT_SCALE_FACTOR": "1.25"})
        window.wait_for_text("Jumelez cet ordinateur")

        def geometry():
            # Where the X server has the window. (xdotool's position counts the window's place
            # within its frame twice where the frame holds it off its corner, as mutter's does.)
            found = subprocess.run(["xwininfo", "-id", window.window],
                                   capture_output=True, text=True, check=True).stdout
            return tuple(int(re.search(rf"{name}: +(-?\d+)", found).group(1)) for name in (
                "Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))

        def frame_bottom():
            # _NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom, where a window manager
            # drew a frame.
            found = subprocess.run(["xprop", "-id", window.window, "_NET_FRAME_EXTENTS"],
                                   capture_output=True, text=True).stdout
            return int(found.split("=")[1].split(",")[3]) if "=" in found else 0

        def bottom():
            _, y, _, height = geometry()
            return y + height + frame_bottom()

        height = geometry()[3]
        # Its bottom some 50 pixels above the screen's, title bar or not.
        subprocess.run(["xdotool", "windowmove", window.window, "100",
                        str(800 - height - 50)], check=True)
        wait_for("the window placed low", lambda: bottom() > 800 - 60)
        window.submit_refused_code()
        wait_for("the window grown", lambda: geometry()[3] > height)
        wait_for("the window on screen", lambda: bottom() <= 800)
        self.assertEqual([node for node in window.nodes()
                          if node.getRole() == pyatspi.ROLE_SCROLL_BAR], [])

    def check_growth_under_kwin(self, points):
        """KDE's Noto Sans at `points` and 125 %: KWin centres the window with its own title
        bar, and the refused message grows it."""
        environment = {**self.desktop(kde_font("Noto Sans", points)), "QT_SCALE_FACTOR": "1.25"}
        with self.start(REFUSING, environment, run=f"Noto Sans {points}") as window:
            window.wait_for_text("Jumelez cet ordinateur")
            placed, _ = wait_for("KWin's frame", lambda: self.kwin_frame(window))
            window.submit_refused_code()

            def grown():
                frame, output = self.kwin_frame(window)
                return frame[3] > placed[3] and (frame, output)

            self.assert_within_output(*wait_for("the window grown", grown))

    def test_small_screen_keeps_every_control_reachable(self):
        """At scale 2 the 1280-wide screen is 640 wide and 360 (weston) or 400 (X) high: the
        content scrolls under the banner. At 2.5 it is 512 wide, narrower than the window's
        530: the column narrows and its texts wrap. Either way the window stays within the
        screen, no text runs past its edge, and the button that Tab reaches is in view."""
        screen_height = 720 if WAYLAND else 800
        for scale in ("2", "2.5"):
            with self.subTest(scale=scale):
                self.check_small_screen(scale, screen_height)

    def check_small_screen(self, scale, screen_height):
        with self.start(REFUSING, {"QT_SCALE_FACTOR": scale}, run="scale " + scale) as window:
            window.submit_refused_code()
            width, height = window.top_level().queryComponent().getSize()
            self.assertLessEqual(width, 1280)
            self.assertLessEqual(height, screen_height)
            self.assertTrue([node for node in window.nodes()
                             if node.getRole() == pyatspi.ROLE_SCROLL_BAR])
            # In the window's coordinates, which under a window manager may count from its frame.
            left, top = extents(window.top_level())[:2]
            for node in window.nodes():
                if node.getRole() in (pyatspi.ROLE_LABEL, pyatspi.ROLE_TEXT,
                                      pyatspi.ROLE_PUSH_BUTTON):
                    x, _, w, _ = extents(node)
                    self.assertLessEqual(x + w, left + width, node.name)
            button = [node for node in window.nodes()
                      if node.getRole() == pyatspi.ROLE_PUSH_BUTTON][0]

            for _ in range(4):
                if button.getState().contains(pyatspi.STATE_FOCUSED):
                    break
                before = window.focused()
                subprocess.run(["xdotool", "key", "Tab"], check=True)
                wait_for("the focus to move on", lambda: window.focused() != before)
            self.assertTrue(button.getState().contains(pyatspi.STATE_FOCUSED))
            window.screenshot()
            x, y, w, h = extents(button)
            self.assertGreaterEqual(y, top)
            self.assertLessEqual(y + h, top + height)
            if WAYLAND and COMPOSITOR == "kwin":
                # The window's size counts none of the title bar KWin draws, nor the scale.
                self.assert_within_output(*self.kwin_frame(window))

if __name__ == "__main__":
    unittest.main(verbosity=2)
