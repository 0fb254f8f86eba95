#!/usr/bin/env python3
"""Runs a command on a fresh pseudo-terminal that nobody types into, and
shows what it printed there without the terminal's control sequences.
wine gives a program a console only when it starts on a terminal.
    onpty.py COMMAND [ARGS...]   (exits with the command's status)"""
import os
import re
import subprocess
import sys

master, slave = os.openpty()
child = subprocess.Popen(sys.argv[1:], stdin=slave, stdout=slave, stderr=slave,
                         start_new_session=True)
os.close(slave)
shown = b""
while True:
    try:
        chunk = os.read(master, 4096)
    except OSError:  # the terminal closes with the last process on it
        break
    if not chunk:
        break
    shown += chunk
status = child.wait()
# The console moves the cursor over blanks; those moves become blanks again.
text = re.sub(rb"\x1b\[([0-9]*)C", lambda m: b" " * int(m.group(1) or 1), shown)
text = re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]", b"", text).replace(b"\r", b"")
sys.stdout.write(text.decode("utf-8", "replace"))
sys.exit(status)
