#!/usr/bin/env python3
"""A speech-dispatcher output module that speaks nothing and writes down what it is asked to say.

speech-dispatcher starts it as any other output module (AddModule in speechd.conf) and talks to
it on its standard input and output in the modules' line protocol, which every release keeps.
Each message it is given goes, as it comes, to the file named by VESK_SPEECH_LOG, one JSON
object a line: {"kind": "speech" | "key" | "character", "text": "..."}. Every message is
reported spoken at once, so that none waits in the server's queue behind another.
"""

import html
import json
import os
import re
import sys

KINDS = {"SPEAK": "speech", "CHAR": "character", "KEY": "key", "SOUND_ICON": None}
# What the server sends as the settings it answers; their lines end with a lone ".".
SETTINGS = {"SET": "203 OK SETTINGS RECEIVED", "AUDIO": "203 OK AUDIO INITIALIZED",
            "LOGLEVEL": "203 OK LOGLEVEL SET"}
TAG = re.compile(r"<[^>]*>")


def answer(*lines):
    sys.stdout.write("".join(line + "\n" for line in lines))
    sys.stdout.flush()


def block():
    """The lines of a message up to the lone "." that ends it; a line that starts with a dot
    has one more in front."""
    lines = []
    for line in sys.stdin:
        line = line.rstrip("\n")
        if line == ".":
            return lines
        lines.append(line[1:] if line.startswith(".") else line)
    sys.exit(0)


def text_of(message):
    """The words of a message, which may come as SSML."""
    return " ".join(html.unescape(TAG.sub("", message)).split())


def main():
    log = open(os.environ["VESK_SPEECH_LOG"], "a", encoding="utf-8", buffering=1)
    for line in sys.stdin:
        command = line.rstrip("\n")
        if command == "INIT":
            answer("299-speech log", "299 OK LOADED SUCCESSFULLY")
        elif command in KINDS:
            answer("202 OK RECEIVING MESSAGE")
            text = text_of("\n".join(block()))
            if KINDS[command] and text:
                log.write(json.dumps({"kind": KINDS[command], "text": text},
                                     ensure_ascii=False) + "\n")
            answer("200 OK SPEAKING", "701 BEGIN", "702 END")
        elif command in SETTINGS:
            answer(f"207 OK RECEIVING {'' if command == 'SET' else command + ' '}SETTINGS")
            block()
            answer(SETTINGS[command])
        elif command == "LIST VOICES":
            answer("200-speech-log\tfr\tnone", "200 OK VOICE LIST SENT")
        elif command.startswith("DEBUG"):
            answer("200 OK DEBUGGING")
        elif command == "QUIT":
            answer("210 OK QUIT")
            return
        elif command not in ("STOP", "PAUSE"):
            answer("300 ERR UNKNOWN COMMAND")


if __name__ == "__main__":
    main()
