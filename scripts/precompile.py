#!/usr/bin/env python3
# Precompiles HEADER for one target (zm_precompile in cmake/zm_sources.cmake),
# with the compile command CMake wrote for a reference source of that target
# (compile_commands.json), so the header is compiled with the very flags its
# users compile with; a header that does not match them is refused by the
# compiler, never used silently.
#
# Besides OUTPUT it writes OUTPUT.d (its headers, for Ninja) and OUTPUT.sum:
# a digest of what the header expands to and of the flags, with the
# checkout's paths left out. The compiler cache hashes the .sum instead of
# the precompiled header (sloppiness pch_external_checksum), whose bytes hold
# the checkout's absolute paths: so a fresh clone in another folder still
# hits the cache for every test compile that did not change.
#
# Usage: precompile.py COMPILE_COMMANDS REFERENCE_SOURCE HEADER OUTPUT SOURCE_DIR
# Exits with the compiler's status.
import hashlib
import json
import os
import shlex
import subprocess
import sys

from build_files import write_if_changed


def reference_command(compile_commands, source):
    """Returns (arguments, directory) of `source`'s compile without its
    input, output and dependency-file arguments and without the precompiled
    header it loads."""
    with open(compile_commands, encoding="utf-8") as f:
        entries = json.load(f)
    for entry in entries:
        if os.path.realpath(entry["file"]) != os.path.realpath(source):
            continue
        args = entry.get("arguments") or shlex.split(entry["command"])
        if os.path.basename(args[0]).startswith("ccache"):
            args = args[1:]
        kept, skip = [], 0
        for a in args:
            if skip:
                skip -= 1
                continue
            if a in ("-o", "-c", "-MT", "-MF", "-include-pch"):
                skip = 1
                continue
            if a == "-MD":
                continue
            kept.append(a)
        return kept, entry["directory"]
    sys.exit(f"precompile.py: no compile command for {source} in {compile_commands}")


def main():
    compile_commands, source, header, output, source_dir = sys.argv[1:6]
    args, directory = reference_command(compile_commands, source)
    header_args = ["-x", "c++-header", header]
    status = subprocess.call(
        args + ["-Xclang", "-fno-pch-timestamp", "-fpch-instantiate-templates"] + header_args
        + ["-o", output, "-MD", "-MT", output, "-MF", output + ".d"], cwd=directory)
    if status != 0:
        return status
    expanded = subprocess.run(args + header_args + ["-E", "-dD", "-P"], cwd=directory,
                              check=True, capture_output=True).stdout
    roots = sorted({os.path.realpath(source_dir), os.path.realpath(directory)}, key=len, reverse=True)
    digest = hashlib.sha256()
    flags = " ".join(args)
    for root in roots:
        expanded = expanded.replace(root.encode(), b"")
        flags = flags.replace(root, "")
    digest.update(expanded)
    digest.update(flags.encode())
    write_if_changed(output + ".sum", digest.hexdigest() + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
