"""The program writes no log: through each flow (an installation, a refused code, a failed
installation, a close), nothing it writes to standard output or standard error holds the code or
a value of the agent's environment, and it creates no file in the user's home folder or the
temporary folder, both fresh folders of the case's own here.

Run inside `dbus-run-session`, with the variables of end_to_end.py.
"""

import os
import shutil
import signal
import sys
import tempfile
import unittest

import end_to_end
from end_to_end import (CLOSING, PAIRED, REFUSING, TIMEOUT, UNPAIRED, WAYLAND, Window,  # noqa: F401
                        answering, gate)


def setUpModule():
    end_to_end.setUpModule()
    # Unset, these are folders under the home folder, where they would be seen.
    for name in ("XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"):
        os.environ.pop(name, None)

MARKER = "vesk-no-log-marker-2f81c7"
CODE = "abcd-2345"
INSTALL_FAILED = "L\u2019agent est jumel\u00e9. R\u00e9essayez de d\u00e9marrer le service."


def files_under(folder):
    return sorted(os.path.relpath(os.path.join(top, name), folder)
                  for top, folders, files in os.walk(folder) for name in folders + files)


class NoLog(unittest.TestCase):
    def start(self, flow, agent_body):
        home = tempfile.mkdtemp(prefix="vesk-e2e-home-")
        temporary = tempfile.mkdtemp(prefix="vesk-e2e-tmp-")
        for folder in (home, temporary):
            self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        environment = {"HOME": home, "TMPDIR": temporary, "VESK_NO_LOG_MARKER": MARKER}
        if not WAYLAND:
            # A desktop session has one; without it Qt itself makes one in the temporary folder
            # and says so, before the program is up.
            runtime = tempfile.mkdtemp(prefix="vesk-e2e-runtime-")
            self.addCleanup(shutil.rmtree, runtime, ignore_errors=True)
            environment["XDG_RUNTIME_DIR"] = runtime
        window = Window(os.path.join(type(self).__name__, flow), agent_body, environment)
        self.addCleanup(window.close)
        print(f"screens of {window.case}: {window.shots}", file=sys.stderr)
        return window, home, temporary

    def assert_nothing_told(self, window, home, temporary, typed):
        """Once the program has ended: what it wrote, and the two folders."""
        with open(window.errors, "rb") as log:
            written = log.read()
        secrets = {typed.encode(), typed.replace("-", "").upper().encode(), MARKER.encode()}
        # Values too short to tell apart from ordinary words ("1", "xcb") prove nothing.
        for call in range(len(window.agent_calls())):
            secrets.update(value.encode() for value in window.agent_environment(call).values()
                           if len(value) >= 8)
        self.assertEqual([secret for secret in secrets if secret in written], [], written)
        self.assertEqual(files_under(home), [])
        self.assertEqual(files_under(temporary), [])

    def test_installation(self):
        window, home, temporary = self.start("installation", answering(UNPAIRED))
        window.wait_for_text("Jumelez cet ordinateur")
        window.focus()
        window.type(CODE)
        window.press("Return")
        window.wait_for_text("L\u2019agent est install\u00e9")
        window.press("Return")
        self.assertEqual(window.process.wait(timeout=TIMEOUT), 0)
        self.assertEqual([call[0] for call in window.agent_calls()], ["status", "pair", "install"])
        self.assert_nothing_told(window, home, temporary, CODE)

    def test_refused_code(self):
        window, home, temporary = self.start("refusal", REFUSING)
        window.submit_refused_code()
        window.process.send_signal(signal.SIGTERM)
        self.assertEqual(window.process.wait(timeout=TIMEOUT), 0)
        self.assert_nothing_told(window, home, temporary, CODE)

    def test_failed_installation(self):
        window, home, temporary = self.start("failure", answering(PAIRED, install="exit 1"))
        window.wait_for_text("Cet ordinateur est jumel\u00e9 \u00e0 Vesk.")
        window.focus()
        window.press("Return")
        window.wait_for_text(INSTALL_FAILED)
        window.process.send_signal(signal.SIGTERM)
        self.assertEqual(window.process.wait(timeout=TIMEOUT), 0)
        self.assert_nothing_told(window, home, temporary, CODE)

    def test_close_while_pairing(self):
        window, home, temporary = self.start(
            "close", answering(UNPAIRED, pair=gate("pair") + "; exit 0"))
        window.wait_for_text("Jumelez cet ordinateur")
        window.focus()
        window.type(CODE)
        window.press("Return")
        window.wait_for_text("Jumelage avec Vesk")
        window.process.send_signal(signal.SIGTERM)
        # Released once the window has taken the close: a pairing that ended first would be one
        # the program could not know to be the last.
        window.wait_for_text(CLOSING)
        window.release("pair")
        self.assertEqual(window.process.wait(timeout=TIMEOUT), 0)
        self.assertEqual([call[0] for call in window.agent_calls()], ["status", "pair"])
        self.assert_nothing_told(window, home, temporary, CODE)


if __name__ == "__main__":
    unittest.main(verbosity=2)
