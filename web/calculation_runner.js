// The calculation module in Web Workers: compiled once by the page, instantiated in each
// worker from the compiled module. One worker at a time; interrupting a calculation ends its
// worker at once and starts the next, which is ready by the time the next calculation comes.

export class CalculationRunner {
  // `workerUrl`: the worker script; `wasmUrl`: the module's code.
  constructor(workerUrl, { wasmUrl }) {
    this.workerUrl = workerUrl;
    this.interruptedText = "";
    this.failed = false;
    this.module = compile(wasmUrl);
    this.current = this.spawn();
    // Settles when the first worker is ready or has failed to start.
    this.ready = this.current.started.then(
      () => {},
      () => {
        this.failed = true;
      },
    );
  }

  // A new worker with the compiled module; `started` settles when it can calculate.
  spawn() {
    const record = { worker: null, handlers: null, started: null };
    record.started = new Promise((resolve, reject) => {
      record.settle = { resolve, reject };
    });
    record.started.catch(() => {});
    const fail = () => {
      record.worker?.terminate();
      if (this.current === record) this.current = null;
      record.settle.reject(new Error("the worker stopped"));
      const handlers = record.handlers;
      record.handlers = null;
      handlers?.failed();
    };
    try {
      record.worker = new Worker(this.workerUrl);
    } catch {
      queueMicrotask(fail);
      return record;
    }
    record.worker.addEventListener("error", (event) => {
      event.preventDefault();
      fail();
    });
    record.worker.addEventListener("messageerror", fail);
    record.worker.addEventListener("message", ({ data }) => {
      switch (data.type) {
        case "ready":
          this.interruptedText = data.interruptedText;
          record.settle.resolve();
          break;
        case "failed":
          fail();
          break;
        case "fields":
          record.handlers?.fields(data.fields);
          break;
        case "progress":
          record.handlers?.progress(data.text);
          break;
        case "outcome": {
          const handlers = record.handlers;
          record.handlers = null;
          handlers?.outcome(data.outcome);
          break;
        }
      }
    });
    this.module.then(
      (module) => record.worker.postMessage({ type: "start", module }),
      fail,
    );
    return record;
  }

  // Runs the calculation command on the `input` texts with the decimal separator `separator`.
  // `handlers`: fields(texts) once after the substitutes, progress(text), outcome(outcome) at
  // the end, or failed() when the worker could not start or stopped.
  calculate(input, separator, handlers) {
    if (this.current === null) this.current = this.spawn();
    const record = this.current;
    record.handlers = handlers;
    record.worker?.postMessage({ type: "calculate", input, separator });
  }

  // Ends the running calculation's worker and starts a fresh one.
  interrupt() {
    this.stop();
    this.current = this.spawn();
  }

  // Ends the worker; nothing it still sends arrives.
  stop() {
    if (this.current === null) return;
    this.current.handlers = null;
    this.current.worker?.terminate();
    this.current = null;
  }
}

// The compiled module; a server that does not send the wasm type gets the bytes compiled.
async function compile(url) {
  const response = await fetch(url);
  if (!response.ok) throw new Error(`${url}: ${response.status}`);
  const bytes = await response.arrayBuffer();
  return WebAssembly.compile(bytes);
}
