#!/usr/bin/env python3
"""scripts/run-logged, the quiet step of scripts/test and scripts/crunch-example: a step that
succeeds prints nothing and leaves its output in the log; one that fails keeps its exit status
and shows the end of the log and where the whole of it is."""
import os
import subprocess
import sys
import tempfile

ROOT = os.environ.get("YLIB_SOURCE_ROOT", os.path.join(os.path.dirname(__file__), "..", ".."))
SCRIPT = os.path.join(ROOT, "scripts", "run-logged")


def run(log, command, verbose=False):
    env = dict(os.environ)
    env.pop("YLIB_VERBOSE", None)
    if verbose:
        env["YLIB_VERBOSE"] = "1"
    return subprocess.run([SCRIPT, log, "the step", "sh", "-c", command], capture_output=True, text=True,
                          env=env)


def main():
    failures = []

    def expect(condition, message):
        if not condition:
            failures.append(message)

    with tempfile.TemporaryDirectory() as folder:
        log = os.path.join(folder, "logs", "step.log")
        lines = "".join("line %d\n" % i for i in range(1, 101))
        cases = [
            # command, verbose, exit status, standard output, what standard error holds
            ("seq -f 'line %g' 100", False, 0, "", None),
            ("seq -f 'line %g' 100 >&2; exit 3", False, 3, "",
             ["the step failed (exit 3)", "    line 61\n", "    line 100\n",
              "the step: the full log is " + log]),
            ("seq -f 'line %g' 100", True, 0, lines, None),
        ]
        for command, verbose, status, out, err in cases:
            if os.path.exists(log):
                os.remove(log)
            result = run(log, command, verbose)
            what = "%s (verbose %s)" % (command, verbose)
            expect(result.returncode == status, f"{what}: exit {result.returncode}, not {status}")
            expect(result.stdout == out, f"{what}: printed {result.stdout[:200]!r}")
            if err is None:
                expect(result.stderr == "", f"{what}: said {result.stderr[:200]!r}")
            else:
                for part in err:
                    expect(part in result.stderr, f"{what}: {part!r} is not in {result.stderr!r}")
                expect("    line 60\n" not in result.stderr, f"{what}: more than the end of the log")
            with open(log, encoding="ascii") as f:
                expect(f.read() == lines, f"{what}: the log does not hold the whole output")

    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
