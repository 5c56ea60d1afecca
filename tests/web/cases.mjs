// What the page's tests share in every engine: the cases, the x87 program's answers to them,
// and the measures taken inside the page.
import { execFileSync } from "node:child_process";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
// VADEVUZ_CALC: the x87 vadevuz-calc (build/release/app/vadevuz-calc).
const calc = resolve(process.env.VADEVUZ_CALC ?? join(root, "build/release/app/vadevuz-calc"));

export const INTERRUPTED = "Calcolo interrotto";
export const PROGRESS = /^(Calcolo in corso\.\.\. \d{1,2}%|\d{1,2}%, ancora (oltre )?\d+ \w+)$/;
// A sum of some seconds in the page's worker, and one of minutes.
export const LONG_Q = "0.999999";
export const LONGER_Q = "0.9999999";

// Texts typed into q and k; what the page leaves must be what the x87 program leaves.
export const CASES = [
  ["0.5", "3"], ["2", "1"], ["-3", "1"], ["", ""], ["0", "1"], ["0.5", "15"], ["-0.5", "-4"],
  ["-0.9", "2"], ["0.9", "10"], ["abc", "1"], ["0.5", "x"], [" +0.25 ", "$A"], ["0,5", "3"],
  ["1e-3", "2"], ["0.5", " 3"], ["0.0001", "0"], ["0.5", "99999999999"],
  ["\u00e8 0.5", "1"], [`0.${"3".repeat(3000)}`, "2"], ["0.5", "1".repeat(3000)],
];

// What the x87 program makes of each [q, k]: the texts it leaves and the result or the error,
// with the unrounded sum's correct digits.
export function oracle(rows, separator) {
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

// The error box's text for the command line's message: the quoted text between the Unicode
// isolates.
export function boxText(message) {
  return message.replace(/^'([^]*)'( is not a valid (floating point|integer) value\.)$/u,
    "'\u2068$1\u2069'$2");
}

// Phones in portrait and one in landscape, with a touch screen.
export const PHONES = [[320, 568], [360, 740], [390, 844], [412, 915], [844, 390]];
// The widest texts the result field can be given: the digits widest in the face, the longest
// exponent, the longest time left.
export const WIDEST_RESULTS = ["S(k)= -8,88888888888888E-4888", "99%, ancora oltre 9999 anni"];

// The viewport's width, and every control and field text that sticks out of it.
export function measureOutside() {
  const width = document.documentElement.clientWidth;
  const outside = [];
  for (const control of document.querySelectorAll("#surface > *, #beside, #error-box[open] *")) {
    const box = control.getBoundingClientRect();
    if (box.width === 0) continue;
    if (box.left < 0 || box.right > width) outside.push(`${control.id || control.tagName} ${box.left}..${box.right}`);
  }
  for (const field of document.querySelectorAll(".field")) {
    if (field.scrollWidth > field.clientWidth) outside.push(`the text of ${field.id}`);
  }
  const area = document.getElementById("workspace");
  if (area.scrollWidth > area.clientWidth) outside.push(`the page scrolls sideways (${area.scrollWidth})`);
  return { width, outside };
}
