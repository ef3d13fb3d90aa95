#!/usr/bin/env python3
"""Every tool answers --help, --version and an unknown option in the one style, and every
installed command has a man page that lists every option its help lists:

    Usage: <tool> ...            the help: first the usage, "Examples:", and last "Exit status:"
    <tool> <version>             --version
    <tool>: unknown option '-x'  a usage error (exit 2), then "Try '<tool> --help'."

molvar alone keeps the pipeline's rule for an unknown argument: skipped with a warning."""
import os
import re
import subprocess
import sys

ROOT = os.environ.get("YLIB_SOURCE_ROOT", os.path.join(os.path.dirname(__file__), "..", ".."))
BUILD = os.environ.get("YLIB_BINARY_DIR", os.path.join(ROOT, "build", "default"))
VIEWERS = ("ylib_log_ui", "mirexaui", "ZOR_OutputWindow.py")


def project_version():
    with open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8") as f:
        return re.search(r"project\s*\([^)]*\bVERSION\s+([0-9][0-9.]*)", f.read()).group(1)


def tools():
    """(name, program) of every command an install puts into bin/."""
    found = []
    for name in sorted(os.listdir(os.path.join(ROOT, "src", "tools"))):
        if os.path.isfile(os.path.join(ROOT, "src", "tools", name, "main.cpp")):
            found.append((name, os.path.join(BUILD, name)))
    found += [(name, os.path.join(ROOT, "tools", "viewers", name)) for name in VIEWERS]
    return found


def run(name, program, *arguments):
    return subprocess.run([name, *arguments], executable=program, capture_output=True, text=True,
                          timeout=60, env=dict(os.environ, DISPLAY=""))


def help_options(text):
    """The options the help lists: the dashed words that begin its option lines."""
    options = set()
    for line in text.splitlines():
        if re.match(r"^  -", line):
            head = re.split(r"\s{2,}", line.strip())[0]
            options.update(re.findall(r"(?<![\w-])--?[A-Za-z][\w-]*", head))
    return options


def man_page(name):
    page = "ylib_log_ui" if name in VIEWERS else name
    path = os.path.join(ROOT, "man", page + ".1.in")
    if not os.path.isfile(path):
        return None
    with open(path, encoding="utf-8") as f:
        return f.read().replace("\\-", "-").replace("\\fB", "").replace("\\fP", "")


def main():
    failures = []

    def expect(condition, message):
        if not condition:
            failures.append(message)

    version = project_version()
    for name, program in tools():
        helped = run(name, program, "--help")
        expect(helped.returncode == 0 and helped.stderr == "", f"{name} --help: exit {helped.returncode}, "
               f"{helped.stderr!r}")
        out = helped.stdout
        expect(out.startswith("Usage: %s " % name), f"{name} --help begins {out[:40]!r}")
        expect("\nExamples:\n  " in out, f"{name} --help has no 'Examples:' block")
        paragraphs = out.rstrip("\n").split("\n\n")
        expect(paragraphs[-1].startswith("Exit status: "), f"{name} --help ends {paragraphs[-1][:60]!r}")
        for option in ("-h, --help      ", "--version"):
            expect(option.split()[0] in out, f"{name} --help does not list {option.strip()}")
        expect(re.search(r"--help\s+print this help and exit\n", out) is not None,
               f"{name} --help does not say 'print this help and exit'")

        shown = run(name, program, "--version")
        expect(shown.stdout == "%s %s\n" % (name, version) and shown.returncode == 0,
               f"{name} --version printed {shown.stdout!r}")

        if name != "molvar":
            refused = run(name, program, "--no-such-option")
            expect(refused.returncode == 2, f"{name}: an unknown option exits {refused.returncode}")
            expect(refused.stdout == "", f"{name}: an unknown option printed {refused.stdout!r}")
            expect(refused.stderr == "%s: unknown option '--no-such-option'\nTry '%s --help'.\n" % (name, name),
                   f"{name}: an unknown option said {refused.stderr!r}")

        page = man_page(name)
        expect(page is not None, f"{name} has no man page (man/{name}.1.in)")
        if page is not None:
            expect(re.search(r"^\.SH NAME\n[^\n]*%s" % re.escape(name), page, re.M) is not None,
                   f"the man page of {name} does not name it")
            for option in sorted(help_options(out)):
                expect(option in page, f"the man page of {name} does not tell {option}")

    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
