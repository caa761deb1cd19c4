#!/usr/bin/env python3
"""Reads the import tables of Windows programs and checks every imported
function against the list of system functions (functions.txt): each must be
listed, and the oldest Windows that has it must not be newer than the oldest
Windows the program is made for.

usage: check_imports.py LIST x86|x64 PROGRAM...
exit 0 when every import passes, 1 (naming each one that does not) otherwise.
"""
import struct
import sys

# The oldest systems each build is made for: the x86 programs start on
# Windows 98 and NT 4.0, the x64 ones on the first 64-bit Windows (XP x64 and
# Server 2003, NT 5.2).
NINE_X = {"95": 4.00, "98": 4.10, "Me": 4.90}
NT = {"3.1": 3.10, "3.5": 3.50, "3.51": 3.51, "4.0": 4.00, "2000": 5.00, "XP": 5.10,
      "2003": 5.20, "Vista": 6.00, "7": 6.10, "8": 6.20, "10": 10.0}
FLOORS = {"x86": {"9x": NINE_X["98"], "nt": NT["4.0"]},
          "x64": {"9x": None, "nt": NT["2003"]}}
MACHINES = {"x86": 0x14C, "x64": 0x8664}
MACHINES_BY_CODE = {code: name for name, code in MACHINES.items()}


def read_imports(path):
    """[(dll, function)] of the PE file at path; an import by ordinal reads '#N'."""
    data = open(path, "rb").read()
    if data[:2] != b"MZ":
        raise ValueError(f"{path}: not a Windows program")
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError(f"{path}: no PE header")
    machine, sections = struct.unpack_from("<HH", data, pe + 4)
    optional_size = struct.unpack_from("<H", data, pe + 20)[0]
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    wide = magic == 0x20B
    directories = optional + (112 if wide else 96)
    import_rva = struct.unpack_from("<I", data, directories + 8)[0]
    table = optional + optional_size
    spans = []
    for i in range(sections):
        s = table + 40 * i
        vsize, vaddr, rsize, raw = struct.unpack_from("<IIII", data, s + 8)
        spans.append((vaddr, max(vsize, rsize), raw))

    def offset(rva):
        for vaddr, size, raw in spans:
            if vaddr <= rva < vaddr + size:
                return rva - vaddr + raw
        raise ValueError(f"{path}: address {rva:#x} outside every section")

    def text(rva):
        at = offset(rva)
        return data[at:data.index(b"\0", at)].decode("ascii")

    step, flag = (8, 1 << 63) if wide else (4, 1 << 31)

    def names(dll, at):
        while True:
            thunk = struct.unpack_from("<Q" if wide else "<I", data, at)[0]
            if thunk == 0:
                return
            if thunk & flag:
                yield dll, f"#{thunk & 0xFFFF}"
            else:
                yield dll, text((thunk & 0x7FFFFFFF) + 2)
            at += step

    found = []
    entry = offset(import_rva) if import_rva else None
    while entry is not None:
        lookup, _, _, name_rva, first = struct.unpack_from("<IIIII", data, entry)
        if name_rva == 0:
            break
        found.extend(names(text(name_rva).lower(), offset(lookup or first)))
        entry += 20

    # Delay imports (functions of a library loaded on first call): the
    # descriptors of the delay-import directory, or, where the linker leaves
    # that empty (GNU ld), the ones its symbols name.
    descriptors = []
    delay_rva = struct.unpack_from("<I", data, directories + 13 * 8)[0]
    if delay_rva:
        at = offset(delay_rva)
        while struct.unpack_from("<I", data, at + 4)[0]:
            descriptors.append(at)
            at += 32
    else:
        descriptors = [offset(rva) for rva in symbol_addresses(data, pe, spans,
                                                                "__DELAY_IMPORT_DESCRIPTOR_")]
    for at in descriptors:
        attributes, name_rva, _, _, names_rva = struct.unpack_from("<IIIII", data, at)
        if not attributes & 1:
            raise ValueError(f"{path}: a delay-import descriptor of the old kind (addresses)")
        found.extend(names(text(name_rva).lower(), offset(names_rva)))
    return MACHINES_BY_CODE.get(machine), found


def symbol_addresses(data, pe, spans, prefix):
    """The addresses (RVAs) of the COFF symbols whose names start with prefix."""
    table, count = struct.unpack_from("<II", data, pe + 12)
    if not table:
        return []
    strings = table + 18 * count
    addresses = []
    i = 0
    while i < count:
        raw = data[table + 18 * i:table + 18 * i + 18]
        value, section, _, _, aux = struct.unpack_from("<IhHBB", raw, 8)
        if raw[:4] == b"\0\0\0\0":
            at = strings + struct.unpack_from("<I", raw, 4)[0]
            name = data[at:data.index(b"\0", at)]
        else:
            name = raw[:8].rstrip(b"\0")
        if name.decode("latin-1").startswith(prefix) and section > 0:
            addresses.append(spans[section - 1][0] + value)
        i += 1 + aux
    return addresses



def read_list(path):
    """{(dll, function): (9x, nt)} from the list; '-' (never) reads None."""
    listed = {}
    for number, line in enumerate(open(path, encoding="utf-8"), 1):
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        fields = line.split()
        if len(fields) != 4:
            raise ValueError(f"{path}:{number}: want DLL FUNCTION 9X NT, got {line!r}")
        dll, function, nine, nt = fields
        nine = nine.removesuffix("-stub")
        if nine != "-" and nine not in NINE_X:
            raise ValueError(f"{path}:{number}: unknown 9x version {nine!r}")
        if nt not in NT and nt != "x64":
            raise ValueError(f"{path}:{number}: unknown NT version {nt!r}")
        listed[(dll.lower(), function)] = (None if nine == "-" else NINE_X[nine],
                                            None if nt == "x64" else NT[nt], nt == "x64")
    return listed


def problems(listed, build, program, imports):
    floor = FLOORS[build]
    for dll, function in imports:
        key = (dll, function)
        if key not in listed:
            yield f"{program}: {dll}!{function} is not in the list"
            continue
        nine, nt, x64_only = listed[key]
        if x64_only:
            if build != "x64":
                yield f"{program}: {dll}!{function} exists on 64-bit Windows only"
            continue
        if floor["9x"] is not None and (nine is None or nine > floor["9x"]):
            yield f"{program}: {dll}!{function} is missing on Windows 98"
        if nt is None or nt > floor["nt"]:
            yield f"{program}: {dll}!{function} is newer than {'NT 4.0' if build == 'x86' else 'the first x64 Windows'}"


def main(argv):
    if len(argv) < 4 or argv[2] not in FLOORS:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    listed = read_list(argv[1])
    build = argv[2]
    failed = 0
    for program in argv[3:]:
        machine, imports = read_imports(program)
        if machine != build:
            print(f"FAIL: {program} is a {machine} program, not {build}")
            failed = 1
            continue
        found = list(problems(listed, build, program, imports))
        for line in found:
            print(f"FAIL: {line}")
        failed |= bool(found)
        print(f"{program}: {len(imports)} imports checked")
    return failed


if __name__ == "__main__":
    sys.exit(main(sys.argv))
