#!/usr/bin/env python3
"""Checks that the driver image is what Wine's device host can load: a
native-subsystem image whose only imports are ntoskrnl.exe and hidclass.sys
(a stray C runtime or kernel32 import would fail to load in the kernel).

usage: check_driver_image.py <objdump> <ostrel_vhid.sys>
"""
import re
import subprocess
import sys


def main():
    objdump, image = sys.argv[1], sys.argv[2]
    dump = subprocess.run([objdump, "-p", image], check=True,
                          capture_output=True, text=True).stdout
    imports = sorted(name.lower() for name in re.findall(r"DLL Name: (\S+)", dump))
    subsystem = re.search(r"^Subsystem\s+\S+\s+\((.*)\)", dump, re.MULTILINE)
    entry = re.search(r"^AddressOfEntryPoint\s+(\S+)", dump, re.MULTILINE)
    problems = []
    if imports != ["hidclass.sys", "ntoskrnl.exe"]:
        problems.append(f"imports {imports}, want hidclass.sys and ntoskrnl.exe")
    if not subsystem or subsystem.group(1) != "NT native":
        problems.append(f"subsystem {subsystem.group(1) if subsystem else None}")
    if not entry or int(entry.group(1), 16) == 0:
        problems.append("no entry point")
    for problem in problems:
        print(f"{image}: {problem}", file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
