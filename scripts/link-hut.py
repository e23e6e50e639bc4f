#!/usr/bin/env python3
"""Runs a terminal program (LinkHut, Ableton Link's reference peer) in a pseudo-terminal, for
scripts/link-test.sh and scripts/measure-link.sh.

    link-hut.py KEYS SCREEN -- COMMAND...

Keys written to the FIFO KEYS are typed into the program; everything it prints goes to the file
SCREEN. Ends when the program ends, or on SIGTERM (the program is sent 'q' and then ended).
"""
import os
import pty
import select
import signal
import sys
import time


def main():
    if len(sys.argv) < 5 or sys.argv[3] != "--":
        sys.exit("usage: link-hut.py KEYS SCREEN -- COMMAND...")
    keys_path, screen_path, command = sys.argv[1], sys.argv[2], sys.argv[4:]
    pid, terminal = pty.fork()
    if pid == 0:
        os.execvp(command[0], command)
    # Opened for reading and writing, so the FIFO never reads as ended between writers.
    keys = os.open(keys_path, os.O_RDWR | os.O_NONBLOCK)
    stop = []
    signal.signal(signal.SIGTERM, lambda *_: stop.append(True))
    with open(screen_path, "wb", buffering=0) as screen:
        while not stop:
            try:
                ready, _, _ = select.select([terminal, keys], [], [], 0.2)
            except InterruptedError:
                continue
            if terminal in ready:
                try:
                    data = os.read(terminal, 65536)
                except OSError:
                    break
                if not data:
                    break
                screen.write(data)
            if keys in ready:
                os.write(terminal, os.read(keys, 64))
        try:
            os.write(terminal, b"q")
        except OSError:
            pass
    for _ in range(20):
        done, _ = os.waitpid(pid, os.WNOHANG)
        if done:
            return
        time.sleep(0.05)
    os.kill(pid, signal.SIGKILL)
    os.waitpid(pid, 0)


if __name__ == "__main__":
    main()
