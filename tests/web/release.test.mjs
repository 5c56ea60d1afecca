// The page's releases in Debian's Chromium: two builds served in turn at one address, the
// folder to publish, the strict policy, and workers that die or are asked too often.
//
//   node --test tests/web/release.test.mjs
// VADEVUZ_WEB: the published folder (build/wasm/web); VADEVUZ_CORE: the calculation module
// (build/wasm/web_build/release/vadevuz_core.js); VADEVUZ_SEED: the update trials' seed.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { createServer } from "node:http";
import { createHash } from "node:crypto";
import { appendFileSync, cpSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { dirname, join, relative, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { launch } from "./browser.mjs";
import { pageListener } from "../../tools/serve_page.mjs";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const pageFolder = resolve(process.env.VADEVUZ_WEB ?? join(root, "build/wasm/web"));
const coreFile = resolve(process.env.VADEVUZ_CORE ?? join(root, "build/wasm/web_build/release/vadevuz_core.js"));

const kStrictPolicy =
  "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; object-src 'none'; base-uri 'none'";
const kNotice = "È disponibile una nuova versione: ricarica la pagina";
const kFailed = "Calcolo non riuscito: motore fermo";
const LONG_Q = "0.999999";

let work;
let browser;
// The test server: `site.files` at its address, `site.extraHeaders` on every answer; with
// `site.online` false every request fails, as with the network off.
const site = { files: new Map(), extraHeaders: {}, online: true, lookup: async (path) => site.files.get(path) };
let server;
let url;
let expected;  // the result of q = 0.5, k = 3, from the module under node
let A;
let B;

// Every file under `folder`, "/" separated, sorted.
function filesOf(folder) {
  return readdirSync(folder, { recursive: true, withFileTypes: true })
    .filter((entry) => entry.isFile())
    .map((entry) => relative(folder, join(entry.parentPath ?? entry.path, entry.name)).split("\\").join("/"))
    .sort();
}

// The release a published folder holds and the files its service worker lists, with digests.
function releaseOf(folder) {
  const worker = readFileSync(join(folder, "service_worker.js"), "utf8");
  return {
    release: /const kRelease = "([^"]+)";/.exec(worker)[1],
    listed: JSON.parse(/const kFiles = (\{[\s\S]*?\});/.exec(worker)[1]),
  };
}

// A build of the page: the published release's files with a mark of its own in the page, the
// worker and the module's glue, published by the build's own step.
function makeBuild(mark) {
  const { release, listed } = releaseOf(pageFolder);
  const folder = join(work, mark);
  const files = join(folder, "files");
  const templates = join(folder, "templates");
  cpSync(join(pageFolder, release), files, { recursive: true });
  appendFileSync(join(files, "page.js"), `\ndocument.documentElement.dataset.build = "${mark}";\n`);
  appendFileSync(join(files, "calculation_worker.js"), `\nself.buildMark = "${mark}";\n`);
  appendFileSync(join(files, "vadevuz_core.js"), `\nself.coreMark = "${mark}";\n`);
  for (const template of ["index.html", "manifest.webmanifest", "service_worker.js.in"]) {
    cpSync(join(root, "web", template), join(templates, template));
  }
  const names = Object.keys(listed).filter((path) => path.startsWith(`${release}/`))
    .map((path) => path.slice(release.length + 1));
  const site = join(folder, "site");
  execFileSync("cmake", [`-DRELEASE_DIR=${files}`, `-DFILES=${names.join(";")}`, `-DTEMPLATE_DIR=${templates}`,
    `-DPUBLISH_DIR=${site}`, "-P", join(root, "web/publish.cmake")], { stdio: "ignore" });
  const contents = new Map(filesOf(site).map((path) => [path, readFileSync(join(site, path))]));
  return { mark, ...releaseOf(site), contents };
}

// The files of builds at their paths: each a build (at the top) or a [build, folder] pair.
function siteOf(...copies) {
  const site = new Map();
  for (const copy of copies) {
    const [build, prefix = ""] = Array.isArray(copy) ? copy : [copy];
    for (const [path, body] of build.contents) site.set(prefix + path, body);
  }
  return site;
}

function serveSite(files) {
  site.files = files;
}

before(async () => {
  work = mkdtempSync(join(tmpdir(), "vadevuz-release-"));
  A = makeBuild("A");
  B = makeBuild("B");
  assert.notEqual(A.release, B.release);
  const createVadevuzCore = createRequire(import.meta.url)(coreFile);
  const core = await createVadevuzCore({ wasmBinary: readFileSync(coreFile.replace(/\.js$/, ".wasm")) });
  expected = core.calculate({ q: "0.5", k: "3", result: "", resultVisible: false }).result;
  const listener = pageListener(site);
  server = createServer((request, response) => {
    if (site.online) listener(request, response);
    else request.socket.destroy();
  });
  await new Promise((done) => server.listen(0, "127.0.0.1", done));
  url = `http://127.0.0.1:${server.address().port}/`;
  browser = await launch();
});
after(async () => {
  await browser?.close();
  server?.close();
  if (work) rmSync(work, { recursive: true, force: true });
});

// --- Pages ----------------------------------------------------------------------------------

async function openPage(context, address = url) {
  const page = await context.newPage();
  page.errors = [];
  page.on("pageerror", (error) => page.errors.push(String(error)));
  await page.goto(address);
  await ready(page);
  return page;
}

const ready = (page) => page.waitForFunction(() => document.documentElement.dataset.ready === "yes",
  null, { timeout: 10000 });

// Waits until the page is in the hands of its service worker.
function controlled(page) {
  return page.evaluate(async () => {
    await navigator.serviceWorker.ready;
    if (!navigator.serviceWorker.controller) {
      await new Promise((done) =>
        navigator.serviceWorker.addEventListener("controllerchange", done, { once: true }));
    }
  });
}

// Looks for a new release as the page does when shown again, and waits for its install to end:
// "waiting" when a release waits for the visitor's consent, "none" otherwise.
function lookForUpdate(page) {
  return page.evaluate(async () => {
    const registration = await navigator.serviceWorker.getRegistration();
    await registration.update().catch(() => {});
    const installing = registration.installing;
    if (installing !== null) {
      await new Promise((done) => {
        const settled = () => ["installed", "activated", "redundant"].includes(installing.state);
        if (settled()) done();
        installing.addEventListener("statechange", () => settled() && done());
      });
    }
    return registration.waiting === null ? "none" : "waiting";
  });
}

const outcomes = (page) => page.evaluate(() => performance.getEntriesByName("vadevuz-outcome").length);

// Calculates q, k in the page and gives the result and the release of the worker that answered.
async function calculateIn(page, q = "0.5", k = "3") {
  await page.getByRole("textbox", { name: "q", exact: true }).fill(q);
  await page.getByRole("textbox", { name: "k", exact: true }).fill(k);
  const before = await outcomes(page);
  await page.getByRole("button", { name: "Calcola" }).click();
  await page.waitForFunction((count) => performance.getEntriesByName("vadevuz-outcome").length > count,
    before, { timeout: 60000 });
  return page.evaluate(() => ({
    result: document.getElementById("Edit3").value,
    release: performance.getEntriesByName("vadevuz-outcome").at(-1).detail.release,
  }));
}

// A long sum started, then dropped by a new q: the next calculation runs in a fresh worker.
async function calculateAfterInterruption(page) {
  await page.getByRole("textbox", { name: "q", exact: true }).fill(LONG_Q);
  await page.getByRole("textbox", { name: "k", exact: true }).fill("10");
  await page.getByRole("button", { name: "Calcola" }).click();
  await page.waitForTimeout(300);
  return calculateIn(page);
}

const releaseIn = (path) => /(?:^|\/)(releases\/[^/]+)\//.exec(path)?.[1];

// What a loaded page is made of that does not belong to its release, after a calculation in
// it: "" when everything is its release's own.
async function mixOf(page) {
  await page.bringToFront();  // the tab in use, as a person's is
  const calculated = await calculateIn(page);
  const state = await page.evaluate(() => ({
    release: document.documentElement.dataset.release,
    build: document.documentElement.dataset.build,
    loaded: performance.getEntriesByType("resource").map((entry) => new URL(entry.name).pathname),
  }));
  const build = [A, B].find((candidate) => candidate.release === state.release);
  const faults = [];
  if (build === undefined) return `unknown release ${state.release}`;
  if (state.build !== build.mark) faults.push(`page.js of build ${state.build}`);
  for (const path of state.loaded) {
    const release = releaseIn(path);
    if (release !== undefined && release !== state.release) faults.push(`loaded ${path}`);
  }
  if (calculated.release !== state.release) faults.push(`a worker of ${calculated.release}`);
  if (calculated.result !== expected) faults.push(`result ${calculated.result}`);
  for (const worker of page.workers()) {
    const marks = await worker.evaluate(() => [self.buildMark, self.coreMark, location.pathname])
      .catch(() => null);  // gone meanwhile
    if (marks === null) continue;
    if (marks[0] !== build.mark || marks[1] !== build.mark || releaseIn(marks[2]) !== state.release) {
      faults.push(`worker ${marks.join(" ")}`);
    }
  }
  return faults.join("; ");
}

// The page of the site at `address` loads and calculates with the network off.
async function offlineCheck(page, mark) {
  site.online = false;
  await page.context().setOffline(true);
  try {
    await page.reload();
    await ready(page);
    assert.equal(await page.evaluate(() => document.documentElement.dataset.build), mark);
    assert.equal((await calculateIn(page)).result, expected);
  } finally {
    await page.context().setOffline(false);
    site.online = true;
  }
}

// --- The folder to publish ------------------------------------------------------------------

describe("the folder to publish", () => {
  test("holds the page's files only, each the one the release lists, under 600 kB", () => {
    const { release, listed } = releaseOf(pageFolder);
    const pageFiles = ["page.css", "page.js", "release_notice.js", "calculation_runner.js",
      "calculation_worker.js", "path_view.js", "path_plot.js", "vadevuz.svg", "vadevuz-32.png", "vadevuz_core.js", "vadevuz_core.wasm",
      ...["Regular", "Bold", "Italic", "BoldItalic"].map((style) => `fonts/LiberationSans-${style}.woff2`)];
    const present = filesOf(pageFolder);
    assert.deepEqual(present,
      ["index.html", "manifest.webmanifest", "service_worker.js", ...pageFiles.map((file) => `${release}/${file}`)]
        .sort());
    for (const [path, digest] of Object.entries(listed)) {
      const file = join(pageFolder, path === "./" ? "index.html" : path);
      assert.equal(createHash("sha256").update(readFileSync(file)).digest("hex"), digest, path);
    }
    const bytes = present.reduce((total, path) => total + statSync(join(pageFolder, path)).size, 0);
    console.log(`# published folder: ${present.length} files, ${bytes} bytes`);
    assert.ok(bytes < 600 * 1000, `${bytes} bytes`);
  });

  test("no file names the build machine's folders", () => {
    const machinePaths = [root, resolve(pageFolder, "../..")];
    for (const path of filesOf(pageFolder)) {
      const text = readFileSync(join(pageFolder, path)).toString("latin1");
      for (const machinePath of machinePaths) assert.ok(!text.includes(machinePath), `${path} names ${machinePath}`);
    }
  });

  test("the local server sends a good host's headers and lists no folder", async () => {
    const { release } = releaseOf(pageFolder);
    serveSite(siteOf(A));
    const cases = [
      ["", 200, "no-cache"],
      ["index.html", 200, "no-cache"],
      ["manifest.webmanifest", 200, "no-cache"],
      ["service_worker.js", 200, "no-cache"],
      [`${A.release}/vadevuz_core.wasm`, 200, "public, max-age=31536000, immutable"],
      [`${A.release}/fonts/LiberationSans-Bold.woff2`, 200, "public, max-age=31536000, immutable"],
      ["releases/", 404, "no-cache"],
      [`${A.release}/`, 404, "no-cache"],
      [`${A.release}/fonts/`, 404, "no-cache"],
      ["../../etc/passwd", 404, "no-cache"],
    ];
    for (const [path, status, cacheControl] of cases) {
      const response = await fetch(url + path);
      assert.equal(response.status, status, path);
      assert.equal(response.headers.get("cache-control"), cacheControl, path);
    }
    assert.equal((await fetch(`${url}${A.release}/vadevuz_core.wasm`)).headers.get("content-type"), "application/wasm");
    assert.ok(release.startsWith("releases/"));
  });
});

// --- The strict policy ------------------------------------------------------------------------

describe("a strict Content-Security-Policy", () => {
  for (const [name, headers] of [["declared by the page itself", {}],
    ["sent by the host as well", { "Content-Security-Policy": kStrictPolicy }]]) {
    test(`${name}: the page calculates and breaks no rule`, async () => {
      serveSite(siteOf(A));
      site.extraHeaders = headers;
      const context = await browser.newContext({ serviceWorkers: "block" });
      try {
        const violations = [];
        context.on("console", (message) => {
          if (/Content.Security.Policy/i.test(message.text())) violations.push(message.text());
        });
        await context.addInitScript(() => {
          document.addEventListener("securitypolicyviolation", (event) =>
            console.error(`Content Security Policy: ${event.violatedDirective} ${event.blockedURI}`));
        });
        const page = await openPage(context);
        assert.equal((await calculateIn(page)).result, expected);
        assert.equal((await calculateAfterInterruption(page)).result, expected);
        assert.deepEqual(violations, []);
        assert.deepEqual(page.errors, []);
      } finally {
        site.extraHeaders = {};
        await context.close();
      }
    });
  }
});

// --- Releases ---------------------------------------------------------------------------------

describe("two releases at one address", () => {
  test("a page open across a release keeps its own; the notice loads the new one", async () => {
    serveSite(siteOf(A));
    const context = await browser.newContext();
    try {
      const page = await openPage(context);
      await controlled(page);
      assert.equal(await mixOf(page), "");
      serveSite(siteOf(B));
      assert.equal(await lookForUpdate(page), "waiting");
      const notice = page.locator("#update-notice");
      await notice.waitFor();
      assert.equal((await notice.textContent()).replace(/Ricarica$/, "").trim(), kNotice);
      // New workers of the open page still come from its release.
      for (let i = 0; i < 3; ++i) {
        const calculated = await calculateAfterInterruption(page);
        assert.deepEqual(calculated, { result: expected, release: A.release });
      }
      assert.equal(await mixOf(page), "");
      await page.getByRole("button", { name: "Ricarica" }).click();
      await page.waitForFunction(() => document.documentElement.dataset.build === "B");
      await ready(page);
      assert.equal(await mixOf(page), "");
      assert.equal(await page.locator("#update-notice").count(), 0);
      // No page of the old release is left: its set goes, the new one stays.
      const kept = () => page.evaluate(() => caches.keys());
      for (let waited = 0; (await kept()).length > 1 && waited < 5000; waited += 100) await page.waitForTimeout(100);
      assert.deepEqual((await kept()).map((name) => name.split(" ").at(-1)), [B.release]);
      await offlineCheck(page, "B");
      assert.deepEqual(page.errors, []);
    } finally {
      await context.close();
    }
  });

  const halfUploads = [
    ["the new service worker, the rest old", () => new Map([...siteOf(A), ["service_worker.js", B.contents.get("service_worker.js")]])],
    ["the new service worker and release folder, the old index.html", () => {
      const site = siteOf(A, B);
      for (const file of ["index.html", "manifest.webmanifest"]) site.set(file, A.contents.get(file));
      return site;
    }],
  ];
  for (const [name, halfSite] of halfUploads) {
    test(`half an upload (${name}) never becomes a kept release`, async () => {
      serveSite(siteOf(A));
      const context = await browser.newContext();
      try {
        const page = await openPage(context);
        await controlled(page);
        serveSite(halfSite());
        assert.equal(await lookForUpdate(page), "none");
        const kept = await page.evaluate(() => caches.keys());
        assert.ok(kept.every((cache) => !cache.endsWith(B.release)), kept.join(", "));
        assert.equal(await page.locator("#update-notice").count(), 0);
        await offlineCheck(page, "A");
        // The upload once complete is taken.
        serveSite(siteOf(A, B));
        assert.equal(await lookForUpdate(page), "waiting");
      } finally {
        await context.close();
      }
    });
  }

  test("two copies at two paths of one site both work offline after visiting both", async () => {
    serveSite(siteOf([A, "sub/vadevuz/"], [B, "sub/vadevuz-beta/"]));
    const context = await browser.newContext();
    try {
      const stable = await openPage(context, `${url}sub/vadevuz/`);
      await controlled(stable);
      const beta = await openPage(context, `${url}sub/vadevuz-beta/`);
      await controlled(beta);
      await offlineCheck(stable, "A");
      await offlineCheck(beta, "B");
      const kept = await beta.evaluate(() => caches.keys());
      assert.equal(kept.length, 2, kept.join(", "));
    } finally {
      await context.close();
    }
  });
});

// --- Workers that stop, and bursts of "Calcola" -----------------------------------------------

describe("workers", () => {
  // A page whose worker script has `fault` appended, until `heal()`.
  async function pageWithFaultyWorker(fault) {
    serveSite(siteOf(A));
    const context = await browser.newContext({ serviceWorkers: "block" });
    const original = A.contents.get(`${A.release}/calculation_worker.js`).toString();
    const serveFaulty = (route) => route.fulfill({
      body: `${original}\n${fault}\n`, contentType: "text/javascript", headers: { "Cache-Control": "no-store" },
    });
    await context.route("**/calculation_worker.js", serveFaulty);
    const page = await openPage(context);
    return { context, page, heal: () => context.unroute("**/calculation_worker.js", serveFaulty) };
  }

  test("one that closes itself in a sum is noticed within 5 s; the next Calcola works", async () => {
    // It takes the request, reports once and ends without a word.
    const { context, page, heal } = await pageWithFaultyWorker(`{ const handle = self.onmessage;
      self.onmessage = (event) => {
        if (event.data.type !== "calculate") return handle(event);
        postMessage({ type: "accepted" });
        postMessage({ type: "progress", text: "Calcolo in corso... 0%" });
        self.close();
      }; }`);
    try {
      await heal();  // only the worker already started is faulty
      await page.getByRole("textbox", { name: "q", exact: true }).fill("0.5");
      await page.getByRole("textbox", { name: "k", exact: true }).fill("3");
      const waited = await page.evaluate((failed) => new Promise((done) => {
        const field = document.getElementById("Edit3");
        const started = performance.now();
        const watch = setInterval(() => {
          if (field.value === failed && field.getAttribute("aria-busy") === "false") {
            clearInterval(watch);
            done(performance.now() - started);
          }
        }, 10);
        document.getElementById("Button1").click();
      }), kFailed);
      console.log(`# a worker that closed itself in a sum was noticed after ${Math.round(waited)} ms`);
      assert.ok(waited < 5000, `${waited} ms`);
      assert.equal((await calculateIn(page)).result, expected);
      assert.deepEqual(page.errors, []);
    } finally {
      await context.close();
    }
  });

  test("one that closed itself while idle is replaced: the next Calcola is answered", async () => {
    const { context, page, heal } = await pageWithFaultyWorker(
      `self.addEventListener("message", (event) => { if (event.data.type === "start") setTimeout(() => self.close(), 100); });`);
    try {
      await heal();
      await page.waitForTimeout(300);
      const started = Date.now();
      assert.equal((await calculateIn(page)).result, expected);
      console.log(`# after an idle worker closed itself, Calcola was answered in ${Date.now() - started} ms`);
      assert.deepEqual(page.errors, []);
    } finally {
      await context.close();
    }
  });

  test("a frozen page that wakes up does not take its worker for dead", async () => {
    serveSite(siteOf(A));
    const context = await browser.newContext({ serviceWorkers: "block" });
    try {
      const page = await openPage(context);
      const cdp = await context.newCDPSession(page);
      await page.getByRole("textbox", { name: "q", exact: true }).fill(LONG_Q);
      await page.getByRole("textbox", { name: "k", exact: true }).fill("10");
      await page.getByRole("button", { name: "Calcola" }).click();
      await page.waitForTimeout(500);
      await cdp.send("Page.setWebLifecycleState", { state: "frozen" });
      await new Promise((done) => setTimeout(done, 6000));
      await cdp.send("Page.setWebLifecycleState", { state: "active" });
      await page.waitForFunction(() => document.getElementById("Edit3").getAttribute("aria-busy") === "false",
        null, { timeout: 120000 });
      const text = await page.evaluate(() => document.getElementById("Edit3").value);
      assert.match(text, /^S\(k\)= \d/, "the sum's own result");
    } finally {
      await context.close();
    }
  });

  // The most dedicated workers alive at once while `run` runs.
  async function mostWorkers(page, run) {
    let most = page.workers().length;
    const count = () => {
      most = Math.max(most, page.workers().length);
    };
    page.on("worker", count);
    const poll = setInterval(count, 5);
    try {
      const value = await run();
      await page.waitForTimeout(500);
      count();
      return { most, value };
    } finally {
      clearInterval(poll);
      page.off("worker", count);
    }
  }

  const bursts = [
    ["10 000 in one task", (clicks) => {
      const button = document.getElementById("Button1");
      const started = performance.now();
      for (let i = 0; i < clicks; ++i) button.click();
      console.log(`the page was busy ${Math.round(performance.now() - started)} ms with the clicks`);
      return Promise.resolve(performance.now());
    }, 10000],
    ["1 000 in tasks of their own", (clicks) => new Promise((done) => {
      const button = document.getElementById("Button1");
      let left = clicks;
      const next = () => {
        button.click();
        if (--left === 0) done(performance.now());
        else setTimeout(next, 0);
      };
      next();
    }), 1000],
  ];
  for (const [name, burst, clicks] of bursts) {
    test(`a burst of Calcola (${name}): the last one answered within 2 s, at most two workers`, async () => {
      serveSite(siteOf(A));
      const context = await browser.newContext({ serviceWorkers: "block" });
      try {
        const page = await openPage(context);
        page.on("console", (message) => console.log(`# ${name}: ${message.text()}`));
        await page.getByRole("textbox", { name: "q", exact: true }).fill("0.5");
        await page.getByRole("textbox", { name: "k", exact: true }).fill("3");
        const { most, value } = await mostWorkers(page, async () => {
          const last = await page.evaluate(`(${burst})(${clicks})`);
          await page.waitForFunction((after) => performance.getEntriesByName("vadevuz-outcome")
            .some((mark) => mark.startTime > after), last, { timeout: 60000 });
          return page.evaluate((after) => {
            const answer = performance.getEntriesByName("vadevuz-outcome").find((mark) => mark.startTime > after);
            return { answeredMs: answer.startTime - after, result: document.getElementById("Edit3").value };
          }, last);
        });
        console.log(`# ${name}: the last Calcola answered ${Math.round(value.answeredMs)} ms after it, ` +
          `at most ${most} workers alive`);
        assert.equal(value.result, expected);
        assert.ok(value.answeredMs < 2000, `${value.answeredMs} ms`);
        assert.ok(most <= 2, `${most} workers`);
        assert.deepEqual(page.errors, []);
      } finally {
        await context.close();
      }
    });
  }
});

// --- Update trials ------------------------------------------------------------------------------

describe("update trials", () => {
  const TRIALS = 20;
  test(`${TRIALS} uploads of a release while pages are open, loaded and reloaded: no mixed load`, async () => {
    let seed = Number(process.env.VADEVUZ_SEED ?? Date.now() % 1000000);
    console.log(`# update trials: VADEVUZ_SEED=${seed}`);
    const random = () => {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      return seed / 2147483648;
    };
    const pick = (list) => list[Math.floor(random() * list.length)];
    const shuffled = (list) => list.map((item) => [random(), item]).sort((x, y) => x[0] - y[0]).map(([, item]) => item);
    const naming = ["index.html", "manifest.webmanifest", "service_worker.js"];
    const releaseFiles = [...B.contents.keys()].filter((path) => !naming.includes(path));
    const loads = { A: 0, B: 0 };
    const faults = [];

    for (let trial = 1; trial <= TRIALS; ++trial) {
      serveSite(siteOf(A));
      const context = await browser.newContext();
      const open = [];
      // Checks a page that has loaded (or is loading): one release in all it runs.
      const check = async (page, what) => {
        try {
          await ready(page);
          const fault = await mixOf(page);
          loads[await page.evaluate(() => document.documentElement.dataset.build)] += 1;
          if (fault !== "") faults.push(`trial ${trial}, ${what}: ${fault}`);
        } catch (error) {
          faults.push(`trial ${trial}, ${what}: ${String(error).split("\n")[0]}`);
        }
      };
      const actions = {
        reload: async (page) => {
          await page.reload({ waitUntil: "commit" });
          return page;
        },
        visit: async () => {
          const page = await context.newPage();
          await page.goto(url, { waitUntil: "commit" });
          open.push(page);
          return page;
        },
        look: async (page) => {
          await lookForUpdate(page);
          return page;
        },
      };
      try {
        open.push(await openPage(context));
        await controlled(open[0]);
        // The upload: the new release's folder in any order, then the three files that name it.
        const steps = [...shuffled(releaseFiles), ...shuffled(naming)];
        const moments = new Set([0, 1, 2].map(() => Math.floor(random() * (steps.length + 1))));
        const files = siteOf(A);
        for (let step = 0; step <= steps.length; ++step) {
          let acting = null;
          if (moments.has(step)) {
            const name = pick(Object.keys(actions));
            acting = actions[name](pick(open)).then((page) => check(page, `${name} at step ${step}`));
            await new Promise((done) => setTimeout(done, random() * 60));
          }
          if (step < steps.length) {
            files.set(steps[step], B.contents.get(steps[step]));
            serveSite(new Map(files));
          }
          await acting;
        }
        // The upload done: every open page still calculates with its own release; then it takes
        // the new one, by the notice when it shows, and the whole of it.
        for (const page of open) await check(page, "open after the upload");
        for (const page of open) {
          await lookForUpdate(page);
          const notice = page.getByRole("button", { name: "Ricarica" });
          if (await notice.count()) await notice.click();
          else await page.reload();
          await page.waitForFunction(() => document.documentElement.dataset.build === "B", null, { timeout: 10000 })
            .catch(() => faults.push(`trial ${trial}: a reload after the upload did not bring B`));
          await check(page, "reloaded after the upload");
        }
      } finally {
        await context.close();
      }
    }
    console.log(`# update trials: ${TRIALS} trials, ${loads.A + loads.B} loads checked (${loads.A} of the old ` +
      `release, ${loads.B} of the new), ${faults.length} mixed or failed`);
    assert.deepEqual(faults, []);
  });
});
