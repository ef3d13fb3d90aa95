#!/usr/bin/env python3
"""Opens the example coupe's variant table with a mistyped slot in the real Emacs with eglot
(editors/emacs/molvar-tables.el) and checks that flymake shows the finding on its line, that a
hover over a number says what it stores, and that eglot completes a component from the
customization table and jumps to it. Exit 77 when Emacs or eglot is not installed."""
import os
import shutil
import subprocess
import sys
import tempfile

root = os.environ["YLIB_SOURCE_ROOT"]
server = os.path.join(os.environ["YLIB_BINARY_DIR"], "molvar-lsp")
emacs = shutil.which("emacs")
if not emacs or subprocess.run([emacs, "--batch", "--eval", "(require 'eglot)"],
                               capture_output=True).returncode != 0:
    print("Emacs with eglot is not installed (scripts/install-deps editors)")
    sys.exit(77)

with tempfile.TemporaryDirectory() as folder:
    with open(os.path.join(root, "examples", "coupe_variants.xtbl"), encoding="utf-8") as f:
        text = f.read()
    assert "<Slot>engine</Slot>" in text
    text = text.replace("<Slot>engine</Slot>", "<Slot>motor</Slot>", 1)
    wrong_line = text[: text.index("<Slot>motor</Slot>")].count("\n") + 1
    table = os.path.join(folder, "coupe_variants.xtbl")
    with open(table, "w", encoding="utf-8") as f:
        f.write(text)
    shutil.copy(os.path.join(root, "examples", "coupe_customization.xtbl"), folder)
    run = subprocess.run(
        [emacs, "--batch", "-l", os.path.join(root, "editors", "emacs", "molvar-tables.el"),
         "-l", os.path.join(root, "tests", "editors", "eglot_session.el"), table],
        capture_output=True, text=True, timeout=120, env=dict(os.environ, MOLVAR_LSP=server, HOME=folder))
    print(run.stdout)
    findings = [line for line in run.stdout.splitlines() if line.startswith("DIAGNOSTIC ")]
    on_line = [line for line in findings if line.split()[1].split(":")[0] == str(wrong_line)]
    if run.returncode != 0 or not on_line or "motor" not in on_line[0] or "error" not in on_line[0].split()[2]:
        print(run.stderr[-3000:])
        print(f"no error about 'motor' on line {wrong_line} in Emacs")
        sys.exit(1)
    if not any(line.startswith("HOVER ") and "stored as 205" in line for line in run.stdout.splitlines()):
        print("the hover over <Front_Width>205 does not say what it stores")
        sys.exit(1)
    lines = run.stdout.splitlines()
    completion = next((line.split()[1:] for line in lines if line.startswith("COMPLETION ")), [])
    if "sport_rims" not in completion or "no_rims" not in completion:
        print(f"eglot's completion in <Component> offered {completion}, not the wheels' components")
        sys.exit(1)
    with open(os.path.join(root, "examples", "coupe_customization.xtbl"), encoding="utf-8") as f:
        defined_line = f.read().split("<Name>sport_rims</Name>")[0].count("\n") + 1
    if f"DEFINITION coupe_customization.xtbl:{defined_line}" not in lines:
        print(f"eglot's definition of sport_rims is not coupe_customization.xtbl:{defined_line}")
        sys.exit(1)
print("1 passed, 0 failed")
