"""What the screen reader Orca says while a person goes through the program.

Each flow starts Orca, in French, and the real program from a bundle of its own with a
recording fake agent beside it, all in a private X server, D-Bus session and accessibility bus,
with a private speech server whose only voice, speech_log_module.py, speaks nothing and writes
down every utterance it is given. Keys are typed with xdotool. Orca is heard only through what
it asks the speech server to say, an interface that every release of both keeps. The fake agent answers each command only when the
flow lets it, once Orca has finished reading the screen before, as a person listens to the end
before acting.

A flow expects some utterances of the program's texts, heard in that order, each once, and
nothing said twice in a row. Orca's own words may come around and between them (role names
such as "bouton", the window's title, the echo of typed keys), since they are Orca's to choose.

Each flow prints what was heard and keeps it, with Orca's output and pictures of the screens,
in the artefacts folder; VESK_ORCA_DEBUG=1 keeps Orca's debug log there too (its --debug-file).

Run inside `dbus-run-session`, with the program's path in VESK_PROGRAM, the stand-in agent's in
VESK_STANDIN and the artefacts folder in VESK_ARTIFACTS.
"""

import itertools
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

import pyatspi

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
# Nothing written into the source tree.
sys.dont_write_bytecode = True

from end_to_end import ARTIFACTS, PAIRED, REFUSED, UNPAIRED, Window, answering  # noqa: E402
from desktop import (TIMEOUT, Ended, choose_desktop, gate,  # noqa: E402
                     start_accessibility_bus, start_x_server, stop, wait_for)

VOICE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "speech_log_module.py")


def private_pids():
    """A command prefix that runs Orca as the first process of a PID namespace of its own, with
    a /proc of its own, where this machine allows one; else nothing. Orca's command refuses to
    start while another Orca of the same user runs anywhere on the machine, as it would in
    another test run beside this one. Orca is then stopped through its own process."""
    for prefix in (["unshare", "--pid", "--fork", "--mount-proc", "--kill-child"],
                   ["unshare", "--user", "--map-current-user", "--pid", "--fork",
                    "--mount-proc", "--kill-child"]):
        if subprocess.run(prefix + ["true"], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode == 0:
            return prefix + ["--"]
    return []


ORCA = private_pids() + ["orca"]
# How long Orca has to stay silent for a screen to count as read: a person listens to the end
# before acting.
QUIET = 1.5

# The program's Linux wording: these flows run on Linux only.
HEADING = ("Jumelez cet ordinateur",)
INSTRUCTION = ("Dans Vesk, ouvrez Ressources, puis Appareils. Choisissez Connecter un agent "
               "d\u2019impression.")
PAIRED_TITLE = ("Cet ordinateur est jumel\u00e9 \u00e0 Vesk.",)
PAIRED_HINT = ("Cliquez sur Installer l\u2019agent pour d\u00e9marrer le service avec le jumelage "
               "actuel.")
PAIRING = "Jumelage avec Vesk"
STARTING = "D\u00e9marrage de l\u2019agent"
INSTALLED = "L\u2019agent est install\u00e9"
NEXT_STEPS = ("Dans Vesk, ouvrez Ressources, puis Appareils pour ajouter votre imprimante et "
              "envoyer une page de test.")
FINISH = "Terminer"
FAILED_INSTALL = "L\u2019agent est jumel\u00e9. R\u00e9essayez de d\u00e9marrer le service."
CODE = "abcd-2345"

def setUpModule():
    choose_desktop()
    root = tempfile.mkdtemp(prefix="vesk-spoken-")
    unittest.addModuleCleanup(shutil.rmtree, root, ignore_errors=True)
    # Orca, its speech server and the program keep their settings and sockets here, never in
    # the user's own folders.
    places = {name: os.path.join(root, folder) for name, folder in (
        ("HOME", "home"), ("XDG_CONFIG_HOME", "config"), ("XDG_DATA_HOME", "data"),
        ("XDG_CACHE_HOME", "cache"), ("XDG_RUNTIME_DIR", "runtime"))}
    for path in places.values():
        os.makedirs(path, mode=0o700)
    os.environ.update(places)
    os.environ["GSETTINGS_BACKEND"] = "memory"
    # The speech server needs a sound device that takes whatever it is given.
    with open(os.path.join(places["HOME"], ".asoundrc"), "w") as file:
        file.write("pcm.!default { type null }\n")
    speechd = os.path.join(places["XDG_CONFIG_HOME"], "speech-dispatcher")
    os.makedirs(speechd)
    # Its one voice writes down what it is given, as Orca gave it: the server spells out no
    # punctuation itself.
    with open(os.path.join(speechd, "speechd.conf"), "w") as file:
        file.write(f'AddModule "speech-log" "{VOICE}" ""\nDefaultModule "speech-log"\n'
                   'SymbolsPreproc "no"\nAudioOutputMethod "alsa"\n')
    Speech.path = os.path.join(root, "said.jsonl")
    open(Speech.path, "w").close()

    server, os.environ["DISPLAY"] = start_x_server("1024x768")
    unittest.addModuleCleanup(stop, server)
    unittest.addModuleCleanup(stop, start_accessibility_bus())
    logs = os.path.join(ARTIFACTS, "speech-dispatcher")
    shutil.rmtree(logs, ignore_errors=True)
    os.makedirs(logs)
    Speech.logs = logs
    Speech.server = start(
        ["speech-dispatcher", "--run-single", "--timeout", "0", "--log-dir", logs],
        env=dict(os.environ, VESK_SPEECH_LOG=Speech.path), stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL)
    socket = os.path.join(places["XDG_RUNTIME_DIR"], "speech-dispatcher", "speechd.sock")
    wait_for("the speech server", lambda: Speech.alive() and os.path.exists(socket))


def start(command, **options):
    """Starts a process that the module's end stops, whatever happens before."""
    process = subprocess.Popen(command, **options)
    unittest.addModuleCleanup(stop, process)
    return process


class Speech:
    """The speech server and what its voice has been given, one JSON object a line."""

    path = None
    logs = None
    server = None

    @classmethod
    def alive(cls):
        if cls.server.poll() is not None:
            raise Ended(f"the speech server has ended (status {cls.server.returncode}); its "
                        f"logs are in {cls.logs}")
        return True

    @classmethod
    def lines(cls):
        with open(cls.path, encoding="utf-8") as file:
            lines = file.read().split("\n")
        # The last line may be half written.
        return lines[:-1]


class Orca:
    """Orca, speaking French, and what it has said since it started."""

    def __init__(self, folder):
        self.start = len(Speech.lines())
        debug = (["--debug-file", os.path.join(folder, "orca-debug.log")]
                 if os.environ.get("VESK_ORCA_DEBUG") else [])
        self.log = os.path.join(folder, "orca-output.log")
        self.output = open(self.log, "w")
        self.process = subprocess.Popen(
            ORCA + debug, env=dict(os.environ, LANGUAGE="fr"), stdin=subprocess.DEVNULL,
            stdout=self.output, stderr=subprocess.STDOUT)
        # It says so when it is ready.
        wait_for("Orca to start", self.said)

    def alive(self):
        """Fails at once, with what Orca wrote, when it has ended."""
        if self.process.poll() is not None:
            with open(self.log, errors="replace") as file:
                output = file.read()[-4000:]
            raise Ended(f"Orca has ended (status {self.process.returncode}); it wrote:\n"
                        + output)
        return Speech.alive()

    def said(self):
        """Everything so far, as (kind, text): kind is "speech", or "key" or "character" for
        what the speech server was given as a key or a character."""
        self.alive()
        return [(entry["kind"], entry["text"])
                for entry in map(json.loads, Speech.lines()[self.start:])]

    def wait_until_quiet(self):
        """Returns once Orca has said nothing for QUIET seconds."""
        count, since = len(self.said()), time.monotonic()
        deadline = since + TIMEOUT
        while time.monotonic() - since < QUIET:
            if time.monotonic() > deadline:
                raise AssertionError("Orca never stopped speaking")
            time.sleep(0.1)
            now = len(self.said())
            if now != count:
                count, since = now, time.monotonic()

    def close(self):
        # Orca, not the namespace's keeper, which passes on no signal, is asked to end.
        inner = []
        if ORCA[0] == "unshare":
            try:
                with open(f"/proc/{self.process.pid}/task/{self.process.pid}/children") as file:
                    inner = [int(pid) for pid in file.read().split()]
            except OSError:
                pass
        for pid in inner:
            os.kill(pid, signal.SIGTERM)
        # It can hang once the program it was reading has gone.
        stop(self.process)
        self.output.close()


def find(phrase, heard, start):
    """Where `phrase` ends, first heard at or after `start`, an (utterance, offset) pair."""
    index, offset = start
    for number in range(index, len(heard)):
        found = heard[number].find(phrase, offset if number == index else 0)
        if found >= 0:
            return number, found + len(phrase)
    return None


class AnyOrder:
    """Steps heard in whatever order, all of them after the step before and before the step
    after."""

    def __init__(self, *steps):
        self.steps = steps


def match(step, heard, start):
    """Where `step` ends, heard from `start` on, and the phrases that made it; None if unheard.
    A step is a phrase, a tuple of phrases any one of which will do, a list of steps heard in
    that order, or AnyOrder."""
    if isinstance(step, str):
        end = find(step, heard, start)
        return (end, [step]) if end else None
    if isinstance(step, tuple):
        found = [(end, [phrase]) for phrase in step for end in [find(phrase, heard, start)] if end]
        return min(found, default=None)
    if isinstance(step, list):
        at, phrases = start, []
        for inner in step:
            result = match(inner, heard, at)
            if result is None:
                return None
            at, phrases = result[0], phrases + result[1]
        return at, phrases
    found = [match(list(order), heard, start) for order in itertools.permutations(step.steps)]
    return min((result for result in found if result), default=None)


def describe(step):
    if isinstance(step, str):
        return repr(step)
    if isinstance(step, tuple):
        return " or ".join(map(repr, step))
    if isinstance(step, list):
        return " then ".join(map(describe, step))
    return "in any order: " + "; ".join(map(describe, step.steps))


def judge(expected, said):
    """What is wrong with what was said, given what was expected: a list of lines, empty when
    all is well."""
    # The echo of typed keys is the person's own doing.
    heard = [text for kind, text in said if kind == "speech"]
    problems = []
    at, phrases = (0, 0), []
    for step in expected:
        result = match(step, heard, at)
        if result is None:
            problems.append("not heard after what came before: " + describe(step))
        else:
            at, found = result
            phrases += found
    for phrase in phrases:
        times = sum(text.count(phrase) for text in heard)
        if times > 1:
            problems.append(f"heard {times} times: {phrase!r}")
    # Orca names a widget again each time the focus comes back to it; said again at once, the
    # same words come from two events for one change.
    for before, after in zip(heard, heard[1:]):
        if before == after:
            problems.append(f"spoken twice in a row: {after!r}")
    return problems


def held(name, body):
    """A fake agent command that waits until the test releases it: each screen stays until Orca
    has finished reading it, and the window is active before the first one."""
    return f"{gate(name)}; {body}"


class Flow:
    """Goes through one flow in setUp, so that a fault of the harness is an error, never an
    expected failure; the test then judges what Orca said."""

    agent = None
    expected = []

    def setUp(self):
        self.folder = os.path.join(ARTIFACTS, type(self).__name__)
        shutil.rmtree(self.folder, ignore_errors=True)
        os.makedirs(self.folder)
        self.orca = Orca(self.folder)
        self.addCleanup(self.orca.close)
        self.orca.wait_until_quiet()
        before = len(self.orca.said())
        self.window = Window(os.path.join(type(self).__name__, "screens"), self.agent)
        self.addCleanup(self.window.close)
        # As a window manager would, before the agent has answered.
        self.window.focus()
        wait_for("the window to be active", lambda: any(
            top.getState().contains(pyatspi.STATE_ACTIVE) for top in self.window.application))
        self.release("status")
        self.go()
        self.orca.wait_until_quiet()
        self.said = self.orca.said()[before:]
        with open(os.path.join(self.folder, "utterances.txt"), "w", encoding="utf-8") as file:
            file.writelines(f"{kind}\t{text}\n" for kind, text in self.said)

    def go(self):
        """What the person does, once the window has appeared."""
        raise NotImplementedError

    def release(self, command):
        self.window.release(command)

    def wait_for_one_of(self, texts):
        wait_for(" or ".join(map(repr, texts)), lambda: set(texts) & set(self.window.texts()))
        self.window.screenshot()
        self.orca.wait_until_quiet()

    def wait_for_text(self, text):
        self.window.wait_for_text(text)
        self.orca.wait_until_quiet()

    def type_code(self):
        self.window.type(CODE)
        self.orca.wait_until_quiet()

    def check_heard(self):
        problems = judge(self.expected, self.said)
        report = [f"{type(self).__name__}: Orca said"]
        report += [f"  {kind:9} {text!r}" for kind, text in self.said]
        report += ["expected, in order:"] + [f"  {describe(step)}" for step in self.expected]
        report += ["problems:"] + [f"  {problem}" for problem in problems or ["none"]]
        print("\n".join(report), file=sys.stderr)
        if problems:
            self.fail("\n".join(problems))


class UnpairedComputerPairsAndInstalls(Flow, unittest.TestCase):
    agent = answering(held("status", UNPAIRED), pair=held("pair", "exit 0"),
                      install=held("install", "exit 0"))
    expected = [HEADING, INSTRUCTION, PAIRING, STARTING, AnyOrder([INSTALLED, NEXT_STEPS], FINISH)]

    def go(self):
        self.wait_for_one_of(HEADING)
        self.type_code()
        self.window.press("Return")
        self.wait_for_text(PAIRING)
        self.release("pair")
        self.wait_for_text(STARTING)
        self.release("install")
        self.wait_for_text(INSTALLED)
        self.window.press("Return")
        self.assertEqual(self.window.process.wait(timeout=TIMEOUT), 0)

    def test_what_orca_says(self):
        self.check_heard()


class RefusedCodeComesBackToTheForm(Flow, unittest.TestCase):
    agent = answering(held("status", UNPAIRED),
                      pair=held("pair", "echo 'Pairing refused' >&2; exit 1"))
    expected = [HEADING, INSTRUCTION, PAIRING, AnyOrder(REFUSED, CODE)]

    def go(self):
        self.wait_for_one_of(HEADING)
        self.type_code()
        self.window.press("Return")
        self.wait_for_text(PAIRING)
        self.release("pair")
        self.wait_for_text(REFUSED)

    def test_what_orca_says(self):
        self.check_heard()


class PairedComputerOnlyInstalls(Flow, unittest.TestCase):
    agent = answering(held("status", PAIRED), install=held("install", "exit 0"))
    expected = [PAIRED_TITLE, PAIRED_HINT, STARTING, AnyOrder([INSTALLED, NEXT_STEPS], FINISH)]

    def go(self):
        self.wait_for_one_of(PAIRED_TITLE)
        self.window.press("Return")
        self.wait_for_text(STARTING)
        self.release("install")
        self.wait_for_text(INSTALLED)

    def test_what_orca_says(self):
        self.check_heard()


class FailedInstallComesBackToTheForm(Flow, unittest.TestCase):
    agent = answering(held("status", PAIRED), install=held("install", "exit 1"))
    expected = [PAIRED_TITLE, PAIRED_HINT, STARTING, FAILED_INSTALL]

    def go(self):
        self.wait_for_one_of(PAIRED_TITLE)
        self.window.press("Return")
        self.wait_for_text(STARTING)
        self.release("install")
        self.wait_for_text(FAILED_INSTALL)

    def test_what_orca_says(self):
        self.check_heard()


if __name__ == "__main__":
    unittest.main(verbosity=2)
