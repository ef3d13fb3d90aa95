// Validates a SARIF log against the SARIF 2.1.0 schema, a JSON Schema of draft 2020-12:
//
//   node validate_sarif.js SCHEMA LOG        (NODE_PATH: build/npm-tools/node_modules)
//
// Exits 0 when the log is valid, 1 with the schema's complaints on standard output otherwise.
"use strict";
const fs = require("fs");
const Ajv2020 = require("ajv/dist/2020");
const addFormats = require("ajv-formats");

const [schemaPath, logPath] = process.argv.slice(2);
const read = (path) => JSON.parse(fs.readFileSync(path, "utf8"));
// The schema uses keywords of its own ("deprecated" texts and the like) that strict mode refuses.
const ajv = new Ajv2020({ strict: false, allErrors: true });
addFormats(ajv);
const validate = ajv.compile(read(schemaPath));
if (!validate(read(logPath))) {
    console.log(JSON.stringify(validate.errors, null, 2));
    process.exit(1);
}
