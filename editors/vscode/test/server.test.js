// Drives molvar-lsp over stdio with vscode-jsonrpc, as the extension's client does: the
// example coupe's variant table with a mistyped slot, its finding, a hover over a number, a
// component completed from the customization table, and the jump to it.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { spawn } = require('node:child_process');
const { pathToFileURL } = require('node:url');
const rpc = require('vscode-jsonrpc/node');
const { serverPath } = require('./server_path');

const repository = path.resolve(__dirname, '../../..');
const variantsPath = path.join(repository, 'examples', 'coupe_variants.xtbl');
const variantsUri = pathToFileURL(variantsPath).href;
const customizationUri = pathToFileURL(path.join(repository, 'examples', 'coupe_customization.xtbl')).href;

function positionOf(text, needle, shift = 0) {
  const at = text.indexOf(needle);
  assert.ok(at >= 0, `'${needle}' is not in the table`);
  const before = text.slice(0, at + shift).split('\n');
  return { line: before.length - 1, character: before[before.length - 1].length };
}

test('a client sees findings, hover, completion and definition', async () => {
  const server = spawn(serverPath(), [], { stdio: ['pipe', 'pipe', 'inherit'] });
  const exited = new Promise((resolve) => server.on('exit', resolve));
  const connection = rpc.createMessageConnection(
    new rpc.StreamMessageReader(server.stdout), new rpc.StreamMessageWriter(server.stdin));
  const published = new Map();
  let arrived = () => {};
  connection.onNotification('textDocument/publishDiagnostics', (params) => {
    published.set(params.uri, params.diagnostics);
    arrived();
  });
  connection.listen();
  const nextPublication = () => new Promise((resolve) => { arrived = resolve; });

  const init = await connection.sendRequest('initialize', {
    processId: process.pid, rootUri: pathToFileURL(repository).href, capabilities: {},
    initializationOptions: { debounce: 50 },
  });
  assert.strictEqual(init.capabilities.hoverProvider, true);
  assert.strictEqual(init.capabilities.definitionProvider, true);
  await connection.sendNotification('initialized', {});

  const text = fs.readFileSync(variantsPath, 'utf8').replace('<Slot>engine</Slot>', '<Slot>motor</Slot>');
  const first = nextPublication();
  await connection.sendNotification('textDocument/didOpen',
    { textDocument: { uri: variantsUri, languageId: 'xtbl', version: 1, text } });
  await first;
  const motor = positionOf(text, '<Slot>motor', 6);
  const finding = published.get(variantsUri).find((d) => d.range.start.line === motor.line);
  assert.ok(finding, `no finding on line ${motor.line + 1}: ${JSON.stringify(published.get(variantsUri))}`);
  assert.match(finding.message, /motor/);
  assert.strictEqual(finding.severity, 1);

  const document = { uri: variantsUri };
  const hover = await connection.sendRequest('textDocument/hover',
    { textDocument: document, position: positionOf(text, '<Front_Width>205', 14) });
  assert.match(hover.contents.value, /stored as 205/);

  const rims = positionOf(text, '<Component>sport_rims', 11);
  const items = await connection.sendRequest('textDocument/completion', { textDocument: document, position: rims });
  assert.ok(items.some((item) => item.label === 'sport_rims'), JSON.stringify(items.map((i) => i.label)));

  const target = await connection.sendRequest('textDocument/definition', { textDocument: document, position: rims });
  assert.strictEqual(target.uri, customizationUri);

  await connection.sendRequest('shutdown');
  await connection.sendNotification('exit');
  assert.strictEqual(await exited, 0);
  connection.dispose();
});
