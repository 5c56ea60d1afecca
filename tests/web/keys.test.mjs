// Which keys type text in the page's fields: a key held with Alt, Ctrl or Meta is a command,
// but AltGr, which arrives as Ctrl+Alt with the AltGraph modifier set, types its character
// (the "@", "#" and "[" of many European keyboards).
//
//   node --test tests/web/keys.test.mjs
// VADEVUZ_WEB: the built page (build/wasm/web).

import { test } from "node:test";
import assert from "node:assert/strict";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { openPage, servedPage } from "./browser.mjs";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const pageFolder = resolve(process.env.VADEVUZ_WEB ?? join(root, "build/wasm/web"));

const served = servedPage(pageFolder);

// Whether the page lets the text of a key held with `modifiers` go into field `id`: the key's
// keydown, then in the same task the browser's request to insert its text, as a keyboard sends
// them.
function typesText(page, id, modifiers) {
  return page.evaluate(([id, modifiers]) => {
    const field = document.getElementById(id);
    field.focus();
    field.dispatchEvent(new KeyboardEvent("keydown", {
      key: "@", bubbles: true, cancelable: true, ...modifiers,
    }));
    const input = new InputEvent("beforeinput", {
      inputType: "insertText", data: "@", bubbles: true, cancelable: true,
    });
    field.dispatchEvent(input);
    return !input.defaultPrevented;
  }, [id, modifiers]);
}

test("AltGr types, Alt, Ctrl and Meta do not", async () => {
  const { context, page, errors } = await openPage(served, "it-IT");
  const rows = [
    ["AltGr as Ctrl+Alt with AltGraph", { ctrlKey: true, altKey: true, modifierAltGraph: true }, true],
    ["AltGraph alone", { modifierAltGraph: true }, true],
    ["no modifier", {}, true],
    ["Shift", { shiftKey: true }, true],
    ["Ctrl+Alt without AltGraph", { ctrlKey: true, altKey: true }, false],
    ["Alt", { altKey: true }, false],
    ["Ctrl", { ctrlKey: true }, false],
    ["Meta", { metaKey: true }, false],
  ];
  for (const id of ["Edit1", "Edit2", "Edit3"]) {
    for (const [name, modifiers, types] of rows) {
      assert.equal(await typesText(page, id, modifiers), types, `${name} in ${id}`);
      // The command key's mark ends with its task: the next key is judged on its own.
      await page.evaluate(() => new Promise((done) => setTimeout(done)));
    }
  }
  assert.deepEqual(errors.map(String), [], "no JavaScript error in the page");
  await context.close();
});
