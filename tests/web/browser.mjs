// Debian's Chromium, headless, driven by playwright-core, and a static server for the page.
import { createServer } from "node:http";
import { readFile } from "node:fs/promises";
import { extname, join, normalize } from "node:path";
import { after, before } from "node:test";
import { chromium } from "playwright-core";

// The browser found on PATH unless CHROMIUM names one.
export function chromiumPath() {
  return process.env.CHROMIUM ?? "/usr/bin/chromium";
}

// Chromium's own connections (updates, sync, Google's hosts) are left out: the network here
// is closed and they would fail at every start.
const kOptions = {
  headless: true,
  args: [
    "--disable-gpu",
    "--disable-quic",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
  ],
};

export async function launch() {
  return chromium.launch({ executablePath: chromiumPath(), ...kOptions });
}

// A browser with a profile of its own in `folder`, as a person's (not a private window).
export async function launchWithProfile(folder) {
  return chromium.launchPersistentContext(folder, { executablePath: chromiumPath(), ...kOptions });
}

const kTypes = {
  ".html": "text/html; charset=utf-8",
  ".css": "text/css",
  ".js": "text/javascript",
  ".wasm": "application/wasm",
  ".webmanifest": "application/manifest+json",
  ".svg": "image/svg+xml",
  ".png": "image/png",
  ".woff2": "font/woff2",
};

// Serves `folder` on a free port of 127.0.0.1, as any static host does (no special headers).
// `server.online = false` makes every request fail, as with the network off.
export async function serve(folder) {
  const server = createServer(async (request, response) => {
    if (!server.online) {
      request.socket.destroy();
      return;
    }
    let path = decodeURIComponent(new URL(request.url, "http://x").pathname);
    if (path.endsWith("/")) path += "index.html";
    const file = normalize(join(folder, path));
    if (!file.startsWith(normalize(folder))) {
      response.writeHead(403).end();
      return;
    }
    try {
      const body = await readFile(file);
      server.requests.push(path);
      response.writeHead(200, { "Content-Type": kTypes[extname(file)] ?? "application/octet-stream" });
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  server.online = true;
  server.requests = [];
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  server.url = `http://127.0.0.1:${server.address().port}/`;
  return server;
}

// The page in `folder` served, and a browser launched, for the tests of one file (node:test's
// before and after hooks); the object returned holds `server` and `browser` once they are up.
export function servedPage(folder) {
  const served = {};
  before(async () => {
    served.server = await serve(folder);
    served.browser = await launch();
  });
  after(async () => {
    await served.browser?.close();
    served.server?.close();
  });
  return served;
}

// The window's controls on the page, found by their roles and names as a screen reader finds
// them.
export function controls(page) {
  return {
    q: page.getByRole("textbox", { name: "q", exact: true }),
    k: page.getByRole("textbox", { name: "k", exact: true }),
    result: page.getByRole("textbox", { name: "S(k)", exact: true }),
    calcola: page.getByRole("button", { name: "Calcola" }),
    esci: page.getByRole("button", { name: "Esci" }),
    errorBox: page.getByRole("dialog", { name: "vadevuz" }),
  };
}

// A fresh page of `served` in a browser of `locale`, once the page says it is ready; `errors`
// collects the page's JavaScript errors.
export async function openPage(served, locale) {
  const context = await served.browser.newContext({ locale, serviceWorkers: "block" });
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (error) => errors.push(error));
  await page.goto(served.server.url);
  await page.waitForFunction(() => document.documentElement.dataset.ready !== undefined);
  return { context, page, errors };
}
