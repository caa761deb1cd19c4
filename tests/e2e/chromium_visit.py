#!/usr/bin/env python3
"""Runs Chromium headless on one address and closes it the way a user
would (the DevTools command Browser.close over --remote-debugging-pipe), so
that it writes its cookies, history and session out as it does at exit.
A signal would end it before its cookie store is written.

usage: chromium_visit.py USER_DATA_DIR URL SECONDS
"""
import os
import subprocess
import sys
import time

user_data, url, seconds = sys.argv[1], sys.argv[2], float(sys.argv[3])
to_chrome_r, to_chrome_w = os.pipe()
from_chrome_r, from_chrome_w = os.pipe()


def pipes():
    # Through copies: a descriptor that is 3 or 4 already would keep its
    # close-on-exec flag.
    read_end, write_end = os.dup(to_chrome_r), os.dup(from_chrome_w)
    os.dup2(read_end, 3)
    os.dup2(write_end, 4)


args = ["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
        "--no-first-run", "--disable-background-networking", "--disable-component-update",
        "--disable-sync", "--remote-debugging-pipe", f"--user-data-dir={user_data}", url]
os.makedirs(user_data, exist_ok=True)
with open(user_data.rstrip("/") + ".log", "w") as log:
    proc = subprocess.Popen(args, preexec_fn=pipes, close_fds=False, stdin=subprocess.DEVNULL,
                            stdout=log, stderr=log)
os.close(to_chrome_r)
os.close(from_chrome_w)
time.sleep(seconds)
os.write(to_chrome_w, b'{"id":1,"method":"Browser.close"}\0')
try:
    proc.wait(timeout=30)
except subprocess.TimeoutExpired:
    proc.kill()
    proc.wait()
    sys.exit(1)
