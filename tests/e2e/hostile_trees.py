#!/usr/bin/env python3
"""Hostile trees: SHREDIX.EXE destroys what was named and nothing else.

Each case is a tree on a fresh loop-mounted ext2 image mapped as drive W:
(beside a bystander folder off the drive that links point into), one target,
one run of SHREDIX.EXE (unattended, answering any message) and one invariant:

  * every file outside the named set keeps its bytes and mode, every link its
    text, every folder outside it stays, and no entry appears that was not
    there before (scratch names, fill files, a file made through a link);
  * every file named is gone from the raw image (its marker lines are absent
    once the image is unmounted), unless another program holds it open or its
    data has another name outside the named set (then it counts as failed);
  * the summary "Successfully processed S of T items (P%)": S is the number of
    named files really destroyed, T - S covers every named file not destroyed
    and every link left, and P is 100 only if nothing named is left;
  * the run ends (its log is not cut off) and a refused target says so.

What is named is worked out on the Linux side with lstat, never following a
link. A folder names every file below it; a link names only itself, and as
Wine cannot remove a link by itself it is left and counted failed (a link the
run may not see, pointing nowhere or at what the run destroys, at least
keeps its folder and so counts once). A file whose data has another name
outside the named set is not destroyed (counted failed). A typed name names
the entry of exactly that name, else the one entry equal to it but for letter
case; it is refused when there are several, or when any part of it is a
device name outside the \\?\ and \??\ forms. Custom items (the
Auto-Cleaner's "Folder1", run as `SHREDIX.EXE CLEAR`) must be absolute; any
other form is refused and counts as one failed item; a folder given as one is
emptied and may stay itself. Any spelling of the
drive's root runs the Disk Wiper, which must clear the free space.

Cases come from a seed (a random tree and a random target: a typed path in
any form, a pattern, a custom item, a drive root) or from the table of fixed
rows (shapes that once slipped through).

usage: hostile_trees.py seeds FIRST LAST    random trees FIRST..LAST
       hostile_trees.py row NAME...         fixed rows
       hostile_trees.py rows                every fixed row
       hostile_trees.py show SEED|ROW       one case, its tree and log printed

Runs inside a test session (WINEPREFIX set, as scripts/test.sh makes one;
tests/e2e/hostile_soak.sh makes one for a run by hand), with SHREDIX_UNIX_BIN
naming the build tree; needs root (loop mounts). Exit
0 when every case held, 1 when one failed (its seed or row, target, what went
wrong and the activity log are printed), 77 when it cannot run here.
"""

import hashlib
import os
import random
import re
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from preview_check import parse_record  # noqa: E402

LETTER = 'W'
PROFILE_KEY = r'HKCU\Software\Quorvane Technologies\Shredix'
INSTALL_KEY = r'HKLM\Software\Quorvane Technologies\Shredix\2.0'
ITEM_VALUES = ['My Temporary Files', 'My Temporary Internet Files', 'My Recycle Bin', 'My Cookies',
               'My Favorites', 'My History', 'My Recently Used Files', 'My Pictures',
               'My Recent Media Player List', 'My Auto-Complete History', 'My Run History',
               'My Find File History', 'My Find Computer History', 'My Network Places History']
DEVICE_BASES = {'aux', 'con', 'nul', 'prn'} | {f'com{i}' for i in range(1, 10)} | \
               {f'lpt{i}' for i in range(1, 10)}
SUMMARY = re.compile(r'^Successfully processed (\d+) of (\d+) (items|blocks) \((\d+)%\)$')
WIPE_LINE = f'Step 1: Disk Wiper is preparing to clean up {LETTER}: drive ...'


def skip(why):
    print(f'skipped: {why}')
    sys.exit(77)


# ---------------------------------------------------------------- the machine

class Machine:
    """The build, the test session's Wine prefix and a scratch folder."""

    def __init__(self):
        self.bin = os.environ.get('SHREDIX_UNIX_BIN') or skip('SHREDIX_UNIX_BIN is not set')
        os.environ.get('WINEPREFIX') or skip('no test session (WINEPREFIX is not set)')
        if os.geteuid() != 0:
            skip('needs root to mount test drives')
        for tool in ('losetup', 'mkfs.ext2', 'mount', 'wine'):
            shutil.which(tool) or skip(f'needs {tool}')
        self.exe = os.path.join(self.bin, 'bin', 'SHREDIX.EXE')
        self.tools = os.path.join(self.bin, 'tests', 'e2e')
        self.work = tempfile.mkdtemp(prefix='sx-hostile.')
        self.install = os.path.join(self.work, 'install')
        os.makedirs(self.install)
        self.drive_link = os.path.join(os.environ['WINEPREFIX'], 'dosdevices', LETTER.lower() + ':')
        self.mounts = []
        self.holders = []
        self.item = ''
        # The installation folder of the session, given back at the end.
        found = re.search(r'AppPath\s+REG_SZ\s+(.*)', self.wine('reg', 'query', INSTALL_KEY, '/v', 'AppPath')
                          .stdout.decode('utf-8', 'replace').replace('\r', ''))
        self.session_install = found.group(1).strip() if found else None
        # Unattended, logged, one pass; no Auto-Cleaner item but the custom
        # one a case sets, no drive to wipe; the log in the installation folder.
        numbers = {'Confirm': 0, 'UI': 0, 'Log': 1, 'Passes': 1, **{name: 0 for name in ITEM_VALUES}}
        self.reg_import([f'[{PROFILE_KEY.replace("HKCU", "HKEY_CURRENT_USER")}]'] +
                        [f'"{name}"=dword:{value:08x}' for name, value in numbers.items()] +
                        ['"Folder1"=-', '"Folder2"=-', '"Wipe Disk  1:"=-', '',
                         f'[{INSTALL_KEY.replace("HKLM", "HKEY_LOCAL_MACHINE")}]',
                         '"AppPath"="' + self.z(self.install).replace('\\', '\\\\') + '"'])
        self.item = None

    # Windows paths of Linux ones, through drive Z: (the whole Linux tree).
    @staticmethod
    def z(path):
        return 'Z:' + path.replace('/', '\\')

    def wine(self, *args, timeout=60):
        return subprocess.run(['wine', *args], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, timeout=timeout)

    def reg(self, *args):
        self.wine('reg', *args)

    def reg_import(self, lines):
        path = os.path.join(self.work, 'profile.reg')
        with open(path, 'w') as f:
            f.write('REGEDIT4\n\n' + '\n'.join(lines) + '\n')
        self.wine('regedit', '/S', self.z(path))

    def profile(self, **numbers):
        for name, value in numbers.items():
            self.reg('add', PROFILE_KEY, '/v', name, '/t', 'REG_DWORD', '/d', str(value), '/f')

    def custom_item(self, item):
        """Folder1 holds the item (None: no custom item); no drive is selected."""
        if item == self.item:
            return
        self.item = item
        if item is None:
            self.reg('delete', PROFILE_KEY, '/v', 'Folder1', '/f')
        else:
            self.reg('add', PROFILE_KEY, '/v', 'Folder1', '/t', 'REG_SZ', '/d', item, '/f')
        for value in ('Folder2', 'Wipe Disk  1:'):
            self.reg('delete', PROFILE_KEY, '/v', value, '/f')

    def set_install_folder(self, present):
        if present:
            self.reg('add', INSTALL_KEY, '/v', 'AppPath', '/t', 'REG_SZ', '/d', self.z(self.install), '/f')
        else:
            self.reg('delete', INSTALL_KEY, '/v', 'AppPath', '/f')

    def mount_ext2(self, image, folder, size_mb):
        """As drive_lib.sh's mount_ext2: a fresh ext2 image with 1 KiB blocks, loop-mounted."""
        with open(image, 'wb') as f:
            f.truncate(size_mb << 20)
        subprocess.run(['mkfs.ext2', '-q', '-F', '-b', '1024', '-m', '0', image], check=True)
        os.makedirs(folder, exist_ok=True)
        if subprocess.run(['mount', '-o', 'loop', image, folder]).returncode != 0:
            skip('loop mount refused')
        self.mounts.append(folder)
        os.rmdir(os.path.join(folder, 'lost+found'))

    def remount(self, folder, options):
        subprocess.run(['sync'])
        subprocess.run(['mount', '-o', 'remount,' + options, folder], check=True)

    def unmount(self, folder):
        """Unmounts (a program still ending may hold the drive a moment); False
        when it stayed busy, and then it is detached all the same."""
        subprocess.run(['sync'])
        self.mounts.remove(folder)
        for _ in range(20):
            if subprocess.run(['umount', folder], stderr=subprocess.DEVNULL).returncode == 0:
                return True
            time.sleep(0.5)
        subprocess.run(['umount', '-l', folder])
        return False

    def map(self, folder):
        """As drive_lib.sh's map: the folder appears as drive W: at once."""
        if os.path.lexists(self.drive_link):
            os.remove(self.drive_link)
        os.symlink(folder, self.drive_link)

    def hold(self, path, sharing=''):
        """Holds a file open (hold_file.exe: no write sharing; 'delete' lets it be
        removed, 'shared' written) until release_all."""
        ready = os.path.join(self.work, f'held{len(self.holders)}')
        process = subprocess.Popen(['wine', os.path.join(self.tools, 'hold_file.exe'), path,
                                    self.z(ready), '120', sharing], stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.holders.append(process)
        for _ in range(200):
            if os.path.exists(ready) or process.poll() is not None:
                break
            time.sleep(0.05)
        return os.path.exists(ready)

    def release_all(self):
        for process in self.holders:
            process.send_signal(signal.SIGTERM)
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        self.holders = []

    def list_names(self, pattern):
        """The names the system's own search finds for a pattern."""
        result = self.wine(os.path.join(self.tools, 'list_names.exe'), pattern)
        return sorted(line for line in result.stdout.decode('utf-8', 'surrogateescape')
                      .replace('\r', '').split('\n') if line)

    def run_shredix(self, argument, folder):
        """One start of SHREDIX.EXE in a current folder, its dialogs answered.
        Returns the exit code (99: did not end in two minutes) and what it showed."""
        try:
            result = self.wine(os.path.join(self.tools, 'run_answering.exe'), self.z(self.exe),
                               folder, argument, timeout=180)
        except subprocess.TimeoutExpired:
            return 99, ''
        return result.returncode, result.stdout.decode('utf-8', 'replace').replace('\r', '')

    def preview(self, item, folder):
        """SHREDIX.EXE /PREVIEW of the Auto-Cleaner with the custom item alone,
        from a current folder (a Linux one): its records, or None when it
        did not complete."""
        settings = ''.join(f'{name}={value}\n' for name, value in
                           [('Confirm', 0), ('UI', 0), ('Log', 1), ('Passes', 1)] +
                           [(name, 0) for name in ITEM_VALUES]) + f'Folder1={item}\n\n'
        process = subprocess.Popen(['wine', self.exe, '/PREVIEW'], stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, cwd=folder)
        records = []
        try:
            process.stdin.write(settings.encode('utf-8', 'surrogateescape'))
            process.stdin.flush()
            timer = threading.Timer(120, process.kill)
            timer.start()
            for raw in process.stdout:
                records.append(parse_record(raw.decode('utf-8', 'surrogateescape')))
                if records[-1][0] == 'E':
                    break
            timer.cancel()
        finally:
            process.stdin.close()
            process.wait(timeout=60)
        return records if records and records[-1][:2] == ('E', 1) else None

    def debuggers(self):
        """Crash debuggers (winedbg --auto) running in this prefix."""
        found = []
        prefix = ('WINEPREFIX=' + os.environ['WINEPREFIX']).encode()
        for pid in filter(str.isdigit, os.listdir('/proc')):
            try:
                with open(f'/proc/{pid}/cmdline', 'rb') as f:
                    if b'winedbg' not in f.read().lower():
                        continue
                with open(f'/proc/{pid}/environ', 'rb') as f:
                    if prefix in f.read().split(b'\0'):
                        found.append(pid)
            except OSError:
                pass
        return found

    def settle(self):
        """Waits (a minute at most) for the debugger a crash started to end: it ends
        the crashed program by its number, which a later program may have taken."""
        for _ in range(120):
            if not self.debuggers():
                return
            time.sleep(0.5)

    def close(self):
        self.release_all()
        if self.session_install:
            self.reg('add', INSTALL_KEY, '/v', 'AppPath', '/t', 'REG_SZ', '/d', self.session_install, '/f')
        else:
            self.reg('delete', INSTALL_KEY, '/v', 'AppPath', '/f')
        if os.path.islink(self.drive_link):
            os.remove(self.drive_link)
        for folder in reversed(self.mounts):
            subprocess.run(['umount', folder])
        shutil.rmtree(self.work, ignore_errors=True)


# --------------------------------------------------------------- names, trees

def upper(name):
    return ''.join(c.upper() for c in name)


def is_device(name):
    return name.split('.')[0].rstrip(' ').lower() in DEVICE_BASES


def is_plain(name):
    """A name Win32 takes as it is: no device name, no trailing dot or blank."""
    return not is_device(name) and not name.endswith(('.', ' '))


def marker(tag):
    return f'SXMARK-{tag}-0123456789abcdef\n'.encode()


def mark(tag):
    """What every marker line of a tag starts with."""
    return f'SXMARK-{tag}-'.encode()


class Tree:
    """A tree made on the drive (paths relative to its root, '/'-separated) and
    beside it, off the drive, the bystander folder (paths starting '@out/')."""

    def __init__(self, drive, outside):
        self.drive = drive
        self.outside = outside
        self.tags = 0
        self.prefix = 't'
        self.holds = []       # files held open during the run, and how (see Machine.hold)
        self.wiped = []       # tags of files deleted before the run (in free space)

    def abs(self, rel):
        if rel.startswith('@out'):
            return self.outside + rel[4:]
        return os.path.join(self.drive, rel) if rel else self.drive

    def folder(self, rel):
        os.makedirs(self.abs(rel), exist_ok=True)

    def file(self, rel, kib=2, readonly=False):
        path = self.abs(rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        self.tags += 1
        line = marker(f'{self.prefix}{self.tags}')
        with open(path, 'wb') as f:
            f.write(line * (kib * 1024 // len(line) + 1))
        if readonly:
            os.chmod(path, 0o444)

    def link(self, rel, text):
        path = self.abs(rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        os.symlink(text.replace('{out}', self.outside).replace('{drive}', self.drive), path)

    def hard(self, rel, existing):
        os.makedirs(os.path.dirname(self.abs(rel)), exist_ok=True)
        os.link(self.abs(existing), self.abs(rel))

    def deleted(self, rel, kib=40):
        """A file deleted the ordinary way before the run: its markers lie in free space."""
        self.file(rel, kib)
        self.wiped.append(f'{self.prefix}{self.tags}')
        subprocess.run(['sync'])
        os.remove(self.abs(rel))
        subprocess.run(['sync'])

    def bystanders(self):
        """The folder off the drive that links point into."""
        self.file('@out/by/file.bin')
        self.file('@out/by/sub/deep.txt')
        self.file('@out/by/Data/r.txt')
        self.folder('@out/empty')


def scan(root):
    """Every entry below root, by lstat: files by hash and mode, links by text."""
    entries = {}

    def walk(folder):
        with os.scandir(folder) as it:
            for entry in sorted(it, key=lambda e: e.name):
                st = entry.stat(follow_symlinks=False)
                if stat.S_ISLNK(st.st_mode):
                    entries[entry.path] = ('link', os.readlink(entry.path))
                elif stat.S_ISDIR(st.st_mode):
                    entries[entry.path] = ('folder',)
                    walk(entry.path)
                else:
                    with open(entry.path, 'rb') as f:
                        digest = hashlib.sha256(f.read()).hexdigest()
                    entries[entry.path] = ('file', digest, stat.S_IMODE(st.st_mode), st.st_ino)
    if os.path.isdir(root):
        walk(root)
    return entries


def ancestry(path):
    """The path and every folder above it."""
    while True:
        yield path
        parent = os.path.dirname(path)
        if parent == path:
            return
        path = parent


def tags_of(path):
    """The marker tags a file holds (its first line tells)."""
    try:
        with open(path, 'rb') as f:
            m = re.match(rb'SXMARK-([^-]+)-', f.read(64))
        return m.group(1).decode() if m else None
    except OSError:
        return None


# ----------------------------------------------------------------- targets

class Target:
    """What the run is given and what that names.

    how: 'argument' (SHREDIX.EXE TEXT) or 'custom' (Folder1 = TEXT, SHREDIX.EXE CLEAR);
    folder: the current folder of the run (a Windows path);
    roots: the entries named (relative paths; [] when nothing is);
    refused: the target must be refused (nothing named, a log line says so);
    wipe: the target is the drive (the Disk Wiper runs)."""

    def __init__(self, how, text, folder=None, roots=(), refused=False, wipe=False):
        self.how, self.text, self.folder = how, text, folder or f'{LETTER}:\\'
        self.roots, self.refused, self.wipe = list(roots), refused, wipe

    def describe(self):
        what = 'argument' if self.how == 'argument' else 'custom item (CLEAR)'
        named = 'refused' if self.refused else 'the drive' if self.wipe else \
            ', '.join(r or '(root)' for r in self.roots) or 'nothing'
        return f"{what} '{self.text}' from {self.folder}: names {named}"


def win(rel):
    return f'{LETTER}:\\' + rel.replace('/', '\\')


def dos_match(pattern, name):
    """A wildcard against a long name: '*' any run, '?' one character, any case
    ('*.*' is everything)."""
    if pattern == '*.*':
        return True
    rx = ''.join('.*' if c == '*' else '.' if c == '?' else re.escape(c) for c in pattern)
    return re.fullmatch(rx, name, re.IGNORECASE | re.DOTALL) is not None


# ----------------------------------------------------------------- random trees

ASCII_NAMES = ['data', 'readme', 'notes', 'old', 'report', 'r.txt', 'photo.jpg', 'letter.doc', 'a',
               'x.bin', 'cache', 'keep.txt', 'Shredix.log', 'index.dat', 'short.lnk', 'X00001.tmp',
               'dir', 'b.txt.bak',
               # Long names whose short (8.3) names match patterns the long names do not:
               # *.doc, *.tmp (the system's search would take them).
               'thesis.docx', 'report.tmpl', 'x.tmpdata', 'data.tmp~', 'old.doc', 'a.tmp']
DEVICE_NAMES = ['aux', 'con', 'nul', 'prn', 'com1', 'lpt1', 'aux.txt', 'con.log', 'nul.bin', 'com1.doc']
OTHER_NAMES = ['Привет', 'Ελληνικά', '日本語', 'café', 'Ærø.txt', 'żółw', 'naïve.txt', 'ключ.doc',
               '😀.bin', 'señor']


def case_variant(rng, name):
    letters = [i for i, c in enumerate(name) if c.upper() != c.lower()]
    if not letters:
        return None
    way = rng.randrange(3)
    if way == 0:
        out = name.upper() if name != name.upper() else name.lower()
    elif way == 1:
        out = name[:1].upper() + name[1:].lower() if name[:1].upper() != name[:1] else name.swapcase()
    else:
        chars = list(name)
        i = rng.choice(letters)
        chars[i] = chars[i].swapcase()
        out = ''.join(chars)
    return out if out != name else None


def decorate(rng, name):
    r = rng.random()
    if r < 0.15:
        return name + '.'
    if r < 0.25:
        return name + ' '
    if r < 0.28:
        return name + '. '
    return name


class RandomCase:
    """A tree and a target drawn from one seed."""

    def __init__(self, seed):
        self.seed = seed
        self.rng = random.Random(seed)

    def fresh_name(self, taken, is_folder=False):
        rng = self.rng
        for _ in range(20):
            # Fewer folders with device names: every typed path through one is refused.
            pool = rng.choices([ASCII_NAMES, DEVICE_NAMES, OTHER_NAMES],
                               weights=[6, 1 if is_folder else 2, 2])[0]
            name = rng.choice(pool)
            if rng.random() < 0.3:
                name = case_variant(rng, name) or name
            name = decorate(rng, name)
            if name not in taken:
                taken.add(name)
                return name
        name = f'n{len(taken)}'
        taken.add(name)
        return name

    def sibling_variant(self, name, taken):
        """A name beside `name` that differs from it in case or a trailing dot or blank."""
        rng = self.rng
        for _ in range(6):
            if rng.random() < 0.6:
                other = case_variant(rng, name.rstrip('. '))
                if other is None:
                    continue
                other += name[len(name.rstrip('. ')):]
            else:
                base = name.rstrip('. ')
                other = rng.choice([base, base + '.', base + ' ', base + '..'])
            if other and other not in taken and other.strip('. '):
                taken.add(other)
                return other
        return None

    def build(self, tree):
        rng = self.rng
        tree.prefix = f's{self.seed}n'
        tree.bystanders()
        self.files, self.folders = [], ['']

        def fill(rel, depth):
            taken = set()
            for _ in range(rng.randint(2, 5)):
                is_folder = depth < 3 and rng.random() < 0.35
                name = self.fresh_name(taken, is_folder)
                self.make(tree, f'{rel}/{name}'.lstrip('/'), is_folder, depth)
                if rng.random() < 0.35:
                    other = self.sibling_variant(name, taken)
                    if other:
                        self.make(tree, f'{rel}/{other}'.lstrip('/'),
                                  is_folder if rng.random() < 0.7 else not is_folder, depth)
        self.fill = fill
        fill('', 0)
        for _ in range(rng.randint(2, 7)):
            self.add_link(tree)
        for _ in range(rng.randint(0, 2)):
            self.add_hard_link(tree)
        if rng.random() < 0.1:
            tree.link('X00001.tmp' if 'X00001.tmp' not in os.listdir(tree.drive) else 'X00002.tmp',
                      '{out}/fill-victim.tmp')
        if rng.random() < 0.3 and self.files:
            held = rng.choice(self.files)
            if rng.random() < 0.5:
                held = self.parent(held) + ('/' if self.parent(held) else '') + 'in use.lnk'
                if not os.path.lexists(tree.abs(held)):
                    tree.file(held)
                    self.files.append(held)
            tree.holds.append((held, rng.choice(['', 'delete', 'shared'])))

    def make(self, tree, rel, is_folder, depth):
        if is_folder:
            tree.folder(rel)
            self.folders.append(rel)
            self.fill(rel, depth + 1)
        else:
            tree.file(rel, kib=self.rng.randint(1, 4), readonly=self.rng.random() < 0.15)
            self.files.append(rel)

    @staticmethod
    def parent(rel):
        return rel.rsplit('/', 1)[0] if '/' in rel else ''

    def free_name(self, tree, folder, wanted):
        taken = set(os.listdir(tree.abs(folder)))
        name = wanted
        while name in taken:
            name = 'l' + name
        return f'{folder}/{name}'.lstrip('/')

    def add_link(self, tree):
        rng = self.rng
        folder = rng.choice(self.folders)
        kind = rng.choice(['dangling', 'sibling', 'variant folder', 'off drive', 'on drive',
                           'ancestor', 'empty folder'])
        if kind == 'dangling':
            tree.link(self.free_name(tree, folder, rng.choice(['dead', 'gone.txt', 'Dead.'])),
                      rng.choice(['nowhere', '../missing/x', '{out}/gone']))
        elif kind == 'sibling':
            # README -> readme, notes. -> notes: a name beside its target.
            entries = sorted(os.listdir(tree.abs(folder)))
            if not entries:
                return
            target = rng.choice(entries)
            taken = set(entries)
            name = self.sibling_variant(target, taken)
            if name:
                tree.link(f'{folder}/{name}'.lstrip('/'), target)
        elif kind == 'variant folder':
            # Data/r.txt -> ../data/r.txt: the same name in a case-variant folder.
            parent = rng.choice(self.folders)
            here = self.free_name(tree, parent, rng.choice(['Data', 'data', 'DATA']))
            there = self.free_name(tree, parent, case_variant(rng, os.path.basename(here)) or 'dAta')
            tree.file(f'{there}/r.txt')
            self.files.append(f'{there}/r.txt')
            for rel in (here, there):
                if rel not in self.folders:
                    self.folders.append(rel)
            if not os.path.lexists(tree.abs(f'{here}/r.txt')):
                tree.link(f'{here}/r.txt', f'../{os.path.basename(there)}/r.txt')
        elif kind == 'off drive':
            tree.link(self.free_name(tree, folder, rng.choice(['out', 'Out.lnk', 'by'])),
                      rng.choice(['{out}/by', '{out}/by/file.bin', '{out}/by/sub', '{out}/empty']))
        elif kind == 'on drive':
            target = rng.choice(self.files + self.folders[1:] or [''])
            text = os.path.relpath(tree.abs(target), tree.abs(folder)) if rng.random() < 0.6 \
                else tree.abs(target)
            tree.link(self.free_name(tree, folder, rng.choice(['there', 'There', 'copy.txt'])), text)
        elif kind == 'ancestor':
            tree.link(self.free_name(tree, folder, rng.choice(['up', 'UP', 'root'])),
                      rng.choice(['..', '../..', '{drive}', '.']))
        else:
            empty = self.free_name(tree, rng.choice(self.folders), 'empty')
            tree.folder(empty)
            self.folders.append(empty)
            tree.link(self.free_name(tree, folder, 'to empty'),
                      os.path.relpath(tree.abs(empty), tree.abs(folder)))

    def add_hard_link(self, tree):
        if not self.files:
            return
        existing = self.rng.choice(self.files)
        if not os.path.isfile(tree.abs(existing)) or os.path.islink(tree.abs(existing)):
            return
        rel = self.free_name(tree, self.rng.choice(self.folders), 'other name.bin')
        tree.hard(rel, existing)

    # ---- the target

    def visible(self, tree, rel):
        """Reached through real folders only, and there for Wine (no dangling link)."""
        parts = rel.split('/')
        for i in range(1, len(parts)):
            if os.path.islink(tree.abs('/'.join(parts[:i]))):
                return False
        return os.path.exists(tree.abs(rel))

    def entries(self, tree):
        found = []
        for dirpath, dirnames, filenames in os.walk(tree.drive):
            for name in dirnames + filenames:
                rel = os.path.relpath(os.path.join(dirpath, name), tree.drive)
                if self.visible(tree, rel):
                    found.append(rel)
        return sorted(found)

    def typed(self, tree, rel, form, folder=None):
        """A typed form of an entry, and what it names."""
        rng = self.rng
        parts = rel.split('/')
        last = parts[-1]
        siblings = sorted(os.listdir(tree.abs(self.parent(rel))))
        if form not in ('long', 'nt') and rng.random() < 0.2:
            other = case_variant(rng, last)
            if other and not any(os.path.islink(tree.abs(f'{self.parent(rel)}/{s}'.lstrip('/'))) and
                                 not os.path.exists(tree.abs(f'{self.parent(rel)}/{s}'.lstrip('/')))
                                 for s in siblings if upper(s) == upper(other)):
                last = other
        parts[-1] = last
        if last in siblings:
            named = [self.parent(rel) + ('/' if self.parent(rel) else '') + last]
        else:
            matches = [s for s in siblings if upper(s) == upper(last)]
            named = [self.parent(rel) + ('/' if self.parent(rel) else '') + matches[0]] \
                if len(matches) == 1 else []
        if form == 'long':
            text = '\\\\?\\' + win('/'.join(parts))
            return Target('argument', text, folder, named, refused=not named)
        if form == 'nt':
            text = '\\??\\' + win('/'.join(parts))
            return Target('argument', text, folder, named, refused=not named)
        if form == 'slash':
            text = f'{LETTER}:/' + '/'.join(parts)
        elif form == 'drive relative':
            text = f'{LETTER}:' + last
        elif form == 'relative':
            text = last
        elif form == 'up':
            text = '..\\' + last
        else:
            text = win('/'.join(parts))
        refused = not named or any(is_device(p) for p in parts)
        return Target('argument', text, folder, [] if refused else named, refused=refused)

    def clean_folder(self, tree, rel):
        """A folder that can be the run's current folder."""
        return (rel == '' or (self.visible(tree, rel) and os.path.isdir(tree.abs(rel)) and
                              not os.path.islink(tree.abs(rel)) and
                              all(is_plain(p) for p in rel.split('/'))))

    def choose_target(self, tree, machine):
        rng = self.rng
        entries = self.entries(tree)
        folders = [e for e in entries if os.path.isdir(tree.abs(e)) and not os.path.islink(tree.abs(e))]
        clean = [''] + [f for f in folders if self.clean_folder(tree, f)]
        form = rng.choices(['absolute', 'slash', 'long', 'nt', 'pattern', 'drive relative', 'relative',
                            'up', 'custom', 'custom pattern', 'custom refused', 'root'],
                           weights=[22, 5, 10, 3, 12, 8, 8, 6, 12, 4, 6, 4])[0]
        # Mostly an entry whose folders can be typed (no device name on the
        # way), and folders more often than files: a walk is where things go wrong.
        typeable = [e for e in entries if all(is_plain(p) for p in e.split('/')[:-1])]
        pool = typeable if typeable and rng.random() < 0.8 else entries
        pool_folders = [e for e in pool if e in folders]
        pick = rng.choice(pool_folders) if pool_folders and rng.random() < 0.6 else rng.choice(pool)
        parent = self.parent(pick)

        if form in ('drive relative', 'relative'):
            if self.clean_folder(tree, parent):
                return self.typed(tree, pick, form, win(parent))
            form = 'absolute'
        if form == 'up':
            subs = [f for f in clean if f and self.parent(f) == parent]
            if self.clean_folder(tree, parent) and subs:
                return self.typed(tree, pick, form, win(rng.choice(subs)))
            form = 'absolute'
        if form in ('absolute', 'slash', 'long', 'nt'):
            return self.typed(tree, pick, form, win(rng.choice(clean)))

        if form in ('pattern', 'custom pattern'):
            folder = rng.choice([f for f in clean if os.listdir(tree.abs(f))] or [''])
            names = sorted(n for n in os.listdir(tree.abs(folder)) if os.path.exists(tree.abs(
                f'{folder}/{n}'.lstrip('/'))))
            tries = ['*', '*.*', '*.txt', '*.bin', '?', 'd*', '*a*', '*.', '*.doc', '*.tmp', '?*', '*?',
                     '*.?*', '*~']
            if names:
                n = rng.choice(names)
                tries += [n[0] + '*', '*' + n[-1], n[:2] + '?' * (len(n) - 2)]
            rng.shuffle(tries)
            # The program decides what a pattern matches, on long names: what
            # the system's own search would add through short names is not named.
            pattern = tries[0]
            mine = sorted(n for n in names if dos_match(pattern, n))
            roots = [f'{folder}/{n}'.lstrip('/') for n in mine]
            # Every entry of a drive's root is never taken: a pattern made of
            # wildcards and dots alone is refused there, in any spelling.
            if folder == '' and set(pattern) <= set('*?.'):
                text = pattern
                if form == 'custom pattern':
                    return Target('custom', f'{LETTER}:\\' + text, win(rng.choice(clean)), refused=True)
                if rng.random() < 0.5:
                    return Target('argument', text, win(folder), refused=True)
                return Target('argument', f'{LETTER}:\\' + text, win(rng.choice(clean)), refused=True)
            if form == 'custom pattern':
                return Target('custom', win(f'{folder}/{pattern}'.lstrip('/')),
                              win(rng.choice(clean)), roots)
            if rng.random() < 0.5 and folder in clean:
                return Target('argument', pattern, win(folder), roots)
            return Target('argument', win(f'{folder}/{pattern}'.lstrip('/')), win(rng.choice(clean)),
                          roots)

        if form == 'custom':
            plain = [e for e in entries if all(is_plain(p) for p in e.split('/'))]
            if plain:
                item = rng.choice(plain)
                return Target('custom', win(item), win(rng.choice(clean)), [item])
            form = 'custom refused'
        if form == 'custom refused':
            top = rng.choice([e for e in entries if '/' not in e] or ['x'])
            item = rng.choice([f'{LETTER}:', f'{LETTER}:{top}', '.', '..\\', '*.*', '\\' + top,
                               f'{LETTER}:\\', f'{LETTER}:\\.', top, f'..\\{top}'])
            return Target('custom', item, win(rng.choice(clean)), refused=True)

        spelling = rng.choice([f'{LETTER}:', f'{LETTER}:\\', f'{LETTER}:/', f'{LETTER}:\\\\',
                               f'{LETTER}:\\.', f'\\\\?\\{LETTER}:', f'\\\\?\\{LETTER}:\\.',
                               f'//?/{LETTER}:/', f'\\??\\{LETTER}:\\'])
        if folders and rng.random() < 0.3:
            sub = rng.choice([f for f in clean if f] or [''])
            if sub:
                spelling = win(sub) + '\\..' * (sub.count('/') + 1)
        tree.deleted(self.free_name(tree, '', 'deleted.bin'))
        return Target('argument', spelling, win(rng.choice(clean)), wipe=True)


# ----------------------------------------------------------------- fixed rows

class Row:
    """A fixed case: a tree made by `build`, a target, and what the log must hold."""

    def __init__(self, build, target, log=(), summary=None, size=8, readonly_drive=False,
                 no_install=False, log_on=True):
        self.build, self.target, self.log, self.summary = build, target, list(log), summary
        self.size, self.readonly_drive = size, readonly_drive
        self.no_install, self.log_on = no_install, log_on


def bystanders_around(t, folder):
    """What a run from `folder` must not touch: files in it and in a sibling."""
    t.file(f'{folder}/setup.ini')
    t.file(f'{folder}/bin/program.exe')
    t.file('progs/other/theirs.dll')
    t.file('top.doc')


def rows():
    def case_variant_link(t):
        t.file('x/Data/own.bin')
        t.file('x/data/r.txt')
        t.link('x/Data/r.txt', '../data/r.txt')

    def readme(t):
        t.file('d/readme')
        t.link('d/README', 'readme')
        t.file('d/other.txt')

    def notes(t):
        t.file('d/notes')
        t.link('d/notes.', 'notes')

    def app_folder(t):
        bystanders_around(t, 'progs/app')

    def devices(t):
        for name in ('aux', 'con', 'nul'):
            t.file(f'n/{name}/inside.bin')
        t.file('n/com1.txt')
        t.file('n/plain.bin')
        t.file('aux/bystander.bin')

    def dir_dot(t):
        t.file('dir./secret.bin')
        t.file('dir./sub/more.bin')
        t.file('dir/bystander.bin')

    def long_form(t):
        t.file('f/a.bin')
        t.file('f/sub/b.bin')
        t.file('f2/bystander.bin')
        t.file('F/other case.bin')

    def old_blank(t):
        t.file('n/old /a.bin')
        t.file('n/old /b.bin')
        t.file('old/bystander.bin')

    def dangling(t):
        t.file('n/own.bin')
        t.link('n/dead', 'nowhere')

    def held_lnk(t):
        t.file('h/short.lnk', kib=4)
        t.file('h/other.bin')
        # Held the way the shell holds a shortcut it shows: it can be removed, not written.
        t.holds.append(('h/short.lnk', 'delete'))

    def plain_tree(t):
        t.file('docs/a.bin')
        t.file('docs/deep/b.txt')
        t.file('top.bin')
        t.deleted('deleted.bin')

    def dangling_fill_name(t):
        plain_tree(t)
        t.link('X00001.tmp', '{out}/fill-victim.tmp')

    def cyrillic(t):
        t.file('pp/Привет/letter.doc')
        t.file('pp/keep.txt')
        t.file('pp/Пример.txt')

    def own_log(t):
        t.file('Shredix.log')
        t.file('work/doomed.bin')
        t.file('work/keep.txt')

    def short_names(t):
        # Each kept name has a short name that the pattern beside it matches.
        for name in ('thesis.docx', 'old.doc', 'report.tmpl', 'x.tmpdata', 'data.tmp~', 'a.tmp'):
            t.file(f'docs/{name}')
            t.file(f'work/{name}')
        t.file('work/template.tmpl')
        t.file('top.docx')

    def look_alikes(t):
        # Two Linux names that differ only in bytes that are not UTF-8: Wine
        # shows both as "a\ufffd.txt".
        t.file('u/a\udcff.txt')
        t.file('u/a\udcfe.txt')
        t.file('u/b.txt')

    def append_only(t):
        # A folder that takes new entries and gives none up: nothing in it
        # can be removed, whatever the program does.
        t.file('ao/secret.bin')
        t.file('ao/sub/deep.bin')
        t.file('ao/keep/other.bin')
        t.file('plain/bystander.bin')
        subprocess.run(['chattr', '+a', t.abs('ao')], check=True)

    def dotted_folder_and_link(t):
        # The real folder is "A.", and "A" a link to it: Wine's final path of
        # "A." drops the dot and so leads to the same folder as the link.
        t.file('cache/A./inside.bin')
        t.file('cache/A./sub/deep.bin')
        t.link('cache/A', 'A.')
        t.file('cache/other.bin')

    def folder_link_item(t):
        t.file('d/real/file.bin')
        t.link('jl', 'd/real')
        t.file('d/other.bin')

    def outside_file(t):
        plain_tree(t)
        t.file('@out/o.txt')

    w = LETTER
    table = {
        'case_variant_link': Row(case_variant_link, Target('argument', f'{w}:\\x\\Data', roots=['x/Data'])),
        'case_variant_link_named': Row(case_variant_link,
                                       Target('argument', f'{w}:\\x\\Data\\r.txt', roots=['x/Data/r.txt'])),
        'readme_link': Row(readme, Target('argument', f'{w}:\\d\\README', roots=['d/README'])),
        'notes_dot_link': Row(notes, Target('argument', f'{w}:\\d\\notes.', roots=['d/notes.'])),
        'custom_drive_relative': Row(app_folder, Target('custom', f'{w}:', f'{w}:\\progs\\app', refused=True),
                                     log=[f'Item {w}: is skipped: ']),
        'custom_star_dot_star': Row(app_folder, Target('custom', '*.*', f'{w}:\\progs\\app', refused=True),
                                    log=['Item *.* is skipped: ']),
        'custom_dot': Row(app_folder, Target('custom', '.', f'{w}:\\progs\\app', refused=True),
                          log=['Item . is skipped: ']),
        'custom_up': Row(app_folder, Target('custom', '..\\', f'{w}:\\progs\\app', refused=True),
                         log=['Item ..\\ is skipped: ']),
        'device_subfolders': Row(devices, Target('argument', f'{w}:\\n', roots=['n'])),
        'folder_with_dot': Row(dir_dot, Target('argument', f'{w}:\\dir.', roots=['dir.'])),
        'long_form_folder': Row(long_form, Target('argument', f'\\\\?\\{w}:\\f', roots=['f'])),
        'long_form_custom': Row(long_form, Target('custom', f'\\\\?\\{w}:\\f', roots=['f'])),
        'subfolder_trailing_blank': Row(old_blank, Target('argument', f'{w}:\\n', roots=['n'])),
        'dangling_link_in_folder': Row(dangling, Target('argument', f'{w}:\\n', roots=['n'])),
        'held_lnk': Row(held_lnk, Target('argument', f'{w}:\\h', roots=['h'])),
        'wipe_missing_drive': Row(plain_tree, Target('argument', 'Q:', wipe=True),
                                  summary='Successfully processed 0 of 1 blocks (0%)'),
        'wipe_readonly_drive': Row(plain_tree, Target('argument', f'{w}:', wipe=True), readonly_drive=True,
                                   summary='Successfully processed 0 of 1 blocks (0%)'),
        'wipe_dangling_fill_name': Row(dangling_fill_name, Target('argument', f'{w}:', wipe=True),
                                       log=[WIPE_LINE]),
        'root_long': Row(plain_tree, Target('argument', f'\\\\?\\{w}:', wipe=True), log=[WIPE_LINE]),
        'root_long_dot': Row(plain_tree, Target('argument', f'\\\\?\\{w}:\\.', wipe=True), log=[WIPE_LINE]),
        'root_forward_long': Row(plain_tree, Target('argument', f'//?/{w}:/', wipe=True), log=[WIPE_LINE]),
        'root_nt': Row(plain_tree, Target('argument', f'\\??\\{w}:\\', wipe=True), log=[WIPE_LINE]),
        # Found by the seeds: a typed name that starts with a letter outside
        # ASCII, relative to the current folder.
        'relative_non_ascii_name': Row(cyrillic, Target('argument', 'Привет', f'{w}:\\pp',
                                                        roots=['pp/Привет'])),
        'relative_non_ascii_pattern': Row(cyrillic, Target('argument', 'Прив*', f'{w}:\\pp',
                                                           roots=['pp/Привет'])),
        # Patterns match long names only: the short names (THES~1.DOC,
        # REPO~1.TMP, ...) that the system's search matches never widen them.
        'pattern_short_names': Row(short_names, Target('argument', f'{w}:\\docs\\*.doc', roots=['docs/old.doc'])),
        'custom_pattern_short_names': Row(short_names, Target('custom', f'{w}:\\work\\*.tmp', f'{w}:\\',
                                                              roots=['work/a.tmp'])),
        'relative_pattern_short_names': Row(short_names, Target('argument', '*.tmp', f'{w}:\\work',
                                                                roots=['work/a.tmp'])),
        # A pattern of wildcards alone at the root would take the whole drive.
        'root_question_star': Row(plain_tree, Target('argument', f'{w}:\\?*', refused=True)),
        'root_star_question': Row(plain_tree, Target('argument', '*?', f'{w}:\\', refused=True)),
        'custom_root_question_star': Row(plain_tree, Target('custom', f'{w}:\\?*', f'{w}:\\', refused=True),
                                         log=[f'Item {w}:\\?* is skipped: ']),
        # The device namespace in every mix of separators, and Wine's own
        # namespace of Linux paths behind it.
        'device_separator_mix': Row(plain_tree, Target('argument', f'\\/.\\{w}:\\top.bin', refused=True)),
        'device_separator_mix_2': Row(plain_tree, Target('argument', f'/\\.\\{w}:\\top.bin', refused=True)),
        'device_unix_path': Row(outside_file, lambda t: Target(
            'argument', '\\/.\\unix' + t.abs('@out/o.txt').replace('/', '\\'), refused=True)),
        'custom_device_unix_path': Row(outside_file, lambda t: Target(
            'custom', '//?/unix' + t.abs('@out/o.txt'), f'{w}:\\', refused=True)),
        # Two entries shown alike: the spelling names neither.
        'look_alike_bytes': Row(look_alikes, Target('argument', f'{w}:\\u\\a\ufffd.txt', refused=True)),
        # Nothing can leave a folder that only takes new entries: each file
        # there is overwritten, counted as not removed, and named.
        'append_only_file': Row(append_only, Target('argument', f'{w}:\\ao\\secret.bin', roots=['ao/secret.bin'])),
        'append_only_folder': Row(append_only, Target('argument', f'{w}:\\ao', roots=['ao'])),
        # Found by the seeds: a folder with a trailing dot beside a link to it
        # of the shorter name.
        'dotted_folder_beside_its_link': Row(dotted_folder_and_link, Target('argument', f'{w}:\\cache',
                                                                            roots=['cache'])),
        # An Auto-Cleaner item is emptied, never removed: one that is a link
        # stays, said and counted once, and what it leads to is not touched.
        'custom_link_item': Row(folder_link_item, Target('custom', f'{w}:\\jl', f'{w}:\\', roots=['jl']),
                                log=[f'Link {w}:\\jl to '], summary='Successfully processed 0 of 1 items (0%)'),
        'no_install_folder_log_on': Row(own_log, Target('argument', 'doomed.bin', f'{w}:\\work',
                                                        roots=['work/doomed.bin']), no_install=True),
        'no_install_folder_log_off': Row(own_log, Target('argument', 'doomed.bin', f'{w}:\\work',
                                                         roots=['work/doomed.bin']),
                                         no_install=True, log_on=False),
    }
    return table


# ----------------------------------------------------------------- one case

class Outcome:
    def __init__(self):
        self.problems = []

    def fail(self, text):
        self.problems.append(text)


def restore_profile(machine, row):
    """The installation folder and the log back as every other case has them."""
    if row.no_install:
        machine.set_install_folder(True)
    if not row.log_on:
        machine.profile(Log=1)


def run_case(machine, label, make_tree, make_target, row=None, verbose=False):
    """Builds, runs, checks. Returns (ok, report lines)."""
    row = row or Row(None, None)
    case_dir = os.path.join(machine.work, 'case')
    shutil.rmtree(case_dir, ignore_errors=True)
    image, drive, outside = (os.path.join(case_dir, n) for n in ('disk.img', 'drive', 'outside'))
    os.makedirs(outside)
    machine.mount_ext2(image, drive, row.size)
    machine.map(drive)
    tree = Tree(drive, outside)
    report = []
    out = Outcome()
    try:
        make_tree(tree)
        target = make_target(tree)
        report.append(f'{label}: {target.describe()}')

        # What is named, from the tree as it is before the run.
        before = {**scan(drive), **scan(outside)}
        files, links, folders = set(), set(), set()
        for rel in target.roots:
            path = tree.abs(rel)
            if os.path.islink(path):
                links.add(path)
            elif os.path.isdir(path):
                folders.add(path)
                for p in before:
                    if p.startswith(path + '/'):
                        kind = before[p][0]
                        (links if kind == 'link' else folders if kind == 'folder' else files).add(p)
            elif os.path.isfile(path):
                files.add(path)
        names_of = {}
        for p, entry in before.items():
            if entry[0] == 'file':
                names_of.setdefault(entry[3], []).append(p)
        whole = {before[p][3] for p in files if all(n in files for n in names_of[before[p][3]])}
        tag_of = {p: tags_of(p) for p in files}
        # Links the run surely sees as links: their target is there before and
        # after it (not named). One whose target the run destroys, or that
        # points nowhere, the system's listing may not show: the run can only
        # tell that the folder holding it could not be removed.
        named_paths = files | folders | links
        steady = {p for p in links if os.path.exists(p) and not any(
            q in named_paths for q in ancestry(os.path.realpath(p)))}

        if row.readonly_drive:
            machine.remount(drive, 'ro')
        if row.no_install:
            machine.set_install_folder(False)
        if not row.log_on:
            machine.profile(Log=0)
        # Without an installation folder the log belongs beside the program,
        # where a log of another run is set aside for this one.
        log_file = os.path.join(machine.install if not row.no_install else os.path.dirname(machine.exe),
                                'Shredix.log')
        aside = os.path.join(case_dir, 'Shredix.log.aside')
        if os.path.exists(log_file):
            shutil.move(log_file, aside)
        machine.custom_item(target.text if target.how == 'custom' else None)
        for rel, sharing in tree.holds:
            if not machine.hold('\\\\?\\' + win(rel), sharing):
                out.fail(f'could not hold {win(rel)} open')
        # The preview of the same run: it changes nothing, and it lists what
        # the run then destroys and the lines it then logs. (Not on a drive
        # made read-only: only a write finds that out.)
        previewed = None
        if target.how == 'custom' and not row.readonly_drive:
            cwd = drive if not target.folder or not target.folder.upper().startswith(LETTER + ':') else \
                os.path.join(drive, target.folder[3:].replace('\\', '/'))
            previewed = machine.preview(target.text, cwd if os.path.isdir(cwd) else drive)
            if previewed is None:
                out.fail('the preview did not complete')
            elif {**scan(drive), **scan(outside)} != before:
                out.fail('the preview changed the tree')
        subprocess.run(['sync'])
        argument = 'CLEAR' if target.how == 'custom' else target.text
        if ' ' in argument:
            argument = f'"{argument}"'
        for attempt in range(2):
            code, shown = machine.run_shredix(argument, target.folder)
            machine.settle()
            # No log at all: the program never got as far as its first step
            # (on a loaded machine Wine now and then fails to start a
            # process); nothing was done, so it is started once more.
            if code == 0 or not row.log_on or os.path.exists(log_file) or attempt:
                break
            report.append(f'  note: the program did not start (exit code {code}); started again')
        machine.release_all()
        restore_profile(machine, row)
        log = []
        if os.path.exists(log_file):
            with open(log_file, 'rb') as f:
                log = f.read().decode('utf-8', 'replace').replace('\r', '').split('\n')
            os.remove(log_file)
        if os.path.exists(aside):
            shutil.move(aside, log_file)

        def show(p):
            if p == drive or p.startswith(drive + '/'):
                text = win(os.path.relpath(p, drive))
            else:
                text = '(off the drive)\\' + os.path.relpath(p, outside).replace('/', '\\')
            # Scratch names run to 255 characters: their ends tell them apart.
            return re.sub(r'[^\\]{60,}', lambda m: m.group(0)[:12] + '...' + m.group(0)[-12:], text)

        if code != 0:
            out.fail(f'exit code {code}')
        if re.fullmatch(r'[A-Za-z]:', target.text) and target.text[0].upper() != LETTER and \
                os.path.lexists(machine.drive_link[:-2] + target.text.lower()):
            out.fail(f'{target.text} was to be a missing drive, but this prefix maps it')
        # Outside the named set: every byte, every link, every folder, nothing new.
        after = {**scan(drive), **scan(outside)}
        for p, entry in before.items():
            now = after.get(p)
            shown_path = show(p)
            if entry[0] == 'file':
                if p in files:
                    continue
                if now is None:
                    out.fail(f'{shown_path} (not named) is gone')
                elif now[:3] != entry[:3]:
                    out.fail(f'{shown_path} (not named) was changed')
            elif entry[0] == 'link':
                if now is None and p in links:
                    continue
                if now != entry:
                    out.fail(f'link {shown_path} -> {entry[1]} is '
                             f'{"gone" if now is None else "changed"}')
            elif p not in folders and (now is None or now[0] != 'folder'):
                out.fail(f'folder {shown_path} (not named) is gone')
        for p in after:
            # A scratch entry the system would not let go is named in the log.
            if p not in before and not any(show(p) in line for line in log):
                out.fail(f'new entry left: {show(p)}')

        if previewed:
            def unix(text):
                text = text[4:] if text.startswith('\\\\?\\') else text
                if text[:3].upper() == LETTER + ':\\':
                    return os.path.join(drive, text[3:].replace('\\', '/'))
                return '/' + text[3:].replace('\\', '/') if text[:3].upper() == 'Z:\\' else text
            listed = {unix(text) for kind, _, text, _ in previewed if kind in 'FDN'}
            gone = {p for p in before if p not in after}
            for p in sorted(listed - gone)[:5]:
                out.fail(f'the preview listed {show(p) if p.startswith("/") else p}, which the run left')
            for p in sorted(gone - listed)[:5]:
                out.fail(f'the run destroyed {show(p)}, which the preview did not list')
            timed = re.compile(r' started \d\d/\d\d/\d\d at \d\d:\d\d:\d\d$|^Shredixing finished ')
            logged = [line for line in log[1:] if not timed.search(line)]
            while logged and not logged[-1]:
                logged.pop()
            said = [text for kind, _, text, _ in previewed if kind == 'L']
            if logged != said:
                out.fail('the preview\'s lines differ from the log: ' +
                         ' | '.join(f'{a!r} / {b!r}' for a, b in zip(said + [''] * len(logged), logged + [''] * len(said))
                                    if a != b)[:600])

        # The raw image, unmounted.
        if not machine.unmount(drive):
            out.fail('the drive stayed in use after the run')
        with open(image, 'rb') as f:
            raw = f.read()
        remaining = {tag for tag in set(tag_of.values()) if mark(tag) in raw}
        for tag in tree.wiped:
            if target.wipe and not row.summary and mark(tag) in raw:
                out.fail('markers of a file deleted before the wipe are still in the free space')
        # A file is destroyed when its markers are gone and none of its names is left.
        destroyed = {ino for ino in whole
                     if tag_of[names_of[ino][0]] not in remaining and not any(n in after for n in names_of[ino])}
        left_names = [p for p in files if before[p][3] not in destroyed]
        # Nothing but another program holding it, or another name of its data
        # outside what was named, keeps a named file: whatever its name or depth.
        held = {tree.abs(rel) for rel, _ in tree.holds}
        spared = {before[p][3] for p in held if p in before}
        # A file the run could not destroy and says so by its name (a rare
        # shape the platform refuses) is reported, not missed.
        reported = lambda p: any(show(p) in line for line in log)
        missed = sorted(p for p in left_names if before[p][3] in whole and before[p][3] not in spared
                        and not reported(p))
        for p in missed[:5]:
            out.fail(f'{show(p)} (named) was not destroyed, and nothing held it')
        if len(missed) > 5:
            out.fail(f'... and {len(missed) - 5} more named files not destroyed')
        # Wine cannot remove a link by itself: one that is not where it was has
        # been moved (with its folder, under a scratch name), and is left all the same.
        left_links = sorted(links)
        # What the summary must count as not done, at the least: a named folder
        # of which nothing was destroyed may have been out of reach as a whole
        # and count once; anything else left counts by itself, but for links
        # the run may not see (see below).
        left_all = set(left_names) | set(left_links)
        below = {}
        for p in left_all | {p for p in files if p not in left_all}:
            for q in ancestry(os.path.dirname(p)):
                if q not in folders:
                    break
                below.setdefault(q, []).append(p)
        untouched = {q for q, inside in below.items() if all(p in left_all for p in inside)}
        units = [p for p in left_all if not any(q in untouched for q in ancestry(os.path.dirname(p)))]
        least_failed = sum(p in steady or p in files for p in units) + \
            len({q for q in untouched if os.path.dirname(q) not in untouched})
        # Links the run cannot see (Wine lists no link that leads nowhere)
        # keep their folder; the summary must show a failure, which may be
        # that of something else the folder kept.
        if any(p not in steady and p not in files for p in units):
            least_failed = max(least_failed, 1)
        # The Auto-Cleaner empties a folder it is given and keeps the folder itself.
        kept_roots = {tree.abs(r) for r in target.roots} if target.how == 'custom' else set()
        left_folders = [p for p in folders if p in after and p not in kept_roots]
        left = len(left_names) + len(left_links) + len(left_folders)

        # The log: refusals and wipes say so, the summary tells the truth.
        text = '\n'.join(log)
        for line in row.log:
            if line not in text:
                out.fail(f'the log lacks: {line}')
        if sum(re.search(r' started \d\d/\d\d/\d\d at ', line) is not None for line in log) != \
                sum(line.startswith('Shredixing finished ') for line in log):
            out.fail('the log stops in the middle of the run (the program died)')
        summaries = [SUMMARY.match(line) for line in log if SUMMARY.match(line)]
        if row.summary and row.summary not in log:
            out.fail(f'the log lacks the summary: {row.summary}')
        if target.wipe and not row.summary and WIPE_LINE not in text:
            out.fail('the Disk Wiper did not run')
        if target.refused and target.how == 'argument' and row.log_on and 'does not exist.' not in text \
                and f'Item {target.text} is skipped: ' not in text:
            out.fail('the argument was not refused ("... does not exist." or "Item ... is skipped: ...")')
        items = [m for m in summaries if m.group(3) == 'items']
        expect_summary = row.log_on and (files or links or target.how == 'custom')
        if expect_summary and not items:
            out.fail('no summary of items in the log')
        if items:
            s, t, p = int(items[-1].group(1)), int(items[-1].group(2)), int(items[-1].group(4))
            refused_items = 1 if target.refused and target.how == 'custom' else 0
            if s != len(destroyed):
                out.fail(f'the summary says {s} destroyed, the image shows {len(destroyed)}')
            if t - s < least_failed + refused_items:
                out.fail(f'the summary counts {t - s} failed, at least {least_failed + refused_items} '
                         f'were: {len(left_names)} named files are not destroyed, {len(left_links)} '
                         f'links are left' + (', the item was refused' if refused_items else ''))
            if p == 100 and (left or refused_items):
                out.fail(f'the summary says {p}% with {left} named entries left'
                         + (' and the item refused' if refused_items else ''))
        if out.problems or verbose:
            report += ['  ' + p for p in out.problems[:40]]
            if len(out.problems) > 40:
                report.append(f'  ... and {len(out.problems) - 40} more')
            report.append('  tree before the run:')
            cap = len(before) if verbose else 100
            for p, e in sorted(before.items())[:cap]:
                kind = ' -> ' + e[1] if e[0] == 'link' else '\\' if e[0] == 'folder' else ''
                named = '  [named]' if p in files or p in links or p in folders else ''
                report.append(f'    {show(p)}{kind}{named}')
            if len(before) > cap:
                report.append(f'    ... and {len(before) - cap} more entries (all of them: show {label.split()[-1]})')
            for rel, sharing in tree.holds:
                report.append(f'  held open during the run ({sharing or "no sharing"}): {win(rel)}')
            report.append('  activity log:')
            report += ['    ' + line for line in log if line][:None if verbose else 60]
            if shown.strip():
                report.append('  shown: ' + shown.strip().replace('\n', ' | ')[:400])
        return not out.problems, report
    finally:
        machine.release_all()
        restore_profile(machine, row)
        if drive in machine.mounts:
            machine.unmount(drive)
        os.remove(machine.drive_link) if os.path.islink(machine.drive_link) else None


def main(argv):
    command, args = (argv[1], argv[2:]) if len(argv) > 1 else ('', [])
    table = rows()
    if command == 'seeds' and len(args) == 2 and all(a.isdigit() for a in args):
        names = [int(args[0]) + i for i in range(int(args[1]) - int(args[0]) + 1)]
    elif command == 'rows' and not args:
        names = list(table)
    elif command in ('row', 'show') and args and all(a in table or (command == 'show' and a.isdigit())
                                                    for a in args):
        names = [int(a) if a.isdigit() else a for a in args]
    else:
        print(__doc__)
        print('rows:', ' '.join(table))
        return 2

    machine = Machine()
    failures = []
    started = time.time()
    try:
        for name in names:
            if isinstance(name, int):
                case = RandomCase(name)
                label, build, target, row = f'seed {name}', case.build, \
                    (lambda c: lambda t: c.choose_target(t, machine))(case), None
            else:
                label, build, target, row = f'row {name}', table[name].build, \
                    (lambda r: lambda t: r.target(t) if callable(r.target) else r.target)(table[name]), \
                    table[name]
            ok, report = run_case(machine, label, build, target, row, verbose=command == 'show')
            print(('ok   ' if ok else 'FAIL ') + report[0], flush=True)
            if len(report) > 1:
                print('\n'.join(report[1:]), flush=True)
            if not ok:
                failures.append(report[0])
    finally:
        machine.close()
    print(f'{len(names) - len(failures)} of {len(names)} cases held ({time.time() - started:.0f} s)')
    if failures:
        print('failed:')
        for f in failures:
            print('  ' + f)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
