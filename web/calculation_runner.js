// The calculation module in Web Workers: compiled once by the page, instantiated in each
// worker from the compiled module. One worker at a time; interrupting a calculation ends its
// worker and starts the next, which is ready by the time the next calculation comes.
//
// Requests are handed over when the task that made them ends, and to a worker only once it is
// ready: a burst of "Calcola" in one task, or while a worker starts, runs only its last request
// and ends no worker that has not begun one. A worker that stops without a word is
// noticed: one that does not take a request it was given is replaced and the request given
// to the next (once); one that goes silent in a calculation fails it. Silence is counted only
// while the page is visible and its timers run, so that a hidden or frozen tab that wakes up
// does not take its workers for dead.

// A ready worker takes a request at once; one calculating reports about every 100 ms.
const kTakeLimitMs = 1000;
const kSilenceLimitMs = 4000;
const kWatchIntervalMs = 250;
// A longer gap between two watch ticks means that the page's timers were held back.
const kTickGapMs = 1000;

export class CalculationRunner {
  // `workerUrl`: the worker script; `wasmUrl`: the module's code.
  constructor(workerUrl, { wasmUrl }) {
    this.workerUrl = workerUrl;
    this.interruptedText = "";
    this.failed = false;
    this.module = compile(wasmUrl);
    this.current = this.spawn();
    this.ended = [];  // workers to end with the task
    this.request = null;  // the request to hand over with the task
    this.flushing = false;
    this.stopped = false;  // after stop(), no worker until the next calculation
    this.watchTimer = 0;
    this.lastTick = 0;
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
    const record = {
      worker: null, handlers: null, request: null, started: null, isReady: false,
      posted: false, taken: false, lastSign: 0, release: "", pathAsked: null,
    };
    record.started = new Promise((resolve, reject) => {
      record.settle = { resolve, reject };
    });
    record.started.catch(() => {});
    const fail = () => this.fail(record);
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
      record.lastSign = performance.now();
      switch (data.type) {
        case "ready":
          this.interruptedText = data.interruptedText;
          record.release = data.release;
          record.isReady = true;
          record.settle.resolve();
          if (record.request !== null) this.post(record);
          break;
        case "failed":
          fail();
          break;
        case "accepted":
          record.taken = true;
          break;
        case "fields":
          record.handlers?.fields(data.fields);
          break;
        case "progress":
          record.handlers?.progress(data.text);
          break;
        case "path":
          record.pathAsked?.(data.path);
          record.pathAsked = null;
          break;
        case "outcome": {
          const handlers = record.handlers;
          record.handlers = null;
          record.request = null;
          performance.mark("vadevuz-outcome", { detail: { release: record.release } });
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

  // The worker `record` could not start or stopped: it ends, and a calculation it had fails.
  fail(record) {
    record.worker?.terminate();
    if (this.current === record) this.current = null;
    record.settle.reject(new Error("the worker stopped"));
    record.pathAsked?.(null);
    record.pathAsked = null;
    const handlers = record.handlers;
    record.handlers = null;
    record.request = null;
    handlers?.failed();
  }

  // Runs the calculation command on the `input` texts with the decimal separator `separator`.
  // `handlers`: fields(texts) once after the substitutes, progress(text), outcome(outcome) at
  // the end, or failed() when the worker could not start or stopped, or fault(error) when the
  // request could not be handed over.
  calculate(input, separator, handlers) {
    this.stopped = false;
    this.request = { input, separator, handlers };
    this.flushLater();
  }

  // The path of the last result, from the worker that calculated it: a promise of the view's
  // texts, or of null when that worker is gone, busy or has no result.
  path() {
    const record = this.current;
    if (record === null || !record.isReady || record.request !== null || this.request !== null) {
      return Promise.resolve(null);
    }
    record.pathAsked?.(null);
    return new Promise((resolve) => {
      record.pathAsked = resolve;
      record.worker.postMessage({ type: "path" });
    });
  }

  // Ends the running calculation's worker and starts a fresh one; nothing it still sends
  // arrives.
  interrupt() {
    this.request = null;
    const record = this.current;
    if (record === null || record.request === null) return;
    record.handlers = null;
    if (!record.posted) {
      record.request = null;  // the worker has not begun it: it stays, for the next one
      return;
    }
    this.ended.push(record);
    this.current = null;
    this.flushLater();
  }

  // Ends the worker; nothing it still sends arrives.
  stop() {
    this.stopped = true;
    this.request = null;
    if (this.current !== null) this.ended.push(this.current);
    this.current = null;
    for (const record of this.ended.splice(0)) {
      record.handlers = null;
      record.worker?.terminate();
    }
    this.watch();
  }

  flushLater() {
    if (this.flushing) return;
    this.flushing = true;
    queueMicrotask(() => {
      this.flushing = false;
      this.flush();
    });
  }

  // What the task asked for: the dropped workers end, the last request goes to the current
  // worker (a new one when there is none), and a fresh worker is ready after an interruption.
  flush() {
    for (const record of this.ended.splice(0)) record.worker?.terminate();
    if (this.stopped) return;
    if (this.current === null) this.current = this.spawn();
    const request = this.request;
    this.request = null;
    if (request !== null) this.send(this.current, request);
    this.watch();
  }

  send(record, request) {
    record.handlers = request.handlers;
    record.request = request;
    record.posted = false;
    if (record.isReady) this.post(record);
  }

  // Hands the request over; a fault in that (the page's own) goes to the request's `fault`.
  post(record) {
    const { input, separator } = record.request;
    record.posted = true;
    record.taken = false;
    record.lastSign = performance.now();
    try {
      record.worker?.postMessage({ type: "calculate", input, separator });
    } catch (error) {
      const handlers = record.handlers;
      record.handlers = null;
      record.request = null;
      handlers?.fault(error);
    }
  }

  // The watch runs while a calculation is out.
  watch() {
    const out = this.current?.request != null;
    if (out && this.watchTimer === 0) {
      this.lastTick = performance.now();
      this.watchTimer = setInterval(() => this.tick(), kWatchIntervalMs);
    } else if (!out && this.watchTimer !== 0) {
      clearInterval(this.watchTimer);
      this.watchTimer = 0;
    }
  }

  tick() {
    const now = performance.now();
    const held = now - this.lastTick > kTickGapMs || document.visibilityState !== "visible";
    this.lastTick = now;
    const record = this.current;
    if (record?.request == null) {
      this.watch();
      return;
    }
    // A worker still starting is not yet expected to answer; nor one whose page was asleep.
    if (held || !record.isReady) {
      record.lastSign = now;
      return;
    }
    const silence = now - record.lastSign;
    if (!record.taken && silence > kTakeLimitMs && !record.request.retried) {
      // The request never reached a live worker: a fresh one takes it, as if it were the first.
      const request = record.request;
      request.retried = true;
      record.handlers = null;
      record.request = null;
      record.worker?.terminate();
      this.current = this.spawn();
      this.send(this.current, request);
    } else if (silence > kSilenceLimitMs) {
      this.fail(record);
      this.watch();
    }
  }
}

// The compiled module; a server that does not send the wasm type gets the bytes compiled.
async function compile(url) {
  const response = await fetch(url);
  if (!response.ok) throw new Error(`${url}: ${response.status}`);
  const bytes = await response.arrayBuffer();
  return WebAssembly.compile(bytes);
}
