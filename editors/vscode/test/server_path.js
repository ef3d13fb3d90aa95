// The molvar-lsp the tests drive: MOLVAR_LSP, else the default build of this checkout.
const fs = require('node:fs');
const path = require('node:path');

function serverPath() {
  const given = process.env.MOLVAR_LSP || path.resolve(__dirname, '../../../build/default/molvar-lsp');
  if (!fs.existsSync(given)) {
    throw new Error(`molvar-lsp not found at ${given}: build it (cmake --build --preset default) or set MOLVAR_LSP`);
  }
  return given;
}

module.exports = { serverPath };
