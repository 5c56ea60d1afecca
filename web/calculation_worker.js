// One worker of the page: instantiates the calculation module the page compiled and runs one
// calculation command at a time, posting its substitutes, its progress and its outcome.
"use strict";

importScripts("vadevuz_core.js");

let core = null;
const waiting = [];

function run({ input, separator }) {
  core.setDecimalSeparator(separator);
  const outcome = core.calculate(input, {
    onFields(fields) {
      postMessage({ type: "fields", fields });
    },
    onProgress(text) {
      postMessage({ type: "progress", text });
    },
  });
  postMessage({ type: "outcome", outcome });
}

async function start(module) {
  try {
    core = await createVadevuzCore({
      instantiateWasm(imports, done) {
        WebAssembly.instantiate(module, imports).then((instance) => done(instance, module));
        return {};
      },
    });
  } catch (error) {
    postMessage({ type: "failed", reason: String(error) });
    return;
  }
  postMessage({ type: "ready", interruptedText: core.interruptedText });
  for (const request of waiting.splice(0)) run(request);
}

self.onmessage = ({ data }) => {
  if (data.type === "start") start(data.module);
  else if (data.type === "calculate") {
    if (core === null) waiting.push(data);
    else run(data);
  }
};
