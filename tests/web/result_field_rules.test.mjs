// The page's own copy of the result field's rules around "Calcola", Escape and an edit of q or k,
// run through the same table of cases as the window (tests/support/result_field_rules.json),
// in Debian's Chromium, by keys and clicks as a person works.
//
//   node --test tests/web/result_field_rules.test.mjs
// VADEVUZ_WEB: the built page (build/wasm/web).

import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { openPage, servedPage } from "./browser.mjs";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const pageFolder = resolve(process.env.VADEVUZ_WEB ?? join(root, "build/wasm/web"));
const rules = JSON.parse(readFileSync(join(root, "tests/support/result_field_rules.json"), "utf8"));

const PROGRESS = /^(Calcolo in corso\.\.\. \d{1,2}%|\d{1,2}%, ancora (oltre )?\d+ \w+)$/;
const isProgress = (text) => PROGRESS.test(text);

const served = servedPage(pageFolder);

const field = (page) => page.evaluate(() => {
  const result = document.getElementById("Edit3");
  return { text: result.value, visible: !result.classList.contains("hidden") };
});

// Types `text` over the field's whole text, as a person does.
async function enter(page, id, text) {
  const box = page.locator(`#${id}`);
  await box.click();
  await box.press("Control+a");
  await box.press("Backspace");
  await box.pressSequentially(text);
}

const actions = {
  async "edit q"(page) {
    await page.locator("#Edit1").click();
    await page.keyboard.press("End");
    await page.keyboard.type("9");
  },
  calcola: (page) => page.getByRole("button", { name: "Calcola" }).click(),
  escape: (page) => page.keyboard.press("Escape"),
  progress: (page) => page.waitForFunction((pattern) => new RegExp(pattern)
    .test(document.getElementById("Edit3").value), PROGRESS.source),
  done: (page) => page.waitForFunction(() =>
    document.getElementById("Edit3").getAttribute("aria-busy") === "false"),
};

async function check(page, expected, at) {
  if ("error" in expected) {
    const box = page.getByRole("dialog", { name: "vadevuz" });
    await box.waitFor({ state: "visible" });
    assert.equal(await page.locator("#error-text").textContent(), expected.error, at);
    await page.locator("#error-ok").click();
    await box.waitFor({ state: "hidden" });
  }
  const now = await field(page);
  if ("result" in expected) {
    if (expected.result === "<progress>") assert.ok(isProgress(now.text), `${at}: ${now.text}`);
    else assert.equal(now.text, expected.result, at);
  }
  if ("visible" in expected) assert.equal(now.visible, expected.visible, `${at}: visible`);
}

describe("the result field's rules, as the window's", () => {
  for (const rule of rules.cases) {
    test(rule.name, async () => {
      const w = await openPage(served, "en-US");
      await w.page.waitForFunction(() => document.documentElement.dataset.ready === "yes");
      for (const [index, step] of rule.steps.entries()) {
        const at = `step ${index + 1}`;
        if (typeof step === "object") {
          await check(w.page, step, at);
        } else if (step in rules.texts) {
          await enter(w.page, "Edit1", rules.texts[step].q);
          await enter(w.page, "Edit2", rules.texts[step].k);
        } else {
          assert.ok(step in actions, `unknown step ${step}`);
          await actions[step](w.page);
        }
      }
      assert.equal(await w.page.locator("#Edit3").getAttribute("aria-busy"), "false",
        "no sum runs at the end");
      assert.deepEqual(w.errors.map(String), [], "no JavaScript error in the page");
      await w.context.close();
    });
  }
});
