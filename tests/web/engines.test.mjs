// The web page in the two other engines Debian ships: Firefox ESR and WebKitGTK. The same
// cases as in Chromium against the x87 program's `vadevuz-calc --batch`, in it-IT, en-US and a
// browser whose language is no language tag ("C"); a long sum with its progress and Escape;
// offline after one visit where the engine keeps service workers; the page fitted to phone
// widths where the engine can be given one.
//
//   node --test tests/web/engines.test.mjs
// VADEVUZ_ENGINES: "firefox", "webkit" or both (the default), comma-separated.

import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { serve } from "./browser.mjs";
import {
  boxText, CASES, INTERRUPTED, LONGER_Q, measureOutside, oracle, PHONES, PROGRESS,
} from "./cases.mjs";
import { startFirefox, startWebKit } from "./engines.mjs";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const pageFolder = resolve(process.env.VADEVUZ_WEB ?? join(root, "build/wasm/web"));
const chosen = (process.env.VADEVUZ_ENGINES ?? "firefox,webkit").split(",");

let server;
before(async () => {
  server = await serve(pageFolder);
});
after(() => server?.close());

// The browser's language as the page reads it when "Calcola" is clicked, given from outside:
// neither engine lets a test set it per page.
function setLanguage(language) {
  Object.defineProperty(Navigator.prototype, "language", { configurable: true, get: () => language });
  Object.defineProperty(Navigator.prototype, "languages", { configurable: true, get: () => [language] });
}

// The separator the engine's default locale writes, which a language that is no tag gets.
function defaultSeparator() {
  return new Intl.NumberFormat().formatToParts(1.5).find((part) => part.type === "decimal").value;
}

async function openPage(engine, options) {
  return attach(await engine.open(server.url, options));
}

// The loaded page, ready, with its controls found by role and name and its errors noted.
async function attach(page) {
  await page.waitFor(() => document.documentElement.dataset.ready === "yes");
  await page.evaluate(() => {
    globalThis.pageErrors = [];
    addEventListener("error", (event) => globalThis.pageErrors.push(String(event.message)));
    addEventListener("unhandledrejection", (event) => globalThis.pageErrors.push(String(event.reason)));
  });
  const controls = {
    q: await page.find("textbox", "q"),
    k: await page.find("textbox", "k"),
    calcola: await page.find("button", "Calcola"),
  };
  return { page, ...controls };
}

const busy = () => document.getElementById("Edit3").getAttribute("aria-busy") === "true";
const done = () => document.getElementById("Edit3").getAttribute("aria-busy") === "false";

// Types q and k, clicks "Calcola" and returns what the page left: the fields' texts, whether
// the result is shown, and the error box's text (closed again with Enter).
async function calculate(w, qText, kText) {
  await w.page.typeInto(w.q, qText);
  await w.page.typeInto(w.k, kText);
  await w.page.click(w.calcola);
  await w.page.waitFor(done, undefined, 15000);
  const left = await w.page.evaluate(() => {
    const box = document.getElementById("error-box");
    return {
      q: document.getElementById("Edit1").value,
      k: document.getElementById("Edit2").value,
      result: document.getElementById("Edit3").value,
      shown: !document.getElementById("Edit3").classList.contains("hidden"),
      error: box.open ? document.getElementById("error-text").textContent : "",
    };
  });
  if (left.error !== "") {
    await w.page.find("dialog", "vadevuz");
    await w.page.press("Enter");
    await w.page.waitFor(() => !document.getElementById("error-box").open);
  }
  return left;
}

async function closePage(w) {
  assert.deepEqual(await w.page.evaluate(() => globalThis.pageErrors), [], "no error in the page");
  await w.page.close();
}

const kEngines = { firefox: startFirefox, webkit: startWebKit };

for (const key of chosen) {
  describe(key, () => {
    let engine;
    before(async () => {
      engine = await kEngines[key]();
      console.log(`figure: ${engine.name} ${engine.version}`);
    });
    after(async () => engine?.stop());

    test("every case as the x87 program, in it-IT, en-US and a language that is no tag", async () => {
      // Cases typed key by key: the long pastes are the Chromium test's.
      const cases = CASES.filter(([qText, kText]) => qText.length + kText.length < 40);
      for (const language of ["it-IT", "en-US", "C"]) {
        const w = await openPage(engine);
        await w.page.evaluate(setLanguage, language);
        const separator = language === "it-IT" ? "," : language === "en-US" ? "." :
          await w.page.evaluate(defaultSeparator);
        const rows = cases.map(([qText, kText]) => [qText.replace(".", separator), kText]);
        const expected = oracle(rows, separator);
        for (const [index, [qText, kText]] of rows.entries()) {
          const want = expected[index];
          const label = `${language}: q ${JSON.stringify(qText)}, k ${JSON.stringify(kText)}`;
          const left = await calculate(w, qText, kText);
          assert.equal(left.q, want.q, `${label}: the q field`);
          assert.equal(left.k, want.k, `${label}: the k field`);
          if (want.error === "") {
            assert.deepEqual([left.error, left.result, left.shown], ["", want.result, true], label);
          } else {
            assert.equal(left.error, boxText(want.error), label);
          }
        }
        console.log(`figure: ${engine.name}, ${language} (separator "${separator}"): ${rows.length} cases as the x87 program`);
        await closePage(w);
      }
    });

    test("a long sum shows its progress; Escape interrupts it", async () => {
      const w = await openPage(engine);
      await w.page.evaluate(setLanguage, "en-US");
      await w.page.typeInto(w.q, LONGER_Q);
      await w.page.typeInto(w.k, "10");
      await w.page.click(w.calcola);
      await w.page.waitFor((pattern) => new RegExp(pattern).test(document.getElementById("Edit3").value),
        PROGRESS.source, 10000);
      await w.page.press("Escape");
      await w.page.waitFor((text) => document.getElementById("Edit3").value === text, INTERRUPTED, 2000);
      assert.equal(await w.page.evaluate(busy), false, "no longer busy");
      const left = await calculate(w, "0.5", "3");
      assert.equal(left.result, oracle([["0.5", "3"]], ".")[0].result, "and the next sum is done");
      await closePage(w);
    });

    test("after one visit the page loads and calculates offline, where service workers are kept", async (t) => {
      const w = await openPage(engine);
      const kept = await w.page.evaluate(async () => {
        if (!("serviceWorker" in navigator)) return false;
        await navigator.serviceWorker.ready;
        if (!navigator.serviceWorker.controller) {
          await new Promise((done) =>
            navigator.serviceWorker.addEventListener("controllerchange", done, { once: true }));
        }
        return true;
      });
      if (!kept) {
        t.skip(`${engine.name} keeps no service workers`);
        await closePage(w);
        return;
      }
      server.online = false;
      try {
        await w.page.reload();
        const fresh = await attach(w.page);
        await fresh.page.evaluate(setLanguage, "en-US");
        const left = await calculate(fresh, "0.5", "3");
        assert.equal(left.result, oracle([["0.5", "3"]], ".")[0].result);
      } finally {
        server.online = true;
      }
      await closePage(w);
    });

    if (key === "firefox") {
      test("phone widths: no control or result character outside the viewport", async () => {
        const figures = [];
        for (const [width, height] of PHONES) {
          const w = await openPage(engine, { viewport: { width, height } });
          await w.page.evaluate(setLanguage, "it-IT");
          const left = await calculate(w, "0,9", "10");
          assert.equal(left.result, oracle([["0,9", "10"]], ",")[0].result);
          const { outside } = await w.page.evaluate(measureOutside);
          assert.deepEqual(outside, [], `${width} x ${height}`);
          figures.push(`${width} x ${height}: ${outside.length}`);
          await closePage(w);
        }
        console.log(`figure: ${engine.name}, outside the viewport: ${figures.join(", ")}`);
      });
    }
  });
}
