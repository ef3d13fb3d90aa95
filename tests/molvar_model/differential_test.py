#!/usr/bin/env python3
"""molvar against the independent crunch model: generated table pairs (fixed seeds) must give the
same exit code, the same standard output and the same target bytes from both; the example coupe
must give the model the golden target.

    differential_test.py [first seed] [count] [jobs]     (default: 0 300 4)

Exit 77 when the tool has not been built.
"""

import concurrent.futures
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import crunch_model  # noqa: E402
import generate_tables  # noqa: E402

ROOT = os.environ.get("YLIB_SOURCE_ROOT", os.path.join(HERE, "..", ".."))
BINARY = os.environ.get("YLIB_BINARY_DIR", os.path.join(ROOT, "build", "default"))
MOLVAR = os.path.join(BINARY, "molvar" + os.environ.get("YLIB_EXE_SUFFIX", ""))
# A Windows build's tool runs through the build's emulator (Wine), named by the build.
RUNNER = os.environ.get("YLIB_TOOL_RUNNER", "").split()
FOLDER = b"out/"


def model_run(vehicle, cust_name, cust, variant_name, variants):
    return crunch_model.run(vehicle.encode(), cust_name, cust, variant_name, variants, FOLDER)


def tool_run(work, vehicle, cust_name, variant_name):
    env = dict(os.environ)
    env["YLIB_REGISTRY_FILE"] = os.path.join(work, "no_registry.reg")
    result = subprocess.run(RUNNER + [MOLVAR, "-working_dir", FOLDER.decode(), "-vehicle", vehicle, "-cust_table",
                             cust_name.decode(), "-variant_table", variant_name.decode()],
                            cwd=work, env=env, capture_output=True, timeout=60)
    path = os.path.join(work, FOLDER.decode(), crunch_model.target_file_name(vehicle.encode()).decode())
    target = None
    if os.path.exists(path):
        with open(path, "rb") as f:
            target = f.read()
    return result.returncode, result.stdout, target


def first_difference(a, b):
    for i in range(min(len(a), len(b))):
        if a[i] != b[i]:
            return i
    return min(len(a), len(b))


def hexdump(data, offset):
    start = max(0, offset - 16) & ~3
    return " ".join("%s%02x" % ("*" if i == offset else "", data[i]) for i in range(start, min(len(data), start + 48)))


def compare(seed):
    """Answers None when tool and model agree on the seed's tables, else a description."""
    cust, variants = generate_tables.generate(seed)
    vehicle = generate_tables.vehicle_name(seed)
    work = tempfile.mkdtemp(prefix="molvar_model_")
    try:
        for name, text in (("cust.xtbl", cust), ("variants.xtbl", variants)):
            if text is not None:
                with open(os.path.join(work, name), "w", encoding="utf-8", newline="") as f:
                    f.write(text)
        want = model_run(vehicle, b"cust.xtbl", cust and cust.encode(), b"variants.xtbl",
                         variants and variants.encode())
        code, stdout, target = tool_run(work, vehicle, b"cust.xtbl", b"variants.xtbl")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    problems = []
    if code != want[0]:
        problems.append("exit code: tool %d, model %d" % (code, want[0]))
    if stdout != want[1]:
        problems.append("standard output differs")
    if target != want[3]:
        if target is None or want[3] is None:
            problems.append("target: tool %s, model %s" % ("none" if target is None else "written",
                                                            "none" if want[3] is None else "written"))
        else:
            at = first_difference(target, want[3])
            problems.append("target differs at offset %d (tool %d bytes, model %d bytes)\n  tool:  %s\n  model: %s"
                            % (at, len(target), len(want[3]), hexdump(target, at), hexdump(want[3], at)))
    if not problems:
        return None
    return ("seed %d (vehicle %s): %s\n--- tool stdout\n%s--- model stdout\n%s" %
            (seed, vehicle, "; ".join(problems), stdout.decode("latin-1"), want[1].decode("latin-1")))


def check_example():
    examples = os.path.join(ROOT, "examples")
    with open(os.path.join(examples, "coupe_customization.xtbl"), "rb") as f:
        cust = f.read()
    with open(os.path.join(examples, "coupe_variants.xtbl"), "rb") as f:
        variants = f.read()
    with open(os.path.join(ROOT, "tests", "molvar", "golden", "coupe.cvtf_pc"), "rb") as f:
        golden = f.read()
    code, _, _, target = crunch_model.run(b"coupe", b"c.xtbl", cust, b"v.xtbl", variants, FOLDER)
    if code != 0 or target != golden:
        at = first_difference(target or b"", golden)
        return "the model's coupe target differs from the golden one at offset %d" % at
    return None


def main(argv):
    first = int(argv[1]) if len(argv) > 1 else 0
    count = int(argv[2]) if len(argv) > 2 else 300
    jobs = int(argv[3]) if len(argv) > 3 else 4
    failures = []
    problem = check_example()
    if problem:
        failures.append(problem)
    if not os.path.exists(MOLVAR):
        print("skipped: %s is not built" % MOLVAR)
        return 77
    with concurrent.futures.ProcessPoolExecutor(max_workers=jobs) as pool:
        for result in pool.map(compare, range(first, first + count)):
            if result:
                failures.append(result)
    for failure in failures[:int(os.environ.get("SHOW", "5"))]:
        print(failure)
    print("%d of %d table pairs disagree" % (len(failures), count))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
