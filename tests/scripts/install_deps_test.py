#!/usr/bin/env python3
"""scripts/install-deps installs per step: the crunch example gets no test, X or fuzz packages,
the steps CI runs get everything their tests need, and a mistyped step is refused."""
import os
import subprocess
import sys

ROOT = os.environ.get("YLIB_SOURCE_ROOT", os.path.join(os.path.dirname(__file__), "..", ".."))
SCRIPT = os.path.join(ROOT, "scripts", "install-deps")


def packages(*steps):
    result = subprocess.run([SCRIPT, "--list", *steps], capture_output=True, text=True)
    if result.returncode != 0:
        raise SystemExit(f"install-deps --list {' '.join(steps)} failed: {result.stderr}")
    return set(result.stdout.split())


def main():
    failures = []

    def expect(condition, message):
        if not condition:
            failures.append(message)

    crunch = packages("crunch")
    expect({"cmake", "ninja-build", "g++", "zlib1g-dev"} <= crunch, f"crunch lacks the build: {crunch}")
    for needless in ("clang", "xvfb", "python3-tk", "libgtest-dev", "libbenchmark-dev", "x11-apps"):
        expect(needless not in crunch, f"crunch installs {needless}")

    # What makes the tests run rather than skip (exit 77): ninja for the many-vehicles project,
    # Xvfb, xwd and Tk for the viewer window; and what the fuzz targets link.
    needed = {
        "test": {"libgtest-dev", "libgmock-dev", "ninja-build", "python3", "python3-tk", "xvfb", "x11-apps"},
        "asan": {"libgtest-dev"},
        "tsan": {"libgtest-dev"},
        "fuzz": {"clang", "libclang-rt-14-dev", "libgtest-dev"},
        "consumer": {"pkg-config", "cmake"},
        "windows": {"g++-mingw-w64-x86-64-posix", "g++-mingw-w64-i686-posix", "libz-mingw-w64-dev",
                    "googletest", "wine64", "wine32:i386"},
    }
    ci = packages("ci")
    for step, wanted in needed.items():
        have = packages(step)
        expect(wanted <= have, f"{step} lacks {sorted(wanted - have)}")
        expect(have <= ci, f"ci lacks what {step} installs: {sorted(have - ci)}")
    expect(packages() == packages("test"), "no step is not the test step")

    mistyped = subprocess.run([SCRIPT, "--list", "tset"], capture_output=True, text=True)
    expect(mistyped.returncode == 2 and "unknown step 'tset'" in mistyped.stderr,
           f"a mistyped step gave {mistyped.returncode}: {mistyped.stderr!r}")

    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
