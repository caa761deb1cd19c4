#!/usr/bin/env python3
"""Every source of the programs, read by a second compiler in MSVC mode.

clang, targeting the MSVC ABI (x86_64-pc-windows-msvc: _MSC_VER defined,
-fms-compatibility), parses each program source of the build with the same
definitions and include folders the build uses, through mingw-w64's headers
(no MSVC headers are to be had here) and with language extensions as errors:
variable-length arrays, designated initializers before C++20, statement
expressions, case ranges and the like, which GCC takes without a word and
MSVC refuses. It does not generate code, link, or read the resource scripts.

usage: msvc_mode.py BUILD_DIR SOURCE_DIR   (exit 77: clang is missing)
"""
import json
import os
import shlex
import shutil
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

build, source = (os.path.realpath(p) for p in sys.argv[1:3])
clang = shutil.which("clang++")
if not clang:
    print("skipped: clang++ is missing (Debian package clang)")
    sys.exit(77)

here = os.path.dirname(os.path.realpath(__file__))
gcc = subprocess.run(["x86_64-w64-mingw32-g++-posix", "-print-file-name=include/c++"],
                     capture_output=True, text=True, check=True).stdout.strip()
base = [clang, "--target=x86_64-pc-windows-msvc", "-fms-compatibility", "-fms-extensions",
        # mingw-w64's headers take their GCC paths only; __GNUC__ alone, for them.
        "-fgnuc-version=12",
        "-std=c++17", "-pedantic-errors", "-Wno-#warnings", "-fsyntax-only",
        "-nostdinc++", "-isystem", gcc, "-isystem", os.path.join(gcc, "x86_64-w64-mingw32"),
        "-isystem", "/usr/x86_64-w64-mingw32/include",
        "-include", os.path.join(here, "MingwHeaderGaps.h")]

with open(os.path.join(build, "compile_commands.json")) as f:
    entries = json.load(f)

# The programs' own sources: not the tests, not GoogleTest.
programs = ("common", "profile", "shredix", "wizard")
jobs = []
for e in entries:
    path = os.path.realpath(os.path.join(e["directory"], e["file"]))
    rel = os.path.relpath(path, source)
    if not rel.endswith(".cpp") or rel.split(os.sep)[0] not in programs:
        continue
    args = e["arguments"] if "arguments" in e else shlex.split(e["command"])
    keep = []
    i = 0
    while i < len(args):
        a = args[i]
        if a.startswith("@"):  # a response file (CMake's include folders for mingw)
            with open(os.path.join(e["directory"], a[1:])) as rsp:
                args[i + 1:i + 1] = shlex.split(rsp.read())
        elif a in ("-I", "-D", "-isystem") and i + 1 < len(args):
            keep += [a, args[i + 1]]
            i += 1
        elif a.startswith(("-D", "-I")):
            keep.append(a)
        i += 1
    jobs.append((rel, base + keep + [path]))
jobs.sort()
if not jobs:
    print(f"no program sources in {build}/compile_commands.json")
    sys.exit(1)


def check(job):
    rel, cmd = job
    r = subprocess.run(cmd, capture_output=True, text=True, cwd=build)
    return rel, r.returncode, r.stdout + r.stderr


failed = 0
with ThreadPoolExecutor(max_workers=os.cpu_count() or 1) as pool:
    for rel, rc, out in pool.map(check, jobs):
        if rc != 0:
            failed += 1
            print(f"FAIL: {rel}\n{out}")
print(f"{len(jobs) - failed} passed, {failed} failed")
sys.exit(1 if failed else 0)
