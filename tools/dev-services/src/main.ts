// Starts the stand-in services and prints one JSON line with where they are.
import { loadConfig } from './config.js';
import { DevServices } from './server.js';

async function main(): Promise<void> {
  const config = loadConfig(process.argv.slice(2), process.env);
  const services = new DevServices(config);
  const port = await services.listen();
  const origin = `http://${config.host}:${port}`;
  const b = config.bases;
  const summary = {
    ready: true,
    ports: { http: port },
    urls: {
      account: origin + b.account,
      material: origin + b.material,
      palette: origin + b.palette,
      support: origin + b.support,
      versionManifest: `${origin}${b.site}/static/lumora-version.json`,
      site: origin + b.site,
      echo: origin + b.echo,
      archives: origin + b.archives,
      admin: origin + b.admin,
    },
  };
  process.stdout.write(JSON.stringify(summary) + '\n');
  const stop = (sig: string) => {
    services.log.info(`[dev-services] ${sig}: stopping`);
    services.close().then(
      () => process.exit(0),
      (e) => {
        services.log.error(`[dev-services] stop failed: ${e}`);
        process.exit(1);
      },
    );
  };
  process.on('SIGINT', () => stop('SIGINT'));
  process.on('SIGTERM', () => stop('SIGTERM'));
}

main().catch((e: unknown) => {
  process.stderr.write(`[dev-services] cannot start: ${(e as Error).message}\n`);
  process.exit(1);
});
