// The web page in Debian's Chromium, driven as a person would: controls found by role and
// accessible name, keys and clicks, read back from the page. Results are checked against the
// x87 program's `vadevuz-calc --batch` on the same texts.
//
//   node --test tests/web/page.test.mjs
// VADEVUZ_WEB: the built page (build/wasm/web); VADEVUZ_CALC: the x87 vadevuz-calc
// (build/release/app/vadevuz-calc).

import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, readFileSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { controls, launch, launchWithProfile, serve } from "./browser.mjs";
import {
  boxText, CASES, INTERRUPTED, LONG_Q, LONGER_Q, measureOutside, oracle, PHONES, PROGRESS,
  WIDEST_RESULTS,
} from "./cases.mjs";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const pageFolder = resolve(process.env.VADEVUZ_WEB ?? join(root, "build/wasm/web"));

// How soon an interruption must show: the figure is printed, the limit is a gross one.
const INTERRUPT_LIMIT_MS = 300;

let server;
let browser;

before(async () => {
  server = await serve(pageFolder);
  browser = await launch();
});
after(async () => {
  await browser?.close();
  server?.close();
});


// A fresh page in a browser of `locale`, ready to calculate; `device` adds to the browser's
// settings (a phone's viewport and touch screen).
async function open({ locale = "en-US", serviceWorkers = "block", setup, device = {} } = {}) {
  const context = await browser.newContext({
    locale,
    serviceWorkers,
    viewport: { width: 602, height: 412 },
    ...device,
  });
  if (setup) await setup(context);
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (error) => errors.push(error));
  await page.goto(server.url);
  await page.waitForFunction(() => document.documentElement.dataset.ready !== undefined);
  return { context, page, errors, ...controls(page) };
}

const resultText = (page) => page.evaluate(() => document.getElementById("Edit3").value);
const focusedId = (page) => page.evaluate(() => document.activeElement?.id ?? "");

// Types `text` over the field's whole text, as a person does; a long text goes in at once, as
// a paste puts it.
async function enter(field, text) {
  await field.click();
  await field.press("Control+a");
  await field.press("Backspace");
  if (text.length > 40) await field.page().keyboard.insertText(text);
  else if (text !== "") await field.pressSequentially(text);
}

// Clicks "Calcola" and waits for its outcome: the result field no longer busy.
async function calculate(w) {
  await w.calcola.click();
  await w.page.waitForFunction(() =>
    document.getElementById("Edit3").getAttribute("aria-busy") === "false");
}


async function closePage(w) {
  assert.deepEqual(w.errors.map(String), [], "no JavaScript error in the page");
  await w.context.close();
}

describe("the window's layout", () => {
  test("title, controls at their places, start state", async () => {
    const w = await open();
    assert.equal(await w.page.title(), "Serie S(k)");
    const places = [
      [w.q, 144, 184, 129, 32],
      [w.k, 144, 224, 73, 32],
      [w.result, 176, 264, 281, 32],
      [w.calcola, 320, 224, 73, 33],
      [w.esci, 32, 344, 97, 33],
    ];
    for (const [control, x, y, width, height] of places) {
      assert.deepEqual(await control.boundingBox(), { x, y, width, height });
    }
    const labels = await w.page.evaluate(() =>
      [...document.querySelectorAll(".label")].map((label) => {
        const box = label.getBoundingClientRect();
        return [label.textContent, box.left, box.top, box.height];
      }),
    );
    const expected = [
      ["Programma degli sviluppatori di Vadevuz", 208, 0, 24],
      ["q=", 120, 192, 24], ["Vadevuz della serie S(k)=Som(n=1..Infinito)[n^k.q^(n-1)]", 48, 32, 24],
      ["Per k>0 S(k)=d/dq[q.S(k-1)]", 152, 104, 24], ["Per k=0 si ha la serie geometrica", 136, 72, 24],
      ["Attenzione, q in ]-1,1[-{0} , k in [0..10]", 96, 136, 29], ["k=", 120, 229, 24],
    ];
    for (const row of expected) assert.ok(labels.some((l) => JSON.stringify(l) === JSON.stringify(row)), row[0]);
    const cursors = await w.page.evaluate(() =>
      ["Button1", "Button2"].map((id) => getComputedStyle(document.getElementById(id)).cursor),
    );
    assert.deepEqual(cursors, ["help", "col-resize"]);
    assert.equal(await focusedId(w.page), "Edit1", "the focus starts in the q field");
    for (const field of [w.q, w.k, w.result]) assert.equal(await field.inputValue(), "");
    assert.ok(await w.result.isVisible(), "the empty result field is shown");
    await closePage(w);
  });
});

describe("a window smaller than its content", () => {
  // As wide as the form, too low for it: the window's layout with a scroll bar; narrower, the
  // form fitted to the width scrolls down only.
  for (const [width, height, sideways] of [[590, 200, false], [300, 200, false]]) {
    test(`${width} x ${height}: every control in reach, a control given the focus in view`, async () => {
      const w = await open();
      await w.page.setViewportSize({ width, height });
      const extent = await w.page.evaluate(() => {
        const area = document.getElementById("workspace");
        const lowest = document.getElementById("Button2").getBoundingClientRect().bottom;
        return [area.scrollWidth, area.scrollHeight, area.clientWidth, area.clientHeight, lowest];
      });
      assert.equal(extent[0] > extent[2], sideways, `sideways scrolling: ${extent}`);
      assert.ok(extent[1] > extent[3] && extent[1] >= extent[4], `scrolls down to Esci: ${extent}`);
      await w.q.focus();
      for (let i = 0; i < 4; ++i) await w.page.keyboard.press("Tab");
      assert.equal(await focusedId(w.page), "Button2");
      const box = await w.esci.boundingBox();
      assert.ok(box.x >= 0 && box.y >= 0 && box.x + box.width <= width && box.y + box.height <= height,
        `Esci in view at ${JSON.stringify(box)}`);
      await closePage(w);
    });
  }
});

describe("Esci", () => {
  test("closes a window that the browser lets the page close", async () => {
    const w = await open();
    const [popup] = await Promise.all([
      w.page.waitForEvent("popup"),
      w.page.evaluate((url) => window.open(url, "_blank", "popup"), server.url),
    ]);
    await popup.waitForFunction(() => document.documentElement.dataset.ready === "yes");
    const closed = popup.waitForEvent("close", { timeout: 5000 });
    await popup.getByRole("button", { name: "Esci" }).click();
    await closed;
    await closePage(w);
  });
});


for (const [locale, separator] of [["en-US", "."], ["it-IT", ","]]) {
  describe(`results, substitutes and the error box in ${locale}`, () => {
    test(`every case as the x87 program with "${separator}"`, async () => {
      const rows = CASES.map(([q, k]) => [q.replace(".", separator), k]);
      const expected = oracle(rows, separator);
      const w = await open({ locale });
      for (const [index, [qText, kText]] of rows.entries()) {
        const want = expected[index];
        const label = `q ${JSON.stringify(qText)}, k ${JSON.stringify(kText)}`;
        await enter(w.q, qText);
        await enter(w.k, kText);
        await calculate(w);
        assert.equal(await w.q.inputValue(), want.q, `${label}: the q field`);
        assert.equal(await w.k.inputValue(), want.k, `${label}: the k field`);
        if (want.error === "") {
          assert.equal(await w.errorBox.isVisible(), false, `${label}: no error box`);
          assert.equal(await w.result.inputValue(), want.result, `${label}: the result`);
          assert.ok(await w.result.isVisible(), `${label}: the result field is shown`);
        } else {
          await w.errorBox.waitFor();
          assert.equal(await w.errorBox.locator("p").textContent(), boxText(want.error), label);
          const buttons = w.errorBox.getByRole("button");
          assert.deepEqual(await buttons.allTextContents(), ["OK"], `${label}: one OK button`);
          // The window takes no input while the box is open.
          await w.page.mouse.click(80, 360);
          assert.ok(await w.errorBox.isVisible(), `${label}: Esci does nothing under the box`);
          await w.page.keyboard.press("Enter");
          await w.errorBox.waitFor({ state: "hidden" });
          assert.equal(await focusedId(w.page), "Button1", `${label}: the focus back on Calcola`);
          assert.equal(await w.q.inputValue(), want.q, `${label}: the q field keeps its text`);
        }
      }
      await closePage(w);
    });
  });
}



// The controls smaller than `least` pixels either way, and the texts under 16 pixels.
async function smallTargetsAndTexts(page, least) {
  return page.evaluate((least) => {
    const small = [];
    for (const control of document.querySelectorAll("input, button")) {
      const box = control.getBoundingClientRect();
      if (box.width === 0 && box.height === 0) continue;  // not shown
      if (box.width < least || box.height < least) small.push(`${control.id} ${box.width}x${box.height}`);
    }
    for (const id of ["Edit3", "error-text", "description"]) {
      const size = parseFloat(getComputedStyle(document.getElementById(id)).fontSize);
      if (size < 16) small.push(`${id} font ${size}px`);
    }
    return small;
  }, least);
}

describe("every screen", () => {
  test("phones: nothing outside the width, 44-pixel targets, 16-pixel texts, the sign key", async () => {
    const [long, refused] = oracle([["0,9", "10"], ["abc", "1"]], ",");
    const figures = [];
    for (const [width, height] of PHONES) {
      const w = await open({
        locale: "it-IT",
        device: { viewport: { width, height }, hasTouch: true, isMobile: true },
      });
      const size = `${width} x ${height}`;
      assert.ok(await w.page.evaluate(() => matchMedia("(pointer: coarse)").matches), `${size}: touch`);
      await enter(w.q, "0,9");
      await enter(w.k, "10");
      await w.calcola.tap();
      await w.page.waitForFunction(() => document.getElementById("Edit3").value.startsWith("S(k)="));
      assert.equal(await w.result.inputValue(), long.result, size);
      let seen = await w.page.evaluate(measureOutside);
      assert.deepEqual(seen.outside, [], `${size}: with the result`);
      assert.deepEqual(await smallTargetsAndTexts(w.page, 44), [], `${size}: targets and texts`);
      for (const text of WIDEST_RESULTS) {
        await w.page.evaluate((text) => {
          document.getElementById("Edit3").value = text;
        }, text);
        assert.deepEqual((await w.page.evaluate(measureOutside)).outside, [], `${size}: ${text}`);
      }
      // The sign key puts the minus a decimal keypad may lack before q, and takes it away.
      await enter(w.q, "0,5");
      const sign = w.page.getByRole("button", { name: "Cambia segno di q" });
      await sign.tap();
      assert.equal(await w.q.inputValue(), "-0,5", `${size}: the sign key`);
      await sign.tap();
      assert.equal(await w.q.inputValue(), "0,5", `${size}: the sign key again`);
      await enter(w.q, "abc");
      await w.calcola.tap();
      await w.errorBox.waitFor();
      assert.equal(await w.errorBox.locator("p").textContent(), boxText(refused.error));
      seen = await w.page.evaluate(measureOutside);
      assert.deepEqual(seen.outside, [], `${size}: with the error box`);
      assert.deepEqual(await smallTargetsAndTexts(w.page, 44), [], `${size}: the error box's targets`);
      await w.page.getByRole("button", { name: "OK" }).tap();
      await w.errorBox.waitFor({ state: "hidden" });
      figures.push(`${size}: ${seen.outside.length}`);
      await closePage(w);
    }
    console.log(`figure: controls and result characters outside the viewport: ${figures.join(", ")}`);
  });

  test("a narrow window with a mouse, as at 400 % zoom of 1280 pixels, fits the width as well", async () => {
    const w = await open({ device: { viewport: { width: 320, height: 256 } } });
    assert.equal(await w.page.evaluate(() => matchMedia("(pointer: fine)").matches), true);
    await enter(w.q, "0.9");
    await enter(w.k, "10");
    await calculate(w);
    assert.deepEqual((await w.page.evaluate(measureOutside)).outside, []);
    await closePage(w);
  });

  test("the description beside the window: below its client area, to its right where there is room", async () => {
    const [want] = oracle([["0.9", "10"]], ".");
    for (const [width, height, right] of [[602, 412, false], [1280, 800, true], [390, 844, false]]) {
      const w = await open({ device: { viewport: { width, height } } });
      await enter(w.q, "0.9");
      await enter(w.k, "10");
      await calculate(w);
      const description = w.page.locator("#beside #description");
      assert.ok(await description.isVisible(), `${width}: shown`);
      const text = await description.innerText();
      assert.match(text, /^Valore esatto della serie: .+\nCifre corrette della somma: \d+$/);
      assert.ok(text.endsWith(`: ${want.digits}`), `${width}: ${text}`);
      const box = await description.boundingBox();
      const result = await w.result.boundingBox();
      if (right) assert.ok(box.x >= 580 && box.y < 412, `${width}: beside the surface ${JSON.stringify(box)}`);
      else if (width >= 580) assert.ok(box.y >= 412, `${width}: below the client area ${JSON.stringify(box)}`);
      else assert.ok(box.y > result.y, `${width}: below the form ${JSON.stringify(box)}`);
      await w.k.click();
      await w.k.press("End");
      await w.k.press("Backspace");
      assert.equal(await description.isVisible(), false, `${width}: gone with an edit`);
      await closePage(w);
    }
  });
});

// The text of the page's live region as the accessibility tree has it.
async function liveRegionText(w) {
  const cdp = await w.context.newCDPSession(w.page);
  const { nodes } = await cdp.send("Accessibility.getFullAXTree");
  const byId = new Map(nodes.map((node) => [node.nodeId, node]));
  const status = nodes.find((node) => node.role?.value === "status");
  assert.ok(status, "a status region");
  const live = status.properties?.find((p) => p.name === "live")?.value.value;
  assert.equal(live, "polite", "announced politely");
  const texts = [];
  const walk = (node) => {
    if (node.role?.value === "StaticText") texts.push(node.name?.value ?? "");
    for (const child of node.childIds ?? []) if (byId.has(child)) walk(byId.get(child));
  };
  walk(status);
  await cdp.detach();
  return texts.join(" ").replace(/\s+/g, " ");
}

describe("a screen reader", () => {
  test("hears each result with its description, the interruption, seldom the progress", async () => {
    const [want] = oracle([["0.5", "3"]], ".");
    const w = await open({ setup: (context) => context.addInitScript(() => {
      // Every text the live region is given, with its time.
      globalThis.announced = [];
      addEventListener("DOMContentLoaded", () => {
        const region = document.querySelector("[role=status]");
        new MutationObserver(() => globalThis.announced.push([performance.now(), region.textContent]))
          .observe(region, { childList: true, characterData: true, subtree: true });
      });
    }) });
    await enter(w.q, "0.5");
    await enter(w.k, "3");
    await calculate(w);
    const description = await w.page.locator("#description").textContent();
    assert.equal(await liveRegionText(w), `${want.result} ${description}`.replace(/\s+/g, " "));
    await startLongSum(w, LONGER_Q);
    await w.page.evaluate(() => {
      globalThis.announced = [];
    });
    await w.page.waitForTimeout(3000);
    const during = await w.page.evaluate(() => globalThis.announced.filter(([, text]) => text !== ""));
    assert.ok(during.length <= 1, `progress announced at most once in 3 s: ${JSON.stringify(during)}`);
    await w.page.keyboard.press("Escape");
    await w.page.waitForFunction((text) => document.getElementById("Edit3").value === text, INTERRUPTED);
    assert.equal(await liveRegionText(w), INTERRUPTED);
    await closePage(w);
  });

  test("reads every label before its field and the warning before the controls", async () => {
    const w = await open();
    const tree = await w.page.locator("#surface").ariaSnapshot();
    const at = (pattern) => {
      const index = typeof pattern === "string" ? tree.indexOf(pattern) : tree.search(pattern);
      assert.ok(index >= 0, `${pattern} in ${tree}`);
      return index;
    };
    const [labelQ, labelK] = [/\bq=(?!\d)/, /\bk=(?!\d)/];
    assert.ok(at("Attenzione, q in") < at(labelQ), tree);
    assert.ok(at(labelQ) < at('textbox "q"'), tree);
    assert.ok(at('textbox "q"') < at(labelK), tree);
    assert.ok(at(labelK) < at('textbox "k"'), tree);
    assert.ok(at('textbox "k"') < at('textbox "S(k)"'), tree);
    assert.ok(at('textbox "S(k)"') < at('button "Calcola"'), tree);
    assert.ok(at('button "Calcola"') < at('button "Esci"'), tree);
    assert.equal(await w.page.locator("#error-text").getAttribute("lang"), "en", "the messages are English");
    await closePage(w);
  });

  test("sees where the keyboard focus is; a mouse user sees the window", async () => {
    const w = await open();
    const ring = (id) => w.page.evaluate((id) => {
      const style = getComputedStyle(document.getElementById(id));
      return style.outlineStyle === "none" ? null : [parseFloat(style.outlineWidth), style.outlineColor];
    }, id);
    // The workspace's grey against the ring's colour.
    const luminance = (rgb) => {
      const [r, g, b] = rgb.match(/\d+/g).slice(0, 3).map((c) => {
        const v = Number(c) / 255;
        return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
      });
      return 0.2126 * r + 0.7152 * g + 0.0722 * b;
    };
    const background = await w.page.evaluate(() =>
      getComputedStyle(document.getElementById("workspace")).backgroundColor);
    for (const id of ["Edit2", "Edit3", "Button1", "Button2"]) {
      await w.page.keyboard.press("Tab");
      const [width, colour] = (await ring(id)) ?? [0, "rgb(0, 0, 0)"];
      const [light, dark] = [luminance(background), luminance(colour)].sort((a, b) => b - a);
      const contrast = (light + 0.05) / (dark + 0.05);
      assert.ok(width >= 2 && contrast >= 3, `${id}: ring ${width} px, contrast ${contrast.toFixed(1)}`);
    }
    await w.q.click();
    assert.equal(await ring("Edit1"), null, "no ring after a click");
    await w.calcola.click();
    assert.equal(await ring("Button1"), null, "none on a clicked button");
    await closePage(w);
  });
});

describe("texts and settings from outside", () => {
  test("a direction mark or a lone surrogate stays inside the quotes", async () => {
    const cases = [["0.5\u202E", "\u2068"], ["\uD8000.5", "\uFFFD"], ["0.5\uDC00x", "\uFFFD"]];
    const expected = oracle(cases.map(([text]) => [text.replace(/\p{Cs}/gu, "\uFFFD"), "1"]), ".");
    const w = await open();
    for (const [index, [text]] of cases.entries()) {
      await enter(w.q, "");
      // Inserted as a script would paste it: the driver's own typing makes each lone half U+FFFD.
      await w.page.evaluate((text) => document.execCommand("insertText", false, text), text);
      assert.equal(await w.q.inputValue(), text, "the field keeps what was typed");
      await enter(w.k, "1");
      await calculate(w);
      await w.errorBox.waitFor();
      const shown = await w.errorBox.locator("p").textContent();
      assert.equal(shown, boxText(expected[index].error), JSON.stringify(text));
      await w.page.keyboard.press("Enter");
      await w.errorBox.waitFor({ state: "hidden" });
      assert.equal(await w.q.inputValue(), text, "and keeps it after the message");
    }
    await closePage(w);
  });

  // A browser whose language is no language tag (WebKit under a C locale says "C"), or with
  // no number formats at all, calculates with the default locale's separator or ".".
  for (const [name, script] of [
    ["a C locale", () => {
      Object.defineProperty(Navigator.prototype, "language", { get: () => "C" });
      Object.defineProperty(Navigator.prototype, "languages", { get: () => ["C"] });
    }],
    ["no number formats", () => {
      Intl.NumberFormat = function NumberFormat() {
        throw new RangeError("no number formats");
      };
    }],
  ]) {
    test(`${name} calculates`, async () => {
      const [want] = oracle([["0.5", "3"]], ".");
      const w = await open({ setup: (context) => context.addInitScript(script) });
      await enter(w.q, "0.5");
      await enter(w.k, "3");
      await calculate(w);
      assert.equal(await w.result.inputValue(), want.result);
      await closePage(w);
    });
  }

  test("a fault of the page's own code ends the calculation with a message", async () => {
    const w = await open({ setup: (context) => context.addInitScript(() => {
      // Handing a calculation to the worker fails while the flag is set.
      const post = Worker.prototype.postMessage;
      Worker.prototype.postMessage = function (message, ...rest) {
        if (globalThis.failHandOver && message?.type === "calculate") throw new DOMException("fault", "DataCloneError");
        return post.call(this, message, ...rest);
      };
    }) });
    await w.page.evaluate(() => {
      globalThis.failHandOver = true;
    });
    await enter(w.q, "0.5");
    await enter(w.k, "3");
    await calculate(w);
    assert.equal(await w.result.inputValue(), "Calcolo non riuscito: errore della pagina");
    assert.ok(await w.result.isVisible());
    assert.equal(await w.page.evaluate(() => document.documentElement.classList.contains("busy")), false);
    await w.page.evaluate(() => {
      globalThis.failHandOver = false;
    });
    await calculate(w);
    assert.equal(await w.result.inputValue(), oracle([["0.5", "3"]], ".")[0].result, "and the next one calculates");
    await closePage(w);
  });
});

describe("the result field", () => {
  test("an edit of q or k hides it, of the result not; Tab skips it while hidden", async () => {
    const w = await open();
    for (const field of [w.q, w.k]) {
      await enter(w.q, "0.5");
      await enter(w.k, "3");
      await calculate(w);
      assert.ok(await w.result.isVisible());
      await field.click();
      await field.press("End");
      await field.press("1");
      assert.equal(await w.result.isVisible(), false, "typing one character hides the result");
    }
    await w.k.focus();
    await w.page.keyboard.press("Tab");
    assert.equal(await focusedId(w.page), "Button1", "Tab from k goes to Calcola past the hidden result");
    await enter(w.q, "0.5");
    await enter(w.k, "3");
    await calculate(w);
    await w.result.click();
    await w.result.press("x");
    assert.ok(await w.result.isVisible(), "typing in the result field leaves it shown");
    await closePage(w);
  });

  test("description and tooltip beside a result, none after an edit", async () => {
    const w = await open();
    const [want] = oracle([["0.5", "3"]], ".");
    await enter(w.q, "0.5");
    await enter(w.k, "3");
    await calculate(w);
    const description = await w.page.evaluate(() => {
      const field = document.getElementById("Edit3");
      return document.getElementById(field.getAttribute("aria-describedby")).textContent;
    });
    const exact = want.result.slice("S(k)= ".length);  // the sum at q = 0.5, k = 3 is exact
    assert.equal(description,
      `Valore esatto della serie: ${exact}\nCifre corrette della somma: ${want.digits}`);
    const cdp = await w.context.newCDPSession(w.page);
    const { nodes } = await cdp.send("Accessibility.getFullAXTree");
    const node = nodes.find((n) => n.name?.value === "S(k)" && n.role?.value === "textbox");
    assert.equal(node?.description?.value.replace(/\s+/g, " "), description.replace(/\s+/g, " "),
      "the accessible description");
    await w.k.click();  // the focus away, the pointer resting on the result
    await w.page.mouse.move(316, 280);
    await w.page.mouse.move(318, 281);
    const tooltip = w.page.getByRole("tooltip");
    await tooltip.waitFor({ timeout: 3000 });
    assert.equal(await tooltip.textContent(), description);
    await w.result.click();
    await w.result.press("End");
    await w.result.press("Backspace");
    assert.equal(await w.page.evaluate(() => document.getElementById("description").textContent), "",
      "editing the result takes its description away");
    await closePage(w);
  });
});

describe("keyboard and focus", () => {
  test("Tab order, leaving the page at its ends; arrows on buttons; selection on keyboard focus", async () => {
    const w = await open();
    await enter(w.q, "0.5");
    await enter(w.k, "3");
    await calculate(w);
    await w.q.focus();
    const order = [];
    for (let i = 0; i < 7; ++i) {
      await w.page.keyboard.press("Tab");
      order.push(await focusedId(w.page));
    }
    // Past Esci the link beside the result, then the browser has the focus (the document's
    // body here, with no browser controls), and the next Tab brings it back to the first field.
    assert.deepEqual(order, ["Edit2", "Edit3", "Button1", "Button2", "path-link", "", "Edit1"]);
    await w.page.keyboard.press("Tab");
    const selected = await w.page.evaluate(() => {
      const field = document.activeElement;
      return [field.selectionStart, field.selectionEnd, field.value.length];
    });
    assert.deepEqual(selected, [0, 1, 1], "Tab into k selects its whole text");
    await w.page.keyboard.press("Shift+Tab");
    assert.equal(await focusedId(w.page), "Edit1");
    // Whether the page kept the last Tab to itself.
    await w.page.evaluate(() => addEventListener("keydown", (event) => {
      globalThis.tabKept = event.defaultPrevented;
    }));
    await w.page.keyboard.press("Shift+Tab");
    assert.equal(await w.page.evaluate(() => globalThis.tabKept), false, "Shift+Tab before q is the browser's");
    await w.esci.focus();
    await w.page.keyboard.press("Tab");
    assert.equal(await w.page.evaluate(() => globalThis.tabKept), false, "Tab after Esci is the browser's");
    await w.calcola.focus();
    await w.page.keyboard.press("Tab");
    assert.equal(await w.page.evaluate(() => globalThis.tabKept), true, "Tab inside the page is the page's");
    // Arrows move the focus while a button has it.
    await w.calcola.focus();
    const arrows = [];
    for (const key of ["ArrowRight", "ArrowUp", "ArrowDown", "ArrowLeft", "ArrowLeft"]) {
      await w.page.keyboard.press(key);
      arrows.push(await focusedId(w.page));
    }
    assert.deepEqual(arrows, ["Button2", "Button1", "Button2", "Button1", "Edit3"]);
    await w.esci.focus();
    await w.page.keyboard.press("ArrowDown");
    assert.equal(await focusedId(w.page), "Edit1", "Down on the last button wraps to the first");
    // A click places the caret and selects nothing.
    await w.q.click({ position: { x: 10, y: 16 } });
    const clicked = await w.page.evaluate(() => [document.activeElement.selectionStart,
      document.activeElement.selectionEnd]);
    assert.equal(clicked[0], clicked[1], "a click selects nothing");
    await closePage(w);
  });

  test("Enter clicks the focused button only; in fields and with modifiers nothing", async () => {
    const w = await open();
    await enter(w.q, "0.5");
    await enter(w.k, "3");
    await w.k.press("Enter");
    await w.q.press("Enter");
    await w.page.keyboard.press("Escape");
    await w.page.waitForTimeout(300);
    assert.equal(await resultText(w.page), "", "Enter in the fields and Escape run nothing");
    await w.calcola.focus();
    for (const key of ["Shift+Enter", "Control+Enter", "Alt+Enter"]) await w.page.keyboard.press(key);
    await w.page.waitForTimeout(300);
    assert.equal(await resultText(w.page), "", "Enter with Shift, Ctrl or Alt clicks nothing");
    await w.page.keyboard.press("Enter");
    await w.page.waitForFunction(() => document.getElementById("Edit3").value === "S(k)= 52");
    await enter(w.k, "2");
    await w.calcola.focus();
    await w.page.keyboard.press(" ");
    await w.page.waitForFunction(() => document.getElementById("Edit3").value.startsWith("S(k)= "));
    await closePage(w);
  });

  test("Alt, Ctrl or Meta with a letter types nothing; the editing shortcuts stay", async () => {
    const w = await open();
    // Keys sent with their text, as a keyboard sends them: the browser would insert the text
    // of any of these that it has no command for.
    const cdp = await w.context.newCDPSession(w.page);
    const kModifiers = { Alt: 1, Control: 2, Meta: 4 };
    const press = async (modifier, letter) => {
      const key = { modifiers: kModifiers[modifier] ?? 0, key: letter, text: letter,
        unmodifiedText: letter, code: `Key${letter.toUpperCase()}`,
        windowsVirtualKeyCode: letter.toUpperCase().charCodeAt(0) };
      await cdp.send("Input.dispatchKeyEvent", { type: "keyDown", ...key });
      await cdp.send("Input.dispatchKeyEvent", { type: "keyUp", ...key });
    };
    for (const field of [w.q, w.k, w.result]) {
      await enter(w.q, "0.5");
      await enter(w.k, "3");
      await calculate(w);
      await field.click();
      await field.press("End");
      const before = await field.inputValue();
      for (const [modifier, letter] of [["Alt", "c"], ["Alt", "x"], ["Control", "b"], ["Meta", "k"]]) {
        await press(modifier, letter);
        assert.equal(await field.inputValue(), before, `${modifier}+${letter} in ${before}`);
      }
      await press("", "7");
      assert.equal(await field.inputValue(), `${before}7`, "a key without them types");
      await press("Control", "a");
      await press("Control", "x");
      assert.equal(await field.inputValue(), "", "Ctrl+A and Ctrl+X cut the whole text");
      await press("Control", "v");
      assert.equal(await field.inputValue(), `${before}7`, "Ctrl+V pastes it back");
      await press("Control", "z");
      assert.equal(await field.inputValue(), "", "Ctrl+Z undoes the paste");
    }
    await closePage(w);
  });

  test("Up and Down move the caret as Left and Right, with Shift and Ctrl", async () => {
    const w = await open();
    await enter(w.q, "ab cd");
    const caret = () => w.page.evaluate(() => {
      const f = document.activeElement;
      return [f.selectionStart, f.selectionEnd];
    });
    await w.q.press("Home");
    await w.q.press("ArrowDown");
    assert.deepEqual(await caret(), [1, 1]);
    await w.q.press("Shift+ArrowDown");
    assert.deepEqual(await caret(), [1, 2]);
    await w.q.press("ArrowUp");
    assert.deepEqual(await caret(), [1, 1], "Up with a selection goes to its start");
    await w.q.press("Control+ArrowDown");
    assert.deepEqual(await caret(), [3, 3], "Ctrl+Down to the next word");
    await w.q.press("Control+ArrowUp");
    assert.deepEqual(await caret(), [0, 0], "Ctrl+Up to the word's start");
    await w.q.press("ArrowDown");
    await w.q.press("x");
    assert.equal(await w.q.inputValue(), "axb cd");
    await closePage(w);
  });
});

describe("paste and drop", () => {
  test("a pasted or dropped text is kept up to its first line break", async () => {
    const w = await open({
      setup: (context) => context.grantPermissions(["clipboard-read", "clipboard-write"]),
    });
    for (const [clip, kept] of [["0.25\n3\n", "0.25"], ["0.75\r\n1", "0.75"], ["\n1", ""]]) {
      await enter(w.q, "");
      await w.page.evaluate((text) => navigator.clipboard.writeText(text), clip);
      await w.q.press("Control+v");
      assert.equal(await w.q.inputValue(), kept, `Ctrl+V of ${JSON.stringify(clip)}`);
    }
    await enter(w.q, "9");
    await w.page.evaluate((text) => navigator.clipboard.writeText(text), "1\r\n2");
    await w.q.press("Control+a");
    await w.q.press("Control+v");
    assert.equal(await w.q.inputValue(), "1", "a paste replaces the selection");
    for (const [dropped, kept] of [["0.75\r\n1", "50.75"], ["\r\n1", "5"]]) {
      await enter(w.q, "5");
      await w.page.evaluate((text) => {
        const field = document.getElementById("Edit1");
        const box = field.getBoundingClientRect();
        const data = new DataTransfer();
        data.setData("text/plain", text);
        field.dispatchEvent(new DragEvent("drop", {
          dataTransfer: data, bubbles: true, cancelable: true,
          clientX: box.right - 4, clientY: box.top + 16,
        }));
      }, dropped);
      assert.equal(await w.q.inputValue(), kept, `a drop of ${JSON.stringify(dropped)} after the 5`);
    }
    await closePage(w);
  });
});

// Starts the long sum and waits until its progress shows.
async function startLongSum(w, qText = LONG_Q) {
  await enter(w.q, qText);
  await enter(w.k, "10");
  await w.calcola.click();
  await w.page.waitForFunction(
    (pattern) => new RegExp(pattern).test(document.getElementById("Edit3").value),
    PROGRESS.source, { timeout: 5000 });
}

// Runs `act` and returns the milliseconds from its first key or button press, as the page
// received it, to the first frame in which `shown` holds (by default: the result field says
// that the sum was interrupted). Timed in the page, so that the driver's own delays are not
// counted.
async function timeInterruption(w, act, shown = `document.getElementById("Edit3").value === ${
  JSON.stringify(INTERRUPTED)}`) {
  await w.page.evaluate((condition) => {
    const holds = new Function(`return ${condition};`);
    globalThis.interruption = new Promise((resolve) => {
      let pressed = null;
      const note = (event) => {
        pressed ??= event.timeStamp;
      };
      addEventListener("keydown", note, true);
      addEventListener("mousedown", note, true);
      const watch = () => {
        if (pressed !== null && holds()) resolve(performance.now() - pressed);
        else requestAnimationFrame(watch);
      };
      requestAnimationFrame(watch);
    });
  }, shown);
  await act();
  return w.page.evaluate(() =>
    Promise.race([globalThis.interruption, new Promise((_, fail) =>
      setTimeout(() => fail(new Error("no interruption within 2 s")), 2000))]));
}

describe("long sums in the worker", () => {
  test("progress, then the result the x87 program gives", async () => {
    const w = await open();
    const [want] = oracle([[LONG_Q, "10"]], ".");
    await startLongSum(w);
    const shown = await resultText(w.page);
    assert.match(shown, PROGRESS);
    assert.ok(await w.page.evaluate(() => document.documentElement.classList.contains("busy")),
      "the busy pointer while it runs");
    await w.page.waitForFunction(() => document.getElementById("Edit3").value.startsWith("S(k)= "),
      null, { timeout: 60000 });
    assert.equal(await resultText(w.page), want.result);
    await closePage(w);
  });

  test("Escape, an edit, a new Calcola and Esci interrupt it at once", async () => {
    // Notes when the page ends a worker, and each text the page writes into the result field.
    const noteWorkersAndTexts = (context) => context.addInitScript(() => {
      const terminate = Worker.prototype.terminate;
      Worker.prototype.terminate = function () {
        globalThis.workerEnded = performance.now();
        return terminate.call(this);
      };
      globalThis.resultTexts = [];
      const value = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value");
      Object.defineProperty(HTMLInputElement.prototype, "value", {
        ...value,
        set(text) {
          if (this.id === "Edit3") globalThis.resultTexts.push(text);
          value.set.call(this, text);
        },
      });
    });
    const w = await open({ setup: noteWorkersAndTexts });
    const figures = {};
    await startLongSum(w, LONGER_Q);
    figures.Escape = await timeInterruption(w, () => w.page.keyboard.press("Escape"));
    assert.ok(await w.result.isVisible(), "after Escape the result field shows the interruption");

    await startLongSum(w, LONGER_Q);
    await w.k.click();
    await w.k.press("End");
    figures.edit = await timeInterruption(w, () => w.k.press("Backspace"));
    assert.equal(await w.result.isVisible(), false, "an edit hides the result field");

    // A new "Calcola" drops the running sum: its worker is ended at the click, its progress
    // replaced at once by the interruption, and a fresh worker takes the new sum.
    await enter(w.k, "10");
    await startLongSum(w, LONGER_Q);
    await w.page.evaluate(() => {
      globalThis.workerEnded = null;
      // The texts from the click on, the old sum's last progress not among them.
      addEventListener("click", () => {
        globalThis.resultTexts = [];
      }, { capture: true, once: true });
    });
    figures["new Calcola"] = await timeInterruption(w, () => w.calcola.click(),
      `globalThis.workerEnded !== null && document.getElementById("Edit3").value === ${
        JSON.stringify(INTERRUPTED)}`);
    await w.page.waitForFunction(
      (pattern) => new RegExp(pattern).test(document.getElementById("Edit3").value),
      PROGRESS.source, { timeout: 5000 });
    const texts = await w.page.evaluate(() => globalThis.resultTexts);
    assert.equal(texts[0], INTERRUPTED, `the old progress replaced first: ${JSON.stringify(texts)}`);
    assert.match(texts[1] ?? "", /^Calcolo in corso\.\.\. /, "then the new sum's progress");
    assert.ok(await w.result.isVisible(), "the result field stays shown");
    await workersSettle(w.page, 1);

    figures.Esci = await timeInterruption(w, () => w.esci.click(),
      `!document.getElementById("ended").hidden`);
    assert.ok(await w.page.getByText("Il programma è terminato.").isVisible());
    await workersSettle(w.page, 0);
    console.log(`figure: interruption to its text: ${Object.entries(figures)
      .map(([how, ms]) => `${how} ${ms.toFixed(0)} ms`).join(", ")}`);
    for (const [how, ms] of Object.entries(figures)) {
      assert.ok(ms < INTERRUPT_LIMIT_MS, `${how} interrupted within ${INTERRUPT_LIMIT_MS} ms (${ms} ms)`);
    }
    await closePage(w);
  });

  test("many interrupted sums: no more workers and no more memory", async () => {
    // Counts the page's compilations of the module: one, whatever the number of workers.
    const countCompilations = (context) => context.addInitScript(() => {
      globalThis.compilations = 0;
      for (const name of ["compile", "compileStreaming"]) {
        const original = WebAssembly[name];
        WebAssembly[name] = (...args) => {
          globalThis.compilations += 1;
          return original.apply(WebAssembly, args);
        };
      }
    });
    const w = await open({ setup: countCompilations });
    const rounds = 4;
    for (let i = 0; i < rounds; ++i) {
      await startLongSum(w, LONGER_Q);
      await timeInterruption(w, () => w.page.keyboard.press("Escape"));
    }
    await workersSettle(w.page, 1);
    const start = browserMemory();
    const more = 20;
    for (let i = 0; i < more; ++i) {
      await startLongSum(w, LONGER_Q);
      await timeInterruption(w, () => w.page.keyboard.press("Escape"));
    }
    await workersSettle(w.page, 1);
    const end = browserMemory();
    const growth = (end - start) / more;
    console.log(`figure: browser memory ${(start / 2 ** 20).toFixed(0)} MiB before ${more} ` +
      `interrupted sums, ${(end / 2 ** 20).toFixed(0)} MiB after (${(growth / 2 ** 10).toFixed(0)} KiB a sum)`);
    assert.ok(growth < 2 * 2 ** 20, "less than 2 MiB kept per interrupted sum");
    assert.equal(await w.page.evaluate(() => globalThis.compilations), 1,
      "the module compiled once for all the workers");
    await enter(w.q, "0.5");
    await enter(w.k, "3");
    await calculate(w);
    assert.equal(await resultText(w.page), oracle([["0.5", "3"]], ".")[0].result, "and it still calculates");
    await closePage(w);
  });
});

// Waits until the page has `count` workers: an ended worker leaves the browser's list some
// seconds after it was stopped.
async function workersSettle(page, count) {
  const deadline = performance.now() + 20000;
  while (page.workers().length !== count) {
    assert.ok(performance.now() < deadline,
      `${page.workers().length} workers, not ${count}, 20 s after the last interruption`);
    await page.waitForTimeout(100);
  }
}

// The resident memory of every process the test started (the browser and its children).
function browserMemory() {
  const parents = new Map();
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      parents.set(Number(entry), Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]));
    } catch {
      // gone meanwhile
    }
  }
  const descends = (pid) => {
    for (let at = parents.get(pid); at !== undefined && at > 1; at = parents.get(at)) {
      if (at === process.pid) return true;
    }
    return false;
  };
  let total = 0;
  for (const pid of parents.keys()) {
    if (!descends(pid)) continue;
    try {
      const status = readFileSync(`/proc/${pid}/status`, "utf8");
      total += Number(/VmRSS:\s+(\d+)/.exec(status)?.[1] ?? 0) * 1024;
    } catch {
      // gone meanwhile
    }
  }
  return total;
}

describe("a worker that fails", () => {
  test("one that cannot start says so; the next Calcola starts a new one", async () => {
    let refused = 0;
    const refuse = (route) => {
      refused += 1;
      return route.abort();
    };
    const w = await open({ setup: (context) => context.route("**/calculation_worker.js", refuse) });
    assert.ok(refused >= 1, "the worker's script was refused");
    await enter(w.q, "0.5");
    await enter(w.k, "3");
    await calculate(w);
    assert.match(await resultText(w.page), /^Calcolo non/, "the result field says the calculation failed");
    assert.ok(await w.result.isVisible());
    await w.context.unroute("**/calculation_worker.js", refuse);
    await calculate(w);
    assert.equal(await resultText(w.page), oracle([["0.5", "3"]], ".")[0].result);
    await closePage(w);
  });

  test("one that dies in a sum says so; the next Calcola starts a new one", async () => {
    const [release] = readdirSync(join(pageFolder, "releases"));
    const original = readFileSync(join(pageFolder, "releases", release, "calculation_worker.js"), "utf8");
    // The worker's script with a fault: its first calculation throws out of the worker.
    const faulty = `${original}\n{ const handle = self.onmessage;
      self.onmessage = (event) => {
        if (event.data.type === "calculate") throw new Error("the worker dies");
        handle(event);
      }; }\n`;
    const serveFaulty = (route) => route.fulfill({
      body: faulty, contentType: "text/javascript", headers: { "Cache-Control": "no-store" },
    });
    const w = await open({ setup: (context) => context.route("**/calculation_worker.js", serveFaulty) });
    await w.context.unroute("**/calculation_worker.js", serveFaulty);
    await enter(w.q, "0.5");
    await enter(w.k, "3");
    await calculate(w);
    assert.match(await resultText(w.page), /^Calcolo non/);
    await calculate(w);
    assert.equal(await resultText(w.page), oracle([["0.5", "3"]], ".")[0].result);
    w.errors.length = 0;  // the fault itself reaches the page's error log
    await closePage(w);
  });
});

describe("installable and offline", () => {
  test("the browser finds it installable, named Vadevuz with the project's icon", async () => {
    const profile = mkdtempSync(join(tmpdir(), "vadevuz-profile-"));
    const context = await launchWithProfile(profile);
    try {
      const page = await context.newPage();
      await page.goto(server.url);
      await page.evaluate(() => navigator.serviceWorker.ready);
      const cdp = await context.newCDPSession(page);
      const { installabilityErrors } = await cdp.send("Page.getInstallabilityErrors");
      assert.deepEqual(installabilityErrors, []);
      const manifest = JSON.parse((await cdp.send("Page.getAppManifest")).data);
      assert.equal(manifest.name, "Vadevuz");
      const icon = readFileSync(join(root, "resources/icons/vadevuz.svg"));
      const served = manifest.icons.find((entry) => entry.src.endsWith(".svg"));
      const response = await page.request.get(new URL(served.src, server.url).href);
      assert.deepEqual(Buffer.from(await response.body()), icon, "the icon is the project's");
    } finally {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    }
  });

  test("after one visit the page loads and calculates with the network off", async () => {
    const w = await open({ serviceWorkers: "allow" });
    await w.page.evaluate(async () => {
      await navigator.serviceWorker.ready;
      if (!navigator.serviceWorker.controller) {
        await new Promise((resolve) =>
          navigator.serviceWorker.addEventListener("controllerchange", resolve, { once: true }));
      }
    });
    server.online = false;
    await w.context.setOffline(true);
    try {
      await w.page.reload();
      await w.page.waitForFunction(() => document.documentElement.dataset.ready === "yes");
      const fresh = controls(w.page);
      await enter(fresh.q, "0.5");
      await enter(fresh.k, "3");
      await calculate({ ...w, ...fresh });
      server.online = true;
      assert.equal(await fresh.result.inputValue(), oracle([["0.5", "3"]], ".")[0].result);
    } finally {
      server.online = true;
    }
    await closePage(w);
  });
});
