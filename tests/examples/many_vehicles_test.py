#!/usr/bin/env python3
"""The many-vehicles project: a first build crunches every vehicle, a second build after one
table changed re-crunches exactly that vehicle, and a build with nothing changed runs nothing;
its lint target passes clean tables and fails, naming the place, on a table with a finding."""

import os
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.environ.get("YLIB_SOURCE_ROOT", os.path.join(os.path.dirname(__file__), "..", ".."))
BINARY = os.environ.get("YLIB_BINARY_DIR", os.path.join(ROOT, "build", "default"))
MOLVAR = os.path.join(BINARY, "molvar")
VEHICLES = ["alpha", "bravo", "charlie"]


def build(build_dir):
    result = subprocess.run(["cmake", "--build", build_dir], capture_output=True, text=True)
    if result.returncode != 0:
        raise SystemExit("build failed:\n" + result.stdout + result.stderr)
    return sorted(line.split("Crunching vehicle ")[1].strip() for line in result.stdout.splitlines()
                  if "Crunching vehicle " in line)


def main():
    if shutil.which("ninja") is None:
        print("skipped: ninja is not installed (scripts/install-deps installs it)")
        sys.exit(77)
    work = tempfile.mkdtemp(prefix="ylib_many_vehicles_")
    try:
        tables = os.path.join(work, "tables")
        os.makedirs(tables)
        for name in VEHICLES:
            shutil.copy(os.path.join(ROOT, "examples", "coupe_customization.xtbl"),
                        os.path.join(tables, name + "_customization.xtbl"))
            shutil.copy(os.path.join(ROOT, "examples", "coupe_variants.xtbl"),
                        os.path.join(tables, name + "_variants.xtbl"))
        build_dir = os.path.join(work, "build")
        subprocess.run(["cmake", "-S", os.path.join(ROOT, "examples", "many-vehicles"), "-B", build_dir, "-G", "Ninja",
                        "-DMOLVAR=" + MOLVAR, "-DVEHICLE_DIR=" + tables], check=True, capture_output=True)

        first = build(build_dir)
        if first != VEHICLES:
            raise SystemExit("first build crunched %r, expected %r" % (first, VEHICLES))
        for name in VEHICLES:
            target = os.path.join(build_dir, "vehicles", name + ".cvtf_pc")
            if not os.path.getsize(target) > 48:
                raise SystemExit("no target for " + name)

        time.sleep(1.1)  # a newer modification time than the targets, on any file system
        with open(os.path.join(tables, "bravo_variants.xtbl"), "a") as table:
            table.write("\n<!-- edited -->\n")
        second = build(build_dir)
        if second != ["bravo"]:
            raise SystemExit("after editing bravo's variant table the build crunched %r" % second)

        third = build(build_dir)
        if third:
            raise SystemExit("a build with nothing changed crunched %r" % third)
        lint = subprocess.run(["cmake", "--build", build_dir, "--target", "lint"], capture_output=True, text=True)
        if lint.returncode != 0:
            raise SystemExit("lint of clean tables failed:\n" + lint.stdout + lint.stderr)
        charlie = os.path.join(tables, "charlie_customization.xtbl")
        with open(charlie) as table:
            text = table.read()
        with open(charlie, "w") as table:
            table.write(text.replace("<Price>2500</Price>", "<Prise>2500</Prise>", 1))
        lint = subprocess.run(["cmake", "--build", build_dir, "--target", "lint"], capture_output=True, text=True)
        output = lint.stdout + lint.stderr
        if lint.returncode == 0 or "charlie_customization.xtbl:41:15: warning: element 'Prise'" not in output:
            raise SystemExit("lint passed a misspelt element:\n" + output)
        again = subprocess.run(["cmake", "--build", build_dir, "--target", "lint"], capture_output=True, text=True)
        if again.returncode == 0:
            raise SystemExit("a second lint took the failed vehicle for checked")
        print("first build: %d vehicles; after one edit: %r; unchanged: nothing; lint: clean passes, a finding "
              "fails" % (len(first), second))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
