#!/usr/bin/env python3
"""The preview of the Auto-Cleaner against the run that follows it.

  preview_check.py run EXE SETTINGS RECORDS
      starts `wine EXE /PREVIEW`, hands it the settings, keeps its standard
      input open until the last record and writes the records it gave to
      RECORDS; fails unless the preview says it is complete.
  preview_check.py paths RECORDS > PATHS
      the paths of the files, folders and links the preview listed, each
      with the Linux path it names in this prefix (WINEPREFIX's drive
      letters), separated by a tab.
  preview_check.py snapshot ROOT... > LISTING
      every file, folder and link under the roots with a hash of its bytes.
  preview_check.py regkeys REGFILE > KEYS
      each key of a registry file of the prefix (system.reg, user.reg) with a
      hash of its values, without the times Wine stamps on it.
  preview_check.py regset EXPORT > SET
      the keys and values of a `reg export` file, one per line.
  preview_check.py samelog RECORDS LOG [--unforeseen TEXT] [--wiped-drives]
      only the log's lines against the preview's (as compare does).
  preview_check.py compare RECORDS PATHS BEFORE AFTER REGBEFORE REGAFTER LOG [OPTION...]
      what the run destroyed (BEFORE minus AFTER, the registry before minus
      after) equals what the preview listed, entry for entry; the log's lines
      (without the lines that carry the time) equal the preview's. An entry
      the run destroyed and the system made again under the same name (a
      new inode: WinINet's index files) counts as destroyed.
      What a preview cannot know, said by options:
        --remade REGEX      new entries the system made during the run (WinINet's
                            cache containers, made again when its index is asked)
        --unforeseen TEXT   a line of the run's log that only the attempt shows
                            (a call the platform does not implement); it and the
                            empty line after it are left out, and the summary that
                            follows is compared on what was done, not the total
        --wiped-drives      the summary of a completed wipe ("N of N blocks
                            (100%)") depends on the fill files the wipe makes;
                            the preview gives the drive with its free space instead
"""
import hashlib
import os
import re
import subprocess
import sys
import threading


def parse_record(line):
    fields = line.rstrip("\n").split("\t")
    if len(fields) != 4:
        raise ValueError("not a record: %r" % line)

    def unescape(text):
        return re.sub(r"\\(.)", lambda m: {"\\": "\\", "t": "\t", "n": "\n", "r": "\r"}[m.group(1)], text)

    return fields[0], int(fields[1]), unescape(fields[2]), unescape(fields[3])


def run(exe, settings, out):
    process = subprocess.Popen(["wine", exe, "/PREVIEW"], stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    process.stdin.write(open(settings, "rb").read())
    process.stdin.flush()
    lines = []
    timer = threading.Timer(300, process.kill)
    timer.start()
    for raw in process.stdout:
        line = raw.decode("utf-8")
        lines.append(line)
        if line.startswith("E\t"):
            break
    timer.cancel()
    process.stdin.close()
    process.wait(timeout=60)
    with open(out, "w", encoding="utf-8") as f:
        f.writelines(lines)
    if not lines or parse_record(lines[-1])[:2] != ("E", 1):
        sys.exit("the preview did not complete (exit %s, last: %r)" % (process.returncode, lines[-1:]))


def paths(records_file):
    for line in open(records_file, encoding="utf-8"):
        kind, _, text, _ = parse_record(line)
        if kind in "FDN":
            print("%s\t%s" % (text, unix_path(text)))


def unix_path(windows):
    # A drive letter is a link in the prefix's dosdevices folder; each name is
    # looked up as Wine looks it up: itself, or else the one entry that differs
    # from it only in letter case.
    match = re.match(r"^([A-Za-z]):\\(.*)$", windows)
    if not match:
        sys.exit("not a path on a drive letter: %r" % windows)
    path = os.path.join(os.environ["WINEPREFIX"], "dosdevices", match.group(1).lower() + ":")
    for name in [name for name in match.group(2).split("\\") if name]:
        if not os.path.lexists(os.path.join(path, name)) and os.path.isdir(path):
            same = [entry for entry in os.listdir(path) if entry.lower() == name.lower()]
            if len(same) == 1:
                name = same[0]
        path = os.path.join(path, name)
    return path


def snapshot(roots):
    for root in roots:
        for folder, dirs, files in os.walk(root):
            for name in sorted(dirs):
                path = os.path.join(folder, name)
                print("%s:%d\t%s" % ("link" if os.path.islink(path) else "dir", os.lstat(path).st_ino, path))
            for name in sorted(files):
                path = os.path.join(folder, name)
                if os.path.islink(path):
                    print("link\t%s" % path)
                    continue
                with open(path, "rb") as f:
                    digest = hashlib.sha256(f.read()).hexdigest()
                print("%s:%d\t%s" % (digest, os.lstat(path).st_ino, path))


def regkeys(path):
    keys = {}
    key = None
    for line in open(path, encoding="utf-8", errors="surrogateescape"):
        line = line.rstrip("\n")
        if line.startswith("["):
            key = line[:line.rindex("]") + 1]
            keys[key] = hashlib.sha256()
        elif key and not line.startswith("#time="):
            keys[key].update(line.encode("utf-8", "surrogateescape") + b"\n")
    for key in sorted(keys):
        print("%s\t%s" % (keys[key].hexdigest(), key))


def regset(export):
    raw = open(export, "rb").read()
    text = raw.decode("utf-16") if raw[:2] in (b"\xff\xfe", b"\xfe\xff") else raw.decode("utf-8", "replace")
    key = None
    entries = set()
    for line in text.splitlines():
        if line.startswith("[") and line.endswith("]"):
            key = line[1:-1]
            entries.add("K\t" + key)
        elif key and line.startswith('"'):
            name = re.match(r'"((?:[^"\\]|\\.)*)"=', line)
            if name:
                entries.add("V\t%s\t%s" % (key, name.group(1).replace('\\\\', '\\').replace('\\"', '"')))
        elif key and line.startswith("@="):
            entries.add("V\t%s\t" % key)
    for entry in sorted(entries):
        print(entry)


def read_listing(path):
    listing = {}
    for line in open(path, encoding="utf-8", errors="surrogateescape"):
        kind, name = line.rstrip("\n").split("\t", 1)
        listing[name] = kind
    return listing


def time_line(line):
    return re.search(r" started \d\d/\d\d/\d\d at \d\d:\d\d:\d\d$", line) or line.startswith("Shredixing finished ")


def compare_log(records, log_file, unforeseen=(), wiped_drives=False):
    """The run's log lines (without those that carry the time) against the
    preview's, in order; the differences, as problems."""
    problems = []
    logged = [l.rstrip("\r\n") for l in open(log_file, encoding="utf-8", errors="replace")][1:]
    logged = [l for l in logged if not time_line(l)]
    previewed = [text for kind, _, text, _ in records if kind == "L"]
    summary = re.compile(r"^(Successfully processed \d+ of )\d+ (items) \(\d+%\)$")
    kept, loose, skip_blank = [], False, False
    for line in logged:
        if skip_blank and line == "":
            skip_blank = False
            continue
        skip_blank = False
        if any(line.startswith(text) for text in unforeseen):
            loose, skip_blank = True, True
            continue
        if wiped_drives and re.match(r"^Successfully processed (\d+) of \1 blocks \(100%\)$", line):
            continue
        if loose and summary.match(line):
            line, loose = summary.sub(r"\1* \2", line), False
            # The preview's matching summary is compared the same way.
            for i, text in enumerate(previewed):
                if summary.match(text) and summary.sub(r"\1* \2", text) == line:
                    previewed[i] = line
                    break
        kept.append(line)
    logged = kept
    if logged != previewed:
        problems.append("the log differs from the preview's lines:")
        import difflib
        problems += ["  " + d for d in difflib.unified_diff(previewed, logged, "preview", "run", lineterm="")]

    return problems


def same_log(records_file, log_file, *options):
    records = [parse_record(l) for l in open(records_file, encoding="utf-8")]
    unforeseen = [options[i + 1] for i, o in enumerate(options) if o == "--unforeseen"]
    problems = compare_log(records, log_file, unforeseen, "--wiped-drives" in options)
    for problem in problems:
        print("FAIL: " + problem)
    sys.exit(1 if problems else 0)


def compare(records_file, paths_file, before_file, after_file, reg_before, reg_after, log_file, *options):
    remade, unforeseen, wiped_drives = [], [], False
    options = list(options)
    while options:
        option = options.pop(0)
        if option == "--remade":
            remade.append(re.compile(options.pop(0)))
        elif option == "--unforeseen":
            unforeseen.append(options.pop(0))
        elif option == "--wiped-drives":
            wiped_drives = True
        else:
            sys.exit("unknown option " + option)
    problems = []
    records = [parse_record(l) for l in open(records_file, encoding="utf-8")]
    unix = {}
    for line in open(paths_file, encoding="utf-8", errors="surrogateescape"):
        windows, path = line.rstrip("\n").split("\t", 1)
        # The drive letters are links themselves: the folder is followed, the last name is not.
        path = os.path.normpath(path)
        unix[windows] = os.path.join(os.path.realpath(os.path.dirname(path)), os.path.basename(path))

    # Files, folders and links: listed == gone.
    listed = {unix[text] for kind, _, text, _ in records if kind in "FDN"}
    before, after = read_listing(before_file), read_listing(after_file)
    inode = lambda kind: kind.split(":")[-1]
    gone = {path for path in before if path not in after or inode(after[path]) != inode(before[path])}
    for path in sorted(listed - gone):
        problems.append("listed by the preview, but the run left it: %s" % path)
    for path in sorted(gone - listed):
        problems.append("destroyed by the run, but not listed by the preview: %s" % path)
    for path in sorted(set(after) - set(before)):
        if not path.endswith("Shredix.log") and not any(r.search(path) for r in remade):
            problems.append("made by the run: %s" % path)
    for path in sorted(set(before) & set(after)):
        if path not in gone and before[path] != after[path] and not path.endswith("Shredix.log"):
            problems.append("changed by the run but kept: %s" % path)

    # Registry: the keys and values the run removed == those the preview listed.
    def entries(path):
        return {line.rstrip("\n").upper() for line in open(path, encoding="utf-8")}

    removed = entries(reg_before) - entries(reg_after)
    named = set()
    for kind, _, text, detail in records:
        if kind == "K":
            named.add(("K\t" + text).upper())
            named |= {e for e in removed if e.startswith(("K\t" + text + "\\").upper()) or
                      e.startswith(("V\t" + text + "\t").upper()) or e.startswith(("V\t" + text + "\\").upper())}
        elif kind == "V":
            named.add(("V\t%s\t%s" % (text, detail)).upper())
    for entry in sorted(named - removed):
        problems.append("listed by the preview, but the registry still holds: %s" % entry)
    for entry in sorted(removed - named):
        problems.append("removed from the registry by the run, but not listed: %s" % entry)

    problems += compare_log(records, log_file, unforeseen, wiped_drives)

    for problem in problems:
        print("FAIL: " + problem)
    print("compared %d records, %d paths gone, %d registry entries removed, %d previewed log lines"
          % (len(records), len(gone), len(removed), sum(kind == "L" for kind, _, _, _ in records)))
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    command, args = sys.argv[1], sys.argv[2:]
    {"run": run, "paths": paths, "snapshot": lambda *roots: snapshot(roots), "regset": regset, "regkeys": regkeys, "samelog": same_log, "compare": compare}[command](*args)
