#!/usr/bin/env python3
"""The schema written from the table description accepts the bundled example tables and refuses
a misspelt element, as an XML editor using it would (xmllint from libxml2-utils)."""
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.environ.get("YLIB_SOURCE_ROOT", os.path.join(os.path.dirname(__file__), "..", ".."))


def validate(schema, path):
    return subprocess.run(["xmllint", "--noout", "--schema", schema, path], capture_output=True, text=True,
                          timeout=60)


def main():
    if shutil.which("xmllint") is None:
        print("xmllint is not installed (scripts/install-deps test installs libxml2-utils)")
        return 77
    schema = os.path.join(ROOT, "schema", "xtbl.xsd")
    examples = sorted(os.path.join(ROOT, "examples", name) for name in os.listdir(os.path.join(ROOT, "examples"))
                      if name.endswith(".xtbl"))
    failures = []
    if len(examples) < 2:
        failures.append("no example tables found")
    for path in examples:
        run = validate(schema, path)
        if run.returncode != 0:
            failures.append(f"{path} does not validate:\n{run.stderr}")
    with open(examples[0], encoding="utf-8") as f:
        text = f.read()
    with tempfile.TemporaryDirectory() as folder:
        bad = os.path.join(folder, "misspelt.xtbl")
        with open(bad, "w", encoding="utf-8") as f:
            f.write(text.replace("<Name>", "<Nmae>", 1).replace("</Name>", "</Nmae>", 1))
        run = validate(schema, bad)
        if run.returncode == 0 or "Nmae" not in run.stderr:
            failures.append(f"a misspelt element validates: {run.stderr}")
    for failure in failures:
        print("FAIL:", failure)
    print(f"{len(examples) + 1 - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
