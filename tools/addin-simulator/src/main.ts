// Starts the add-in simulator and prints one JSON line with where it is.
import { loadConfig } from './config.js';
import { AddinSimulator } from './simulator.js';
import { ConsoleServer } from './consoleServer.js';

async function main(): Promise<void> {
  const config = loadConfig(process.argv.slice(2), process.env);
  const sim = new AddinSimulator(config);
  const wsPort = await sim.listen();
  const consoleServer = new ConsoleServer(config, sim);
  const consolePort = await consoleServer.listen();
  const consoleUrl = `http://${config.host}:${consolePort}/`;
  process.stdout.write(
    JSON.stringify({
      ready: true,
      ports: { ws: wsPort, console: consolePort },
      urls: {
        ws: `ws://${config.host}:${wsPort}`,
        console: consoleUrl,
        admin: `http://${config.host}:${consolePort}${config.adminBase}`,
      },
    }) + '\n',
  );
  const stop = (sig: string) => {
    sim.log(`[addin-simulator] ${sig}: stopping`);
    Promise.all([consoleServer.close(), sim.close()]).then(
      () => process.exit(0),
      (e) => {
        process.stderr.write(`[addin-simulator] stop failed: ${e}\n`);
        process.exit(1);
      },
    );
  };
  process.on('SIGINT', () => stop('SIGINT'));
  process.on('SIGTERM', () => stop('SIGTERM'));
}

main().catch((e: unknown) => {
  process.stderr.write(`[addin-simulator] cannot start: ${(e as Error).message}\n`);
  process.exit(1);
});
