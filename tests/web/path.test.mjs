// The page's view of the path of the sum in Debian's Chromium: the link beside a result, the
// dialog it opens, its table against the x87 program's `vadevuz-calc --path`, the copy, the
// keyboard and a phone's width.
//
//   node --test tests/web/path.test.mjs
// VADEVUZ_WEB: the built page (build/wasm/web); VADEVUZ_CALC: the x87 vadevuz-calc.

import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { controls, servedPage } from "./browser.mjs";
import { INTERRUPTED, LONGER_Q, PROGRESS } from "./cases.mjs";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const pageFolder = resolve(process.env.VADEVUZ_WEB ?? join(root, "build/wasm/web"));
const calc = resolve(process.env.VADEVUZ_CALC ?? join(root, "build/release/app/vadevuz-calc"));
const served = servedPage(pageFolder);

// How soon the view must open after the click: the figure is printed, the limit a gross one.
const OPEN_LIMIT_MS = 3000;

// The x87 program's path of q and k: its rows as [n, sum, exact, rounding, truncation].
function oraclePath(q, k) {
  const lines = execFileSync(calc, ["--path", q, k], { encoding: "utf8" }).trimEnd().split("\n");
  assert.equal(lines[0], "n\tsum\texact\trounding error\ttruncation error");
  assert.match(lines.at(-1), /^condition number\t/);
  return lines.slice(1, -1).map((line) => line.split("\t"));
}

async function open({ device = { viewport: { width: 1000, height: 700 } }, clipboard = false } = {}) {
  const context = await served.browser.newContext({ locale: "en-US", serviceWorkers: "block", ...device });
  if (clipboard) await context.grantPermissions(["clipboard-read", "clipboard-write"]);
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (error) => errors.push(error));
  await page.goto(served.server.url);
  await page.waitForFunction(() => document.documentElement.dataset.ready === "yes");
  return {
    context, page, errors, ...controls(page),
    link: page.getByRole("link", { name: "Andamento della somma" }),
    view: page.getByRole("dialog", { name: "Andamento della somma" }),
  };
}

async function close(w) {
  assert.deepEqual(w.errors.map(String), [], "no JavaScript error in the page");
  await w.context.close();
}

async function enter(field, text) {
  await field.fill(text);
}

// Calculates q and k and waits for the outcome (the result field no longer busy).
async function calculate(w, q, k) {
  await enter(w.q, q);
  await enter(w.k, k);
  await w.calcola.click();
  await w.page.waitForFunction(() =>
    document.getElementById("Edit3").getAttribute("aria-busy") === "false", null, { timeout: 60000 });
}

// Clicks the link and returns the milliseconds from the click, as the page received it, to the
// view's being shown.
async function openView(w, act = () => w.link.click()) {
  await w.page.evaluate(() => {
    window.pathClick = 0;
    performance.clearMarks("vadevuz-path-shown");
    document.getElementById("path-link").addEventListener("click", () => {
      window.pathClick = performance.now();
    }, { capture: true, once: true });
  });
  await act();
  await w.view.waitFor({ state: "visible", timeout: 10000 });
  return w.page.evaluate(() =>
    performance.getEntriesByName("vadevuz-path-shown")[0].startTime - window.pathClick);
}

// The table as the page shows it: each row's cells, the sums' cells by their bits.
const tableRows = (page) => page.evaluate(() =>
  [...document.querySelectorAll("#path-table tbody tr")].map((row) =>
    [...row.cells].map((cell) => cell.dataset.bits ?? cell.textContent)));

describe("the link to the path", () => {
  test("there beside a result only: not at start, after an error, an edit or an interruption", async () => {
    const w = await open();
    const present = async (label, want) => {
      assert.equal(await w.link.count(), want ? 1 : 0, label);
    };
    await present("at start", false);
    await calculate(w, "0.5", "3");
    await present("beside a result", true);
    await enter(w.result, "S(k)= 52 ");
    await present("after the result field's text changed", false);
    await calculate(w, "0.5", "3");
    await enter(w.k, "4");
    await present("after k changed", false);
    await calculate(w, "abc", "1");
    await w.page.getByRole("button", { name: "OK" }).click();
    await present("after an error", false);
    await calculate(w, "0.5", "0");
    await present("beside the closed form's result", true);
    await enter(w.q, LONGER_Q);
    await enter(w.k, "10");
    await w.calcola.click();
    await present("while a sum runs", false);
    await w.page.waitForFunction((pattern) => new RegExp(pattern).test(document.getElementById("Edit3").value),
      PROGRESS.source, { timeout: 5000 });
    await w.page.keyboard.press("Escape");
    assert.equal(await w.result.inputValue(), INTERRUPTED);
    await present("after an interrupted sum", false);
    await close(w);
  });
});

describe("the view", () => {
  // Short, long (settled), alternating with cancellation, the closed form.
  const cases = [["0.5", "3"], ["0.99999", "2"], ["-0.99999", "4"], ["0.25", "0"]];
  test("the table's rows are the x87 program's path; the summary and the plot's text are there", async () => {
    const w = await open();
    const figures = [];
    for (const [q, k] of cases) {
      await calculate(w, q, k);
      const ms = await openView(w);
      figures.push(`${q} ${k}: ${ms.toFixed(0)} ms`);
      assert.ok(ms < OPEN_LIMIT_MS, `${q} ${k}: opened after ${ms} ms`);
      const want = oraclePath(q, k);
      assert.deepEqual(await tableRows(w.page), want, `${q} ${k}: the rows`);
      const headers = await w.view.getByRole("columnheader").allTextContents();
      assert.deepEqual(headers, ["n", "Somma del programma", "Somma parziale esatta",
        "Errore di arrotondamento", "Errore di troncamento"]);
      const summary = await w.page.locator("#path-summary").textContent();
      assert.match(summary, new RegExp(`^q = ${q.replace(".", "\\.")}, k = ${k}, come letti\\.\n`));
      assert.match(summary, /numero di condizionamento \d\.\d\de[+-]\d+/);
      // The plot: an image whose description says where the errors cross.
      const plot = w.page.getByRole("img", { name: "Errori relativi rispetto al valore della serie" });
      const alternative = await plot.evaluate((svg) =>
        document.getElementById(svg.getAttribute("aria-describedby")).textContent);
      // A line for each error that is not zero throughout (a log axis has no room for zero).
      const drawn = await w.page.locator("#path-plot polyline.line").evaluateAll((lines) =>
        lines.map((line) => line.classList[1]));
      const rounds = want.some((row) => row[3] !== "" && row[3] !== "0");
      assert.deepEqual(drawn, [...(rounds ? ["series-rounding"] : []), "series-truncation"], `${q} ${k}: lines`);
      if (k === "0") assert.match(summary, /forma chiusa/);
      if (q === "-0.99999") {
        // The rounding error outgrows the truncation error from the first row where it is the larger.
        const first = want.find((row) => Math.abs(Number(row[3])) > Math.abs(Number(row[4])));
        assert.equal(alternative,
          `L'errore di arrotondamento supera quello di troncamento dal termine n. ${first[0]}.`);
      } else if (q === "0.5") {
        assert.equal(alternative, "L'errore di arrotondamento resta sotto quello di troncamento.");
      }
      await w.page.keyboard.press("Escape");
      await w.view.waitFor({ state: "hidden" });
    }
    console.log(`the view opened after ${figures.join(", ")}`);
    await close(w);
  });

  test("focus goes into it, Escape closes it and gives the focus back to the link", async () => {
    const w = await open();
    await calculate(w, "-0.9", "2");
    const before = await w.result.inputValue();
    await w.link.focus();
    await openView(w, () => w.page.keyboard.press("Enter"));
    assert.ok(await w.view.evaluate((view) => view.contains(document.activeElement)), "focus inside");
    assert.equal(await w.page.evaluate(() => document.activeElement.id), "path-title");
    await w.page.keyboard.press("Escape");
    await w.view.waitFor({ state: "hidden" });
    assert.equal(await w.page.evaluate(() => document.activeElement.id), "path-link");
    assert.equal(await w.result.inputValue(), before, "Escape in the view leaves the result alone");
    // "Chiudi" closes it too.
    await openView(w);
    await w.view.getByRole("button", { name: "Chiudi" }).click();
    await w.view.waitFor({ state: "hidden" });
    assert.equal(await w.page.evaluate(() => document.activeElement.id), "path-link");
    await close(w);
  });

  test("Copia copies the rows as tab-separated lines; the table can be selected", async () => {
    const w = await open({ clipboard: true });
    await calculate(w, "-0.99999", "4");
    await openView(w);
    await w.view.getByRole("button", { name: "Copia" }).click();
    await w.page.getByRole("status").filter({ hasText: "Righe copiate." }).waitFor();
    const copied = await w.page.evaluate(() => navigator.clipboard.readText());
    const shown = await w.page.evaluate(() =>
      [...document.querySelectorAll("#path-table tbody tr")].map((row) =>
        [...row.cells].map((cell) => cell.textContent)));
    assert.equal(copied, shown.map((cells) => `${cells.join("\t")}\n`).join(""));
    const want = oraclePath("-0.99999", "4");
    const lines = copied.trimEnd().split("\n").map((line) => line.split("\t"));
    assert.deepEqual(lines.map((cells) => [cells[0], cells[3], cells[4]]),
      want.map((row) => [row[0], row[3], row[4]]), "n and the errors as the x87 program gives them");
    // A drag over the table selects its text: nothing of the page prevents it.
    const first = w.page.locator("#path-table tbody tr").first();
    await first.scrollIntoViewIfNeeded();
    const box = await first.boundingBox();
    await w.page.mouse.move(box.x + 2, box.y + box.height / 2);
    await w.page.mouse.down();
    await w.page.mouse.move(box.x + box.width - 2, box.y + box.height / 2, { steps: 5 });
    await w.page.mouse.up();
    const selected = await w.page.evaluate(() => String(getSelection()));
    assert.ok(selected.startsWith("1"), `the first row selected: ${JSON.stringify(selected)}`);
    await close(w);
  });

  test("a phone 320 pixels wide: inside the width, 44-pixel targets", async () => {
    const w = await open({ device: { viewport: { width: 320, height: 568 }, hasTouch: true, isMobile: true } });
    await calculate(w, "-0.99999", "4");
    const linkBox = await w.link.boundingBox();
    assert.ok(linkBox.height >= 44, `the link is ${linkBox.height} pixels high`);
    await openView(w, () => w.link.tap());
    const outside = await w.page.evaluate(() => {
      const width = document.documentElement.clientWidth;
      const parts = document.querySelectorAll("#path-view, #path-view > *, #path-view button, #path-plot");
      const out = [];
      for (const part of parts) {
        const box = part.getBoundingClientRect();
        if (box.left < 0 || box.right > width) out.push(`${part.id || part.className} ${box.left}..${box.right}`);
      }
      if (document.documentElement.scrollWidth > width) out.push("the page scrolls sideways");
      const view = document.getElementById("path-view");
      if (view.scrollWidth > view.clientWidth) out.push("the view scrolls sideways");
      return out;
    });
    assert.deepEqual(outside, []);
    for (const name of ["Chiudi", "Copia"]) {
      const box = await w.view.getByRole("button", { name }).boundingBox();
      assert.ok(box.width >= 44 && box.height >= 44, `${name}: ${box.width} x ${box.height}`);
    }
    await close(w);
  });
});
