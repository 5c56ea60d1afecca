// The window of Vadevuz as a page: the controls' behaviour and the calculation behind
// "Calcola", which runs in a Web Worker with the compiled calculation module.
//
// The page itself reads no number and computes nothing: it hands the fields' texts to the
// worker and shows the texts that come back. The module is compiled once; each worker gets the
// compiled module and instantiates it. Interrupting a sum ends its worker and starts a fresh
// one, so that the next "Calcola" finds one ready.

import { CalculationRunner } from "./calculation_runner.js";
import { PathView } from "./path_view.js";
import { watchReleases } from "./release_notice.js";

const $ = (id) => document.getElementById(id);
const q = $("Edit1");
const k = $("Edit2");
const result = $("Edit3");
const calcola = $("Button1");
const esci = $("Button2");
const fields = [q, k, result];
const focusOrder = [q, k, result, calcola, esci];
const description = $("description");
const announcement = $("announcement");
const tooltip = $("tooltip");
const errorBox = $("error-box");

// The result field when a worker fails to start or stops in the middle of a sum, and when the
// page itself fails while it runs one.
const kWorkerFailedText = "Calcolo non riuscito: motore fermo";
const kPageFailedText = "Calcolo non riuscito: errore della pagina";

// --- Labels ------------------------------------------------------------------------------

// Each label takes the width of its text (of one blank when empty), rounded to whole
// pixels, and keeps its left and top edges and its height. The widths hold where the page is
// the window; where the form is fitted to a narrow screen the labels size themselves.
function sizeLabels() {
  const canvas = document.createElement("canvas").getContext("2d");
  for (const label of document.querySelectorAll(".label")) {
    const style = getComputedStyle(label);
    canvas.font = `${style.fontStyle} ${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
    const text = label.textContent === "" ? " " : label.textContent;
    // An italic last glyph may lean past the advance (the "]" of Label11): the width takes
    // that overhang too, so that no ink is cut off.
    const last = canvas.measureText(text.at(-1));
    const overhang = Math.max(0, Math.round(last.actualBoundingBoxRight - last.width));
    const width = Math.round(canvas.measureText(text).width) + overhang;
    label.style.setProperty("--text-width", `${width}px`);
  }
  // The surface spans the controls, so that the workspace scrolls to each of them.
  let right = 0;
  let bottom = 0;
  for (const control of $("surface").children) {
    right = Math.max(right, control.offsetLeft + control.offsetWidth);
    bottom = Math.max(bottom, control.offsetTop + control.offsetHeight);
  }
  $("surface").style.setProperty("--surface-width", `${right}px`);
  $("surface").style.setProperty("--surface-height", `${bottom}px`);
}

// --- Fields ------------------------------------------------------------------------------

function isHidden(field) {
  return field.classList.contains("hidden");
}

function setVisible(field, visible) {
  if (isHidden(field) !== visible) return;
  if (!visible && document.activeElement === field) moveFocus(field, 1);
  field.classList.toggle("hidden", !visible);
}

// Sets a field's text as the program does: an equal text changes nothing, a different one
// replaces it and runs the field's change handler once.
function setText(field, text) {
  if (field.value === text) return;
  field.value = text;
  fieldChanged(field);
}

// The change handlers: a new q or k text hides the result; whatever changes the result's
// text takes its description with it.
function fieldChanged(field) {
  if (field === result) describe("");
  else hideResult();
}

// `text` up to its first line break, CR or LF.
function firstLine(text) {
  const end = text.search(/[\r\n]/);
  return end < 0 ? text : text.slice(0, end);
}

// Inserts `text` in place of the selection as typing does: one change, undoable.
let insertingOwnText = false;
function insertText(field, text) {
  if (text === "" && field.selectionStart === field.selectionEnd) return;
  insertingOwnText = true;
  try {
    if (text === "") document.execCommand("delete");
    else document.execCommand("insertText", false, text);
  } finally {
    insertingOwnText = false;
  }
}

// A key held with Alt, Ctrl or Meta is a command, never text: the text it would type is
// refused, its editing shortcut (copy, paste, cut, undo, select all...) is kept. AltGr types
// text. The key's text comes in the same task as its keydown.
let commandKeyDown = false;
function noteCommandKey(event) {
  commandKeyDown = (event.altKey || event.ctrlKey || event.metaKey) &&
    !event.getModifierState("AltGraph");
  if (commandKeyDown) {
    setTimeout(() => {
      commandKeyDown = false;
    });
  }
}
function refuseCommandText(event) {
  if (commandKeyDown && !insertingOwnText && event.inputType === "insertText") {
    event.preventDefault();
  }
}

// The caret position nearest to the horizontal position `x` (client pixels) in `field`.
function caretAt(field, x) {
  const style = getComputedStyle(field);
  const canvas = document.createElement("canvas").getContext("2d");
  canvas.font = `${style.fontStyle} ${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
  const offset =
    x - field.getBoundingClientRect().left - parseFloat(style.paddingLeft) + field.scrollLeft;
  let best = 0;
  for (let i = 1, previous = 0; i <= field.value.length; ++i) {
    const width = canvas.measureText(field.value.slice(0, i)).width;
    if (offset >= (previous + width) / 2) best = i;
    previous = width;
  }
  return best;
}

// Word steps of Ctrl+Up and Ctrl+Down, as Ctrl+Left and Ctrl+Right take them: forward to the
// start of the next word, backward to the start of this or the previous one.
const wordClass = (c) => (/\s/.test(c) ? 0 : /[\p{L}\p{N}_]/u.test(c) ? 1 : 2);
function wordStep(text, at, forward) {
  if (forward) {
    if (at >= text.length) return at;
    const kind = wordClass(text[at]);
    while (at < text.length && kind !== 0 && wordClass(text[at]) === kind) ++at;
    while (at < text.length && wordClass(text[at]) === 0) ++at;
    return at;
  }
  while (at > 0 && wordClass(text[at - 1]) === 0) --at;
  if (at === 0) return 0;
  const kind = wordClass(text[at - 1]);
  while (at > 0 && wordClass(text[at - 1]) === kind) --at;
  return at;
}

// Up and Down move the caret as Left and Right do.
function arrowInField(field, event) {
  const forward = event.key === "ArrowDown";
  const start = field.selectionStart;
  const end = field.selectionEnd;
  const backward = field.selectionDirection === "backward";
  const head = backward ? start : end;
  const anchor = backward ? end : start;
  let moved;
  if (event.ctrlKey) moved = wordStep(field.value, head, forward);
  else if (!event.shiftKey && start !== end) moved = forward ? end : start;
  else moved = Math.max(0, Math.min(field.value.length, head + (forward ? 1 : -1)));
  if (event.shiftKey) {
    if (moved >= anchor) field.setSelectionRange(anchor, moved, "forward");
    else field.setSelectionRange(moved, anchor, "backward");
  } else {
    field.setSelectionRange(moved, moved);
  }
}

for (const field of fields) {
  field.addEventListener("input", () => fieldChanged(field));
  field.addEventListener("paste", (event) => {
    event.preventDefault();
    insertText(field, firstLine(event.clipboardData.getData("text/plain")));
  });
  field.addEventListener("drop", (event) => {
    const text = event.dataTransfer.getData("text/plain");
    const line = firstLine(text);
    if (line.length === text.length) return;
    event.preventDefault();
    if (line === "") return;  // nothing to insert: the drop is refused
    field.focus();
    const at = caretAt(field, event.clientX);
    field.setSelectionRange(at, at);
    insertText(field, line);
  });
  field.addEventListener("beforeinput", refuseCommandText);
  field.addEventListener("keydown", (event) => {
    noteCommandKey(event);
    if (event.key === "ArrowUp" || event.key === "ArrowDown") {
      event.preventDefault();
      arrowInField(field, event);
    } else if (event.key === "PageUp" || event.key === "PageDown") {
      event.preventDefault();  // the workspace would scroll
    }
  });
}

// --- Focus and keyboard ------------------------------------------------------------------

function focusable(control) {
  return !(control.classList.contains("hidden") || control.disabled);
}

// Moves the focus from `from` `step` places along the focus order past hidden controls,
// wrapping at the ends when `wrap`; a field that gets the focus from the keyboard has its whole
// text selected. False when no control is left to take it.
function moveFocus(from, step, wrap = true) {
  const count = focusOrder.length;
  let at = focusOrder.indexOf(from);
  if (at < 0) at = step > 0 ? -1 : count;
  for (let tried = 0; tried < count; ++tried) {
    at += step;
    if (wrap) at = (at + count) % count;
    else if (at < 0 || at >= count) return false;
    const control = focusOrder[at];
    if (control !== from && focusable(control)) {
      noteKeyboardFocus();
      control.focus();
      if (control.tagName === "INPUT") control.select();
      return true;
    }
  }
  return false;
}

// The focused button keeps its frame once the keyboard has moved the focus; the ring of
// keyboard focus shows until a pointer is pressed.
function noteKeyboardFocus() {
  document.documentElement.classList.add("keyboard-focus", "keyboard-moved");
}
document.addEventListener("pointerdown", () => {
  document.documentElement.classList.remove("keyboard-moved");
}, true);

document.addEventListener("keydown", (event) => {
  if (errorBox.open || pathView.isOpen || ended) return;
  const active = document.activeElement;
  if (event.key === "Tab" && !event.ctrlKey && !event.altKey) {
    // Among the window's controls the window's order; past the last one and before the first
    // one, and from anything else, the browser moves the focus on, to its own controls too.
    noteKeyboardFocus();
    if (focusOrder.includes(active) && moveFocus(active, event.shiftKey ? -1 : 1, false)) {
      event.preventDefault();
    }
  } else if (event.key === "Escape") {
    event.preventDefault();
    interrupt();
  } else if (active === calcola || active === esci) {
    if (["ArrowRight", "ArrowDown", "ArrowLeft", "ArrowUp"].includes(event.key)) {
      event.preventDefault();
      moveFocus(active, event.key === "ArrowRight" || event.key === "ArrowDown" ? 1 : -1);
    } else if (event.key === "Enter") {
      event.preventDefault();
      if (!event.shiftKey && !event.ctrlKey && !event.altKey) active.click();
    }
  }
});

// A press outside the controls leaves the focus where it is, as on the desktop's surface; while
// the error box is open, its button keeps the focus (its text can still be selected).
document.addEventListener("mousedown", (event) => {
  const keeps = errorBox.open ? "#error-ok, #error-text" : "input, #Button1, #Button2, #beside, #path-view";
  if (!event.target.closest(keeps)) event.preventDefault();
});

// --- Tooltip and description of the result ------------------------------------------------

// The description comes and goes with the result, and the link to the path of the sum with it.
function describe(text) {
  description.textContent = text;
  pathView.setAvailable(text !== "");
  if (text === "") hideTooltip();
}

let tooltipTimer = 0;
function hideTooltip() {
  clearTimeout(tooltipTimer);
  tooltip.hidden = true;
}
result.addEventListener("mousemove", (event) => {
  if (!tooltip.hidden) return;
  clearTimeout(tooltipTimer);
  tooltipTimer = setTimeout(() => {
    if (description.textContent === "" || isHidden(result)) return;
    tooltip.textContent = description.textContent;
    tooltip.style.left = `${event.clientX + 2}px`;
    tooltip.style.top = `${event.clientY + 16}px`;
    tooltip.hidden = false;
  }, 700);
});
result.addEventListener("mouseleave", hideTooltip);
result.addEventListener("mousedown", hideTooltip);

// --- The error box ------------------------------------------------------------------------

let focusBeforeBox = null;
function showError(message) {
  hideTooltip();
  focusBeforeBox = document.activeElement;
  $("error-text").textContent = message;
  errorBox.showModal();
  $("error-ok").focus();
}
$("error-ok").addEventListener("click", () => errorBox.close());
// Enter closes the box wherever its focus is, as its one button is its default one.
document.addEventListener(
  "keydown",
  (event) => {
    if (!errorBox.open || event.key !== "Enter") return;
    event.preventDefault();
    event.stopPropagation();
    errorBox.close();
  },
  true,
);
errorBox.addEventListener("close", () => {
  if (focusBeforeBox && focusBeforeBox.isConnected) focusBeforeBox.focus();
});

// --- The calculation ----------------------------------------------------------------------

const runner = new CalculationRunner(new URL("calculation_worker.js", import.meta.url), {
  wasmUrl: new URL("vadevuz_core.wasm", import.meta.url),
});

const pathView = new PathView(() => runner.path());

// The running calculation: whether the result field's show is still owed, and whether the
// substitutes have come.
let running = null;

// The browser's language at the moment of the click: a change of language takes effect with the
// next "Calcola". A language that is not a valid tag (a C locale's "C") gives way to the
// default locale, and that to ".".
function decimalSeparator() {
  for (const locale of [navigator.languages?.[0] ?? navigator.language, undefined]) {
    try {
      const parts = new Intl.NumberFormat(locale || undefined).formatToParts(1.5);
      return parts.find((part) => part.type === "decimal")?.value ?? ".";
    } catch {
      // not a language tag: the next way
    }
  }
  return ".";
}

// A text as the module reads it: a lone half of a surrogate pair becomes U+FFFD, so that it
// never takes its neighbour along.
const wellFormed = (text) => text.replace(/\p{Cs}/gu, "\uFFFD");

// --- Announcements ---------------------------------------------------------------------------

// What a screen reader hears, politely: each result with its description, an interruption, a
// failure, and the progress of a long sum at most every kProgressEvery milliseconds.
const kProgressEvery = 10000;
let progressAnnounced = -Infinity;
function announce(text) {
  announcement.textContent = text;
}
function announceProgress(text) {
  const now = performance.now();
  if (now - progressAnnounced < kProgressEvery) return;
  progressAnnounced = now;
  announce(text);
}

// --- The calculation ----------------------------------------------------------------------

function writeResult(text) {
  setText(result, text);
}

function reveal(pending) {
  if (pending) setVisible(result, true);
}

// Stops the running calculation for good: its worker ends and nothing it sends is written.
function discard() {
  if (running === null) return;
  setRunning(null);
  runner.interrupt();
}

// The result field is busy while a calculation runs; the busy pointer comes with its progress.
function setRunning(calculation) {
  running = calculation;
  result.setAttribute("aria-busy", String(calculation !== null));
  if (calculation === null) document.documentElement.classList.remove("busy");
}

// The text a calculation ended with, shown and announced.
function showEnd(text) {
  writeResult(text);
  setVisible(result, true);
  announce(text);
}

function interrupt() {
  if (running === null) return;
  const pending = running.showPending;
  discard();
  writeResult(runner.interruptedText);
  reveal(pending);
  announce(runner.interruptedText);
}

function hideResult() {
  setVisible(result, false);
  describe("");
  announce("");
  if (running === null) return;
  discard();
  writeResult(runner.interruptedText);
  announce(runner.interruptedText);
}

// The texts the command leaves in the fields, written as the program writes them.
// A changed q or k hides the result here without interrupting: the change is the running
// calculation's own.
function applyFields(texts) {
  for (const [field, text] of [[q, texts.q], [k, texts.k]]) {
    if (wellFormed(field.value) === text) continue;
    field.value = text;
    setVisible(result, false);
    describe("");
  }
  setText(result, texts.result);
}

// A fault of the page's own code while a calculation runs ends that calculation with a
// message, never leaves the page busy.
function pageFailed(error) {
  console.error(error);
  discard();
  setRunning(null);
  showEnd(kPageFailedText);
}

function calculate() {
  try {
    startCalculation();
  } catch (error) {
    pageFailed(error);
  }
}

function startCalculation() {
  const dropped = running !== null;
  const pendingBefore = running?.showPending ?? false;
  discard();
  describe("");
  announce("");
  progressAnnounced = -Infinity;
  // The dropped sum's progress goes at once, not when the new sum first reports.
  if (dropped) writeResult(runner.interruptedText);
  // Until the worker has read the fields, a hidden result field is owed its show: the window
  // reads them within the click, so that an Escape right after it finds the show owed.
  const calculation = { showPending: isHidden(result), fieldsSeen: false };
  setRunning(calculation);
  const current = () => running === calculation;
  // Each report of this calculation, while it is the running one; a fault in one ends it.
  const report = (handle) => (value) => {
    if (!current()) return;
    try {
      handle(value);
    } catch (error) {
      pageFailed(error);
    }
  };
  const input = {
    q: wellFormed(q.value),
    k: wellFormed(k.value),
    result: wellFormed(result.value),
    resultVisible: !isHidden(result),
  };
  const finish = () => setRunning(null);
  runner.calculate(input, decimalSeparator(), {
    fields: report((texts) => {
      calculation.fieldsSeen = true;
      applyFields(texts);
      // A result field that was hidden is shown with the first text the evaluation writes,
      // never with the previous result.
      setVisible(result, texts.resultVisible);
      calculation.showPending = !texts.resultVisible;
    }),
    progress: report((text) => {
      document.documentElement.classList.add("busy");
      writeResult(text);
      setVisible(result, true);
      calculation.showPending = false;
      announceProgress(text);
    }),
    outcome: report((outcome) => {
      finish();
      applyFields(outcome);
      setVisible(result, outcome.resultVisible);
      if (outcome.error === "") {
        describe(outcome.description);
        announce(outcome.description === "" ? result.value : `${result.value}\n${outcome.description}`);
        return;
      }
      // A field the dropped sum still owed a show says that it was interrupted.
      if (dropped && !calculation.fieldsSeen) reveal(pendingBefore);
      showError(outcome.error);
    }),
    failed: report(() => {
      finish();
      showEnd(kWorkerFailedText);
    }),
    // The request could not be handed over to the worker: a fault of the page's own.
    fault: report((error) => {
      throw error;
    }),
  });
}

// The sign key beside q: a leading minus added or taken away, as typing it would.
$("sign").addEventListener("click", () => {
  q.focus();
  const caret = q.selectionEnd;
  const length = q.value.length;
  const signed = q.value.startsWith("-") || q.value.startsWith("+");
  q.setSelectionRange(0, signed ? 1 : 0);
  insertText(q, q.value.startsWith("-") ? "" : "-");
  const moved = Math.max(0, caret + q.value.length - length);
  q.setSelectionRange(moved, moved);
});

// --- "Esci" ---------------------------------------------------------------------------------

let ended = false;
function quit() {
  discard();
  runner.stop();
  ended = true;
  window.close();  // only a window the script opened closes; elsewhere the page says so
  hideTooltip();
  $("workspace").hidden = true;
  $("ended").hidden = false;
  document.title = "Serie S(k) - terminato";
}

calcola.addEventListener("click", calculate);
esci.addEventListener("click", quit);

// --- Start ---------------------------------------------------------------------------------

async function start() {
  await document.fonts.load('700 19px "Layout Sans"');
  await document.fonts.ready;
  sizeLabels();
  q.focus();
  q.select();
  await runner.ready;
  performance.mark("vadevuz-ready");
  document.documentElement.dataset.ready = runner.failed ? "failed" : "yes";
}

start();

watchReleases($("beside"));
