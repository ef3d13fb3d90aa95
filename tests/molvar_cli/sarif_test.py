#!/usr/bin/env python3
"""molvar's SARIF findings against the SARIF 2.1.0 schema: a crunch whose tables hold findings
with notes and a fix, a whole-file finding and one about an option. With the validator that
scripts/install-deps sarif puts into build/npm-tools (ajv and the schema's package) the log is
validated against the schema by validate_sarif.js; without it, the fields the format requires are checked here."""
import json
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.environ.get("YLIB_SOURCE_ROOT", os.path.join(os.path.dirname(__file__), "..", ".."))
BUILD = os.environ.get("YLIB_BINARY_DIR", os.path.join(ROOT, "build", "default"))
NPM_TOOLS = os.path.join(ROOT, "build", "npm-tools", "node_modules")
SCHEMA = os.path.join(NPM_TOOLS, "@microsoft", "sarif-multitool-linux", "sarif-2.1.0.json")
VALIDATOR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "validate_sarif.js")


def example(name):
    with open(os.path.join(ROOT, "examples", name), encoding="utf-8") as f:
        return f.read()


def sarif_log(folder):
    customization = example("coupe_customization.xtbl").replace("<Price>2500</Price>", "<Prise>2500</Prise>", 1)
    variants = example("coupe_variants.xtbl").replace("<Component>street_tune</Component>",
                                                      "<Component>street_tuned</Component>", 1)
    with open(os.path.join(folder, "my tables c.xtbl"), "w", encoding="utf-8") as f:
        f.write(customization)
    with open(os.path.join(folder, "v.xtbl"), "w", encoding="utf-8") as f:
        f.write(variants)
    run = subprocess.run([os.path.join(BUILD, "molvar"), "-working_dir", "out", "-vehicle", "coupe", "-cust_table",
                          "my tables c.xtbl", "-variant_table", "v.xtbl", "-diagnostics-format", "sarif",
                          "-diagnostics-file", "findings.sarif"],
                         cwd=folder, capture_output=True, text=True, timeout=60,
                         env=dict(os.environ, YLIB_REGISTRY_FILE=os.path.join(folder, "none.reg")))
    if run.returncode != 0 or run.stderr:
        raise SystemExit(f"molvar failed: {run.returncode} {run.stderr}")
    return os.path.join(folder, "findings.sarif")


def required_fields(log, failures):
    def expect(condition, message):
        if not condition:
            failures.append(message)

    expect(log.get("version") == "2.1.0", "version is not 2.1.0")
    runs = log.get("runs")
    expect(isinstance(runs, list) and len(runs) == 1, "not one run")
    driver = runs[0]["tool"]["driver"]
    expect(driver.get("name") == "molvar", "the driver has no name")
    rules = {rule["id"] for rule in driver.get("rules", [])}
    results = runs[0].get("results", [])
    expect(len(results) == 3, f"{len(results)} results, not 3")
    for result in results:
        expect(isinstance(result["message"]["text"], str) and result["message"]["text"], "a result without text")
        expect(result.get("ruleId") in rules, f"rule {result.get('ruleId')} is not among the rules")
        expect(result.get("level") in ("none", "note", "warning", "error"), f"level {result.get('level')}")
        for location in result.get("locations", []) + result.get("relatedLocations", []):
            physical = location["physicalLocation"]
            expect(" " not in physical["artifactLocation"]["uri"], "a uri with a blank")
            region = physical.get("region")
            expect(region is None or region["startLine"] >= 1 and region["startColumn"] >= 1, "a region before 1:1")
    placed = [r for r in results if r.get("locations")]
    expect(any(r["locations"][0]["physicalLocation"]["artifactLocation"]["uri"] == "my%20tables%20c.xtbl"
               for r in placed), "the table with a blank in its name is not percent-encoded")
    expect(any("fixes" in r and "relatedLocations" in r for r in results), "no result with a note and a fix")
    expect(any(not r.get("locations") for r in results), "the finding about the option has a location")


def main():
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        path = sarif_log(folder)
        with open(path, encoding="utf-8") as f:
            log = json.load(f)
        required_fields(log, failures)
        validated = os.path.isfile(SCHEMA) and os.path.isdir(os.path.join(NPM_TOOLS, "ajv")) and shutil.which("node")
        if validated:
            def validate(document):
                return subprocess.run(["node", VALIDATOR, SCHEMA, document], capture_output=True, text=True,
                                      timeout=120, env=dict(os.environ, NODE_PATH=NPM_TOOLS))

            run = validate(path)
            if run.returncode != 0:
                failures.append("the log does not validate against the SARIF 2.1.0 schema:\n" + run.stdout + run.stderr)
            # The validator itself must refuse a broken log.
            broken = os.path.join(folder, "broken.json")
            log["runs"][0]["results"][0]["level"] = "severe"
            with open(broken, "w", encoding="utf-8") as f:
                json.dump(log, f)
            if validate(broken).returncode == 0:
                failures.append("the validator accepts a result of level 'severe'")
        else:
            print("no SARIF validator in build/npm-tools (scripts/install-deps sarif): required fields only")
    for failure in failures:
        print("FAIL:", failure)
    checks = 3 if validated else 1
    print(f"{checks - min(len(failures), checks)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
