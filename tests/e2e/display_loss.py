"""The display going away under the program: the X server or, with VESK_E2E_SESSION=wayland,
the Wayland compositor ends while the program checks this computer, pairs, or starts the agent's
service, as at a logout. Qt then ends the program from inside its platform plugin; the program
must still end a status query, start no new step, and leave no agent behind but one that is
finishing its own pairing or installation.

With VESK_E2E_RECONNECT=1 the program runs with QT_WAYLAND_RECONNECT set, as in Plasma 6
sessions: a Qt that reconnects (6.6 on, VESK_QT_VERSION) connects again when its compositor
goes, and ends the program only when none answers on its socket, so the same cases hold; and a
compositor restarted on the same socket, which a relay keeps, has the window live on and its
flow go on.

Each case has a display of its own, which it ends. The agent's commands are held by gates that
the test releases. Run inside `dbus-run-session`, with the variables of end_to_end.py.
"""

import os
import shutil
import signal
import sys
import tempfile
import unittest

from end_to_end import (PAIRED, TIMEOUT, UNPAIRED, WAYLAND, Window, answering, choose_desktop,
                        gate, running, start_accessibility_bus, start_compositor,
                        start_settings_portal, start_x_server, stop, wait_for)
from desktop import WaylandRelay  # end_to_end puts the support folder on the path

RECONNECT = WAYLAND and os.environ.get("VESK_E2E_RECONNECT") == "1"
# Whether the program's Qt connects again when its compositor goes.
RECONNECTS = RECONNECT and tuple(
    int(part) for part in os.environ.get("VESK_QT_VERSION", "0.0").split(".")[:2]) >= (6, 6)


def setUpModule():
    choose_desktop()
    # The accessibility bus has a display of its own, which outlives the ones the cases end.
    server, os.environ["DISPLAY"] = start_x_server("640x480")
    unittest.addModuleCleanup(stop, server)
    unittest.addModuleCleanup(stop, start_accessibility_bus())
    start_settings_portal()


class Display:
    """A private X server and, in a Wayland session, a weston shown in it: the display that the
    program started next connects to, until `end` ends it."""

    def __init__(self, relayed=False):
        """`relayed`: the program's socket is a relay's, which outlives the compositor."""
        server, os.environ["DISPLAY"] = start_x_server("1280x800")
        self.processes = [server]
        self.runtime = tempfile.mkdtemp(prefix="vesk-e2e-runtime-")
        os.environ["XDG_RUNTIME_DIR"] = self.runtime
        self.relay = None
        if WAYLAND:
            os.environ["WAYLAND_DISPLAY"] = "vesk-e2e"
            self.socket = "vesk-e2e-compositor" if relayed else "vesk-e2e"
            self.processes.append(start_compositor(self.runtime, self.socket, (1280, 720)))
            if relayed:
                self.relay = WaylandRelay(os.path.join(self.runtime, "vesk-e2e"),
                                          os.path.join(self.runtime, self.socket))

    def restart(self):
        """Kills the compositor and starts another on the same socket."""
        self.end()
        self.processes.append(start_compositor(self.runtime, self.socket, (1280, 720)))

    def end(self):
        """Kills the server the program is a client of."""
        self.processes[-1].kill()
        self.processes[-1].wait()

    def close(self):
        if self.relay:
            self.relay.close()
        for process in reversed(self.processes):
            if process.poll() is None:
                process.kill()
            process.wait()
        shutil.rmtree(self.runtime, ignore_errors=True)


def noticed(window):
    """Waits until Qt has told the program that its display is gone, as it says on standard
    error: a step that ends before then is one the program could not know to be the last."""
    def said():
        with open(window.errors, encoding="utf-8", errors="replace") as log:
            text = log.read()
        return "connection broke" in text or "The Wayland connection" in text
    wait_for("the program to notice that its display is gone", said)


class DisplayLoss(unittest.TestCase):
    def start(self, phase, agent_body, relayed=False):
        display = Display(relayed)
        self.addCleanup(display.close)
        window = Window(os.path.join(type(self).__name__, phase), agent_body,
                        {"QT_WAYLAND_RECONNECT": "1"} if RECONNECT else None)
        self.addCleanup(window.close)
        print(f"screens of {window.case}: {window.shots}", file=sys.stderr)
        return display, window

    def start_pairing(self, phase, relayed=False):
        """Starts the program with a pairing that the test holds, and has it pair: the display,
        the window and the pairing agent's processes."""
        display, window = self.start(phase, answering(UNPAIRED, pair=gate("pair") + "; exit 0"),
                                     relayed)
        window.wait_for_text("Jumelez cet ordinateur")
        window.focus()
        window.type("abcd-2345")
        window.press("Return")
        window.wait_for_text("Jumelage avec Vesk")
        return display, window, wait_for("the pairing agent", window.agent_pids)

    def lose_display(self, display, window, agents, then):
        """Ends the display under the program and, once the program knows it, does `then`;
        the program must then end, and the agent's processes with it."""
        display.end()
        noticed(window)
        then()
        window.process.wait(timeout=TIMEOUT)
        wait_for("the agent to end", lambda: not [pid for pid in agents if running(pid)])

    def test_display_ends_while_checking(self):
        """The status query changes nothing: its agent is ended with the program."""
        display, window = self.start("checking", answering(gate("status") + "; " + UNPAIRED))
        window.wait_for_text("V\u00e9rification de cet ordinateur")
        agents = wait_for("the status agent", window.agent_pids)
        display.end()
        window.process.wait(timeout=TIMEOUT)
        self.assertEqual([pid for pid in agents if running(pid)], [])
        self.assertEqual(window.agent_calls(), [["status", "--json"]])

    def test_display_ends_while_pairing(self):
        """The pairing may finish its step; no installation follows."""
        display, window, agents = self.start_pairing("pairing")
        self.lose_display(display, window, agents, lambda: window.release("pair"))
        self.assertEqual(window.agent_calls(), [["status", "--json"], ["pair", "ABCD2345"]])

    def test_close_after_the_display_ends_while_pairing(self):
        """The display's end was a close request: a close signal after it is the second one,
        which ends the pairing, held until then, and the program; no installation follows."""
        display, window, agents = self.start_pairing("pairing-then-closed")
        self.lose_display(display, window, agents,
                          lambda: window.process.send_signal(signal.SIGTERM))
        self.assertEqual(window.agent_calls(), [["status", "--json"], ["pair", "ABCD2345"]])

    def test_compositor_restarted_while_pairing(self):
        """A compositor restarted on the same socket: a Qt that reconnects keeps the window,
        whose flow goes on, the pairing then the installation, and which still works; another
        Qt ends the program as at any display's end."""
        if not RECONNECT:
            self.skipTest("only a session that asks Qt to reconnect restarts its compositor")
        display, window, agents = self.start_pairing("restarted-while-pairing", relayed=True)
        display.restart()
        noticed(window)
        window.release("pair")
        if not RECONNECTS:
            window.process.wait(timeout=TIMEOUT)
            wait_for("the agent to end", lambda: not [pid for pid in agents if running(pid)])
            self.assertEqual(window.agent_calls(), [["status", "--json"], ["pair", "ABCD2345"]])
            return
        # The installation starts once the pairing's end reaches the window's thread, which is
        # after Qt has connected again: the window is read only then, since what the
        # accessibility bus reads of it while Qt makes it anew stays as it was read.
        wait_for("the installation", lambda: window.agent_calls()
                 == [["status", "--json"], ["pair", "ABCD2345"], ["install"]])
        window.wait_for_text("L\u2019agent est install\u00e9")
        window.press("Return")
        self.assertEqual(window.process.wait(timeout=TIMEOUT), 0)

    def test_display_ends_while_starting(self):
        """The installation may finish its step; the program then ends."""
        display, window = self.start("starting",
                                     answering(PAIRED, install=gate("install") + "; exit 0"))
        window.wait_for_text("Cet ordinateur est jumel\u00e9 \u00e0 Vesk.")
        window.focus()
        window.press("Return")
        window.wait_for_text("D\u00e9marrage de l\u2019agent")
        agents = wait_for("the installing agent", window.agent_pids)
        self.lose_display(display, window, agents, lambda: window.release("install"))
        self.assertEqual(window.agent_calls(), [["status", "--json"], ["install"]])


if __name__ == "__main__":
    unittest.main(verbosity=2)
