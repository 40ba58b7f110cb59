"""Runs the Orca screen reader and writes down everything it speaks.

    orca_speech.py UTTERANCES [DEBUG_LOG]

Each utterance goes to UTTERANCES as it is spoken, one JSON object a line:
{"kind": "speech" | "key" | "character", "text": "..."}. "key" is Orca's echo of a key
the user pressed. DEBUG_LOG, if given, receives Orca's own debug output, line by line, so
that it survives the process being killed.

Orca itself is started without its command-line front end, whose start-up looks for other
Orca processes of the same user on the whole machine and refuses to run beside them.
"""

import json
import logging
import sys

PREFIX = "SPEECH OUTPUT: '"


class Utterances(logging.Handler):
    """Orca passes each utterance to the logger named "speech" before it sends it to the
    speech server."""

    def __init__(self, path):
        super().__init__(logging.INFO)
        self.file = open(path, "w", encoding="utf-8", buffering=1)

    def emit(self, record):
        message = record.getMessage()
        if not message.startswith(PREFIX):
            return
        body = message[len(PREFIX):]
        if record.funcName == "speakKeyEvent":
            # "<key name> <locking state>' <voice>"
            kind, text = "key", body.split("' ", 1)[0].strip()
        else:
            # "<text>'" with, for a voice other than the default one, " voice=<name>" after it.
            kind = "character" if record.funcName == "speakCharacter" else "speech"
            text = body.rpartition("'")[0]
        self.file.write(json.dumps({"kind": kind, "text": text}, ensure_ascii=False) + "\n")


def main():
    utterances, debug_log = sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else None
    # Gtk, which Orca loads, reads the command line too.
    del sys.argv[1:]
    speech = logging.getLogger("speech")
    speech.setLevel(logging.INFO)
    speech.addHandler(Utterances(utterances))

    from orca import debug
    from orca import orca

    if debug_log:
        debug.debugLevel = debug.LEVEL_ALL
        debug.eventDebugLevel = debug.LEVEL_OFF
        debug.debugFile = open(debug_log, "w", encoding="utf-8", buffering=1)

    manager = orca.getSettingsManager()
    manager.activate()
    sys.path.insert(0, manager.getPrefsDir())
    return orca.main()


if __name__ == "__main__":
    sys.exit(main())
