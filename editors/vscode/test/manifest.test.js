// The extension's manifest: the xtbl language, the settings the server reads, and an entry
// point that starts the server through vscode-languageclient.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { serverPath } = require('./server_path');

const root = path.resolve(__dirname, '..');
const manifest = JSON.parse(fs.readFileSync(path.join(root, 'package.json'), 'utf8'));

test('declares the xtbl language with its extension, comments and brackets', () => {
  const language = manifest.contributes.languages.find((l) => l.id === 'xtbl');
  assert.ok(language, 'no xtbl language');
  assert.deepStrictEqual(language.extensions, ['.xtbl']);
  const configuration = JSON.parse(fs.readFileSync(path.join(root, language.configuration), 'utf8'));
  assert.deepStrictEqual(configuration.comments.blockComment, ['<!--', '-->']);
  assert.ok(configuration.brackets.some(([open, close]) => open === '<' && close === '>'));
});

test('offers the settings the server reads, with its defaults', () => {
  const properties = manifest.contributes.configuration.properties;
  assert.strictEqual(properties['molvar.server.path'].default, 'molvar-lsp');
  assert.strictEqual(properties['molvar.debounce'].default, 150);
  for (const key of ['molvar.buildFiles', 'molvar.pairs', 'molvar.disabledClasses']) {
    assert.ok(properties[key], `no setting ${key}`);
  }
  const extension = fs.readFileSync(path.join(root, manifest.main), 'utf8');
  for (const key of ['debounce', 'buildFiles', 'pairs', 'disabledClasses']) {
    assert.ok(extension.includes(`${key}: config.get('${key}')`), `the extension does not pass ${key}`);
  }
});

test('starts molvar-lsp through vscode-languageclient for xtbl documents', () => {
  const extension = fs.readFileSync(path.join(root, manifest.main), 'utf8');
  assert.match(extension, /require\('vscode-languageclient\/node'\)/);
  assert.match(extension, /language: 'xtbl'/);
  assert.ok(manifest.dependencies['vscode-languageclient'], 'vscode-languageclient is not a dependency');
  assert.ok(require.resolve('vscode-languageclient/node', { paths: [root] }));
});

test('lists exactly the classes of findings the server reports', () => {
  const listed = manifest.contributes.configuration.properties['molvar.disabledClasses'].items.enum;
  const reported = execFileSync(serverPath(), ['--classes'], { encoding: 'utf8' }).trim().split('\n');
  assert.deepStrictEqual(listed, reported);
});
