// The web page in Debian's Chromium, driven as a person would: controls found by role and
// accessible name, keys and clicks, read back from the page. Results are checked against the
// x87 program's `vadevuz-calc --batch` on the same texts.
//
//   node --test tests/web/page.test.mjs
// VADEVUZ_WEB: the built page (build/wasm/web); VADEVUZ_CALC: the x87 vadevuz-calc
// (build/release/app/vadevuz-calc).

import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { launch, launchWithProfile, serve } from "./browser.mjs";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const pageFolder = resolve(process.env.VADEVUZ_WEB ?? join(root, "build/wasm/web"));
const calc = resolve(process.env.VADEVUZ_CALC ?? join(root, "build/release/app/vadevuz-calc"));

const INTERRUPTED = "Calcolo interrotto";
const PROGRESS = /^(Calcolo in corso\.\.\. \d{1,2}%|\d{1,2}%, ancora (oltre )?\d+ \w+)$/;
// A sum of some seconds in the page's worker, and one of minutes.
const LONG_Q = "0.999999";
const LONGER_Q = "0.9999999";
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

// What the x87 program makes of each [q, k]: the texts it leaves and the result or the error,
// with the unrounded sum's correct digits.
function oracle(rows, separator) {
  const input = rows.map(([q, k]) => `${q}\t${k}\n`).join("");
  const output = execFileSync(calc, [`--separator=${separator}`, "--trace", "--batch"], {
    input,
    encoding: "utf8",
  });
  return output.trimEnd().split("\n").map((line) => {
    const [q, k, outcome, , , , , digits] = line.split("\t");
    const error = outcome.startsWith("error: ") ? outcome.slice("error: ".length) : "";
    return { q, k, result: error ? null : outcome, error, digits };
  });
}

// A fresh page in a browser of `locale`, ready to calculate.
async function open({ locale = "en-US", serviceWorkers = "block", setup } = {}) {
  const context = await browser.newContext({
    locale,
    serviceWorkers,
    viewport: { width: 602, height: 412 },
  });
  if (setup) await setup(context);
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (error) => errors.push(error));
  await page.goto(server.url);
  await page.waitForFunction(() => document.documentElement.dataset.ready !== undefined);
  return { context, page, errors, ...controls(page) };
}

function controls(page) {
  return {
    q: page.getByRole("textbox", { name: "q", exact: true }),
    k: page.getByRole("textbox", { name: "k", exact: true }),
    result: page.getByRole("textbox", { name: "S(k)", exact: true }),
    calcola: page.getByRole("button", { name: "Calcola" }),
    esci: page.getByRole("button", { name: "Esci" }),
    errorBox: page.getByRole("dialog", { name: "vadevuz" }),
  };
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
  test("scroll bars reach every control; a control given the focus comes into view", async () => {
    const w = await open();
    await w.page.setViewportSize({ width: 300, height: 200 });
    const extent = await w.page.evaluate(() => {
      const area = document.getElementById("workspace");
      // The widest label and the lowest button bound the layout.
      const widest = document.getElementById("Label8").getBoundingClientRect().right;
      return [area.scrollWidth, area.scrollHeight, area.clientWidth, area.clientHeight, widest];
    });
    assert.ok(extent[0] > extent[2] && extent[1] > extent[3], `scrolls: ${extent}`);
    assert.ok(extent[0] >= extent[4] && extent[1] >= 344 + 33, `the whole layout can be reached: ${extent}`);
    await w.q.focus();
    for (let i = 0; i < 4; ++i) await w.page.keyboard.press("Tab");
    assert.equal(await focusedId(w.page), "Button2");
    const box = await w.esci.boundingBox();
    assert.ok(box.x >= 0 && box.y >= 0 && box.x + box.width <= 300 && box.y + box.height <= 200,
      `Esci in view at ${JSON.stringify(box)}`);
    await closePage(w);
  });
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

// Texts typed into q and k; what the page leaves must be what the x87 program leaves.
const CASES = [
  ["0.5", "3"], ["2", "1"], ["-3", "1"], ["", ""], ["0", "1"], ["0.5", "15"], ["-0.5", "-4"],
  ["-0.9", "2"], ["0.9", "10"], ["abc", "1"], ["0.5", "x"], [" +0.25 ", "$A"], ["0,5", "3"],
  ["1e-3", "2"], ["0.5", " 3"], ["0.0001", "0"], ["0.5", "99999999999"],
  ["\u00e8 0.5", "1"], [`0.${"3".repeat(3000)}`, "2"], ["0.5", "1".repeat(3000)],
];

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
          assert.equal(await w.errorBox.locator("p").textContent(), want.error, label);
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
  test("Tab order with wrapping, arrows on buttons, selection on keyboard focus", async () => {
    const w = await open();
    await enter(w.q, "0.5");
    await enter(w.k, "3");
    await calculate(w);
    await w.q.focus();
    const order = [];
    for (let i = 0; i < 6; ++i) {
      await w.page.keyboard.press("Tab");
      order.push(await focusedId(w.page));
    }
    assert.deepEqual(order, ["Edit2", "Edit3", "Button1", "Button2", "Edit1", "Edit2"]);
    const selected = await w.page.evaluate(() => {
      const field = document.activeElement;
      return [field.selectionStart, field.selectionEnd, field.value.length];
    });
    assert.deepEqual(selected, [0, 1, 1], "Tab into k selects its whole text");
    await w.page.keyboard.press("Shift+Tab");
    assert.equal(await focusedId(w.page), "Edit1");
    await w.page.keyboard.press("Shift+Tab");
    assert.equal(await focusedId(w.page), "Button2", "Shift+Tab wraps to the last");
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
