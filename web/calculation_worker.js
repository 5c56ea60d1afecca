// One worker of the page: instantiates the calculation module the page compiled and runs one
// calculation command at a time, posting its substitutes, its progress and its outcome. It
// answers a request for the path of its last result. It
// says which release it belongs to (the folder it was loaded from) and answers each request
// at once, so that the page knows it is alive before the sum begins.
"use strict";

importScripts("vadevuz_core.js");

const release = /\/(releases\/[^/]+)\//.exec(self.location.pathname)?.[1] ?? "";
let core = null;

function run({ input, separator }) {
  postMessage({ type: "accepted" });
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
  postMessage({ type: "ready", interruptedText: core.interruptedText, release });
}

// The path of the last result, its exact partial sums computed now: null without a result.
function path() {
  postMessage({ type: "path", path: core.pathOfLastResult() });
}

// The page asks for a calculation or a path only once the worker has said it is ready.
self.onmessage = ({ data }) => {
  if (data.type === "start") start(data.module);
  else if (data.type === "calculate") run(data);
  else if (data.type === "path") path();
};
