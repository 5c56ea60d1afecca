// Serves the web page's published folder as a good static host does:
//   node tools/serve_page.mjs FOLDER [PORT]   (127.0.0.1; port 0 picks a free one)
// The files of a release (releases/<digest>/...) never change under their names: they are
// cached for a year and never revalidated. index.html, the manifest and the service worker
// name the release and are revalidated at every load. A folder's address gives its
// index.html or nothing: no listings.
import { createServer } from "node:http";
import { readFile } from "node:fs/promises";
import { extname, join, normalize, resolve, sep } from "node:path";
import { pathToFileURL } from "node:url";

const kTypes = {
  ".html": "text/html; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".wasm": "application/wasm",
  ".webmanifest": "application/manifest+json",
  ".svg": "image/svg+xml",
  ".png": "image/png",
  ".woff2": "font/woff2",
};

// The headers of the file at `path` (its address in the site, "/" separated).
export function headersFor(path) {
  const immutable = /(^|\/)releases\/[^/]+\//.test(path);
  return {
    "Content-Type": kTypes[extname(path)] ?? "application/octet-stream",
    "Cache-Control": immutable ? "public, max-age=31536000, immutable" : "no-cache",
    "X-Content-Type-Options": "nosniff",
  };
}

// The files of a folder, read at each request.
export function folderFiles(folder) {
  const root = normalize(folder);
  return async (path) => {
    const file = normalize(join(root, path));
    if (!file.startsWith(root + sep)) return undefined;
    try {
      return await readFile(file);
    } catch {
      return undefined;  // missing, or a folder
    }
  };
}

// The request listener of a server of the files `site.lookup(path)` gives (a Buffer, or
// undefined for none), with `site.extraHeaders` on every answer; both may change while it runs.
export function pageListener(site) {
  return async (request, response) => {
    let path;
    try {
      path = decodeURIComponent(new URL(request.url, "http://host").pathname).slice(1);
    } catch {
      response.writeHead(400).end();
      return;
    }
    if (path === "" || path.endsWith("/")) path += "index.html";
    const body = request.method === "GET" || request.method === "HEAD" ? await site.lookup(path) : undefined;
    if (body === undefined) {
      response.writeHead(404, { "Content-Type": "text/plain; charset=utf-8", "Cache-Control": "no-cache" });
      response.end("Not found\n");
      return;
    }
    response.writeHead(200, { ...headersFor(path), ...site.extraHeaders, "Content-Length": body.length });
    response.end(request.method === "HEAD" ? undefined : body);
  };
}

if (process.argv[1] !== undefined && import.meta.url === pathToFileURL(resolve(process.argv[1])).href) {
  const [folder, port = "8080"] = process.argv.slice(2);
  if (folder === undefined) {
    console.error("usage: node tools/serve_page.mjs FOLDER [PORT]");
    process.exit(2);
  }
  const server = createServer(pageListener({ lookup: folderFiles(folder), extraHeaders: {} }));
  server.listen(Number(port), "127.0.0.1", () => {
    console.log(`web: serving ${folder} at http://127.0.0.1:${server.address().port}/ (Ctrl+C stops)`);
  });
}
