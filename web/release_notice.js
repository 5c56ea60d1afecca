// The page's release and its updates. The service worker keeps this release for offline use;
// when it has installed a newer one, that one waits until the visitor chooses to load it: a
// notice beside the window's surface offers it, and its button loads the new release.

const kNoticeText = "È disponibile una nuova versione: ricarica la pagina";
const kReloadText = "Ricarica";
// An open page looks for a new release this often, and whenever it is shown again.
const kCheckIntervalMs = 30 * 60 * 1000;
// How long the page waits for the new release to take over before it reloads anyway.
const kTakeOverWaitMs = 3000;

// The folder of this release ("releases/<digest>"), as the page's files are named.
export const release = /\/(releases\/[^/]+)\//.exec(new URL(import.meta.url).pathname)?.[1] ?? "";

// The release of a service worker, or "" when it does not answer.
function releaseOf(worker) {
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    const timer = setTimeout(() => resolve(""), 2000);
    channel.port1.onmessage = ({ data }) => {
      clearTimeout(timer);
      resolve(String(data));
    };
    worker.postMessage({ type: "release" }, [channel.port2]);
  });
}

// Loads the newer release: the waiting service worker takes over, then the page reloads.
function loadNewRelease(registration) {
  const waiting = registration.waiting;
  if (waiting === null) {
    location.reload();
    return;
  }
  const reload = () => location.reload();
  navigator.serviceWorker.addEventListener("controllerchange", reload, { once: true });
  setTimeout(reload, kTakeOverWaitMs);
  waiting.postMessage({ type: "activate" });
}

function showNotice(beside, registration) {
  if (document.getElementById("update-notice") !== null) return;
  const notice = document.createElement("p");
  notice.id = "update-notice";
  notice.setAttribute("role", "status");
  notice.append(kNoticeText, " ");
  const button = document.createElement("button");
  button.type = "button";
  button.textContent = kReloadText;
  button.addEventListener("click", () => loadNewRelease(registration));
  notice.append(button);
  beside.append(notice);
  document.documentElement.dataset.update = "ready";
}

// Registers the service worker and shows the notice in `beside` when a release other than
// this page's is waiting or has taken over.
export function watchReleases(beside) {
  document.documentElement.dataset.release = release;
  // None in a private window of some browsers, or where service workers are blocked.
  const container = navigator.serviceWorker;
  if (container === undefined) return;
  // The service worker asks which release an open page runs before it deletes a set.
  container.addEventListener("message", (event) => {
    if (event.data?.type === "release") event.ports[0]?.postMessage(release);
  });
  container.startMessages();
  container.register(new URL("../../service_worker.js", import.meta.url)).then(
    (registration) => {
      if (!registration) return;  // a browser that refuses service workers quietly
      // The newest release the service worker has: one still installing is looked at once
      // it is installed.
      const look = async () => {
        if (registration.installing !== null) return;
        const newest = registration.waiting ?? registration.active;
        if (newest !== null && (await releaseOf(newest)) !== release) showNotice(beside, registration);
      };
      registration.addEventListener("updatefound", () => {
        const installing = registration.installing;
        installing?.addEventListener("statechange", () => {
          if (installing.state === "installed") look();
        });
      });
      container.addEventListener("controllerchange", look);
      const check = () => registration.update().catch(() => {}).then(look);
      check();
      if (container.controller !== null) container.controller.postMessage({ type: "tidy" });
      setInterval(check, kCheckIntervalMs);
      document.addEventListener("visibilitychange", () => {
        if (document.visibilityState === "visible") check();
      });
    },
    () => {
      // Without it the page still works while the network is there.
    },
  );
}
