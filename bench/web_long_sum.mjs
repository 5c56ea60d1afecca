// The long sum q = 0.999999, k = 10 in the web page's worker against the native software
// build and the x87 program, one after the other on the same cores, in one run (the page and
// the software build three times each, in turns); also how soon the page is ready to calculate
// and how large its files are.
//
//   taskset -c 3 node bench/web_long_sum.mjs [WEB_DIR [SOFTWARE_CALC [X87_CALC]]]
// (the browser, its worker and both programs share the core that taskset gives)
// (defaults build/wasm/web, build/software/app/vadevuz-calc, build/release/app/vadevuz-calc)
// Needs tests/web's packages (npm ci in tests/web).

import { execFileSync } from "node:child_process";
import { readdirSync, statSync } from "node:fs";
import { join, resolve } from "node:path";
import { launch, serve } from "../tests/web/browser.mjs";

const [web = "build/wasm/web", software = "build/software/app/vadevuz-calc",
  x87 = "build/release/app/vadevuz-calc"] = process.argv.slice(2);
const Q = "0.999999";
const K = "10";
const READY_GOAL_MS = 1000;
const SIZE_GOAL = 600 * 1000;
const RATIO_GOAL = 3;
const ROUNDS = 3;

// Seconds of one run of a native vadevuz-calc, and its result line.
function native(program) {
  const started = performance.now();
  const output = execFileSync(resolve(program), ["--separator=.", Q, K], { encoding: "utf8" });
  return { seconds: (performance.now() - started) / 1000, result: output.split("\n")[2] };
}

// The bytes of every file the page loads: the published folder holds those and nothing else.
function pageBytes(folder) {
  return readdirSync(folder, { recursive: true, withFileTypes: true })
    .filter((entry) => entry.isFile())
    .reduce((total, entry) => total + statSync(join(entry.parentPath ?? entry.path, entry.name)).size, 0);
}

const server = await serve(resolve(web));
const browser = await launch();
let page;
try {
  const context = await browser.newContext({ locale: "en-US", serviceWorkers: "block" });
  page = await context.newPage();
  await page.goto(server.url);
  await page.waitForFunction(() => document.documentElement.dataset.ready === "yes");
  const readyMs = await page.evaluate(() => performance.getEntriesByName("vadevuz-ready")[0].startTime);

  // Timed in the page, from the click to the result in the field; a new q hides the last one.
  const q = page.getByRole("textbox", { name: "q", exact: true });
  await page.getByRole("textbox", { name: "k", exact: true }).fill(K);
  const pageSum = async () => {
    await q.fill("");
    await q.fill(Q);
    return page.evaluate(() => new Promise((resolve) => {
      const field = document.getElementById("Edit3");
      const started = performance.now();
      const poll = () => {
        const shown = !field.classList.contains("hidden");
        if (shown && field.value.startsWith("S(k)= ")) resolve([(performance.now() - started) / 1000, field.value]);
        else setTimeout(poll, 5);
      };
      document.getElementById("Button1").click();
      poll();
    }));
  };
  // The page and the software build in turns, the fastest of each: this machine's neighbours
  // slow single runs by a quarter or more.
  const workerTimes = [];
  const softwareTimes = [];
  let pageResult;
  let soft;
  for (let round = 0; round < ROUNDS; ++round) {
    const [seconds, result] = await pageSum();
    workerTimes.push(seconds);
    pageResult = result;
    soft = native(software);
    softwareTimes.push(soft.seconds);
  }
  const hard = native(x87);
  const workerSeconds = Math.min(...workerTimes);
  const softwareSeconds = Math.min(...softwareTimes);
  const list = (times) => times.map((seconds) => seconds.toFixed(2)).join(", ");

  console.log(`page ready to calculate ${readyMs.toFixed(0)} ms after it was opened ` +
    `(goal ${READY_GOAL_MS} ms)`);
  const bytes = pageBytes(resolve(web));
  console.log(`page files together ${bytes} bytes (goal under ${SIZE_GOAL})`);
  console.log(`q = ${Q}, k = ${K}, ${ROUNDS} rounds: page's worker ${list(workerTimes)} s ` +
    `(${pageResult}), native software build ${list(softwareTimes)} s (${soft.result}), ` +
    `x87 program ${hard.seconds.toFixed(2)} s (${hard.result})`);
  console.log(`ratio page / software build, fastest of each: ` +
    `${(workerSeconds / softwareSeconds).toFixed(2)} (goal at most ${RATIO_GOAL})`);
  console.log(`ratio page / x87 program: ${(workerSeconds / hard.seconds).toFixed(2)}`);
  if (pageResult !== soft.result || pageResult !== hard.result) {
    console.log("the results differ");
    process.exitCode = 1;
  }
} finally {
  await browser.close();
  server.close();
}
