// Starts molvar-lsp for every .xtbl table and passes it the "molvar" settings.
const vscode = require('vscode');
const { LanguageClient, TransportKind } = require('vscode-languageclient/node');

let client;

function settings() {
  const config = vscode.workspace.getConfiguration('molvar');
  return {
    debounce: config.get('debounce'),
    buildFiles: config.get('buildFiles'),
    pairs: config.get('pairs'),
    disabledClasses: config.get('disabledClasses'),
  };
}

function activate(context) {
  const command = vscode.workspace.getConfiguration('molvar').get('server.path') || 'molvar-lsp';
  const server = { command, transport: TransportKind.stdio };
  client = new LanguageClient('molvar', 'Vehicle tables', { run: server, debug: server }, {
    documentSelector: [{ language: 'xtbl' }],
    initializationOptions: settings(),
    synchronize: { configurationSection: 'molvar' },
  });
  context.subscriptions.push(client);
  return client.start();
}

function deactivate() {
  return client ? client.stop() : undefined;
}

module.exports = { activate, deactivate };
