// Firefox ESR (puppeteer-core over WebDriver BiDi) and WebKitGTK (WebKitWebDriver with its
// MiniBrowser under a private Xvfb, selenium-webdriver), each behind the same small interface:
//
//   const engine = await startFirefox() / await startWebKit();
//   const page = await engine.open(url, { viewport });   // a fresh page, loaded
//   await page.evaluate(fn, ...args); await page.find(role, name); await page.click(control);
//   await page.typeInto(control, text); await page.press("Escape"); await page.close();
//   await engine.stop();
import { spawn } from "node:child_process";
import { createServer } from "node:net";
import puppeteer from "puppeteer-core";
import { Builder, By, Key } from "selenium-webdriver";

export const kFirefox = process.env.FIREFOX ?? "/usr/bin/firefox-esr";
export const kWebKitDriver = process.env.WEBKIT_DRIVER ?? "/usr/bin/WebKitWebDriver";
export const kMiniBrowser =
  process.env.MINIBROWSER ?? "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser";

// Polls `evaluate(fn, arg)` until it gives a true value; fails after `timeout` milliseconds.
async function poll(evaluate, fn, arg, timeout) {
  const deadline = Date.now() + timeout;
  for (;;) {
    if (await evaluate(fn, arg)) return;
    if (Date.now() > deadline) throw new Error(`not within ${timeout} ms: ${fn}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// Firefox ESR headless, its language `language` (an Accept-Language list).
export async function startFirefox({ language = "en-US" } = {}) {
  const browser = await puppeteer.launch({
    browser: "firefox",
    executablePath: kFirefox,
    headless: true,
    extraPrefsFirefox: { "intl.accept_languages": language, "intl.locale.requested": language },
  });
  return {
    name: "Firefox ESR",
    version: await browser.version(),
    async open(url, { viewport = { width: 602, height: 412 } } = {}) {
      const page = await browser.newPage();
      await page.setViewport(viewport);
      await page.goto(url);
      const evaluate = (fn, ...args) => page.evaluate(fn, ...args);
      return {
        evaluate,
        waitFor: (fn, arg, timeout = 10000) => poll(evaluate, fn, arg, timeout),
        find: (role, name) =>
          page.waitForSelector(`::-p-aria([name="${name}"][role="${role}"])`, { timeout: 5000 }),
        click: (control) => control.click(),
        async typeInto(control, text) {
          await control.click();
          await control.evaluate((field) => field.select());
          await page.keyboard.press("Backspace");
          await page.keyboard.type(text);
        },
        press: (key) => page.keyboard.press(key),
        setViewport: (size) => page.setViewport(size),
        reload: () => page.reload(),
        close: () => page.close(),
      };
    },
    stop: () => browser.close(),
  };
}

const freePort = () =>
  new Promise((resolve, reject) => {
    const server = createServer();
    server.on("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });

// An Xvfb of its own on the display it picks itself.
async function startXvfb() {
  const xvfb = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
    { stdio: ["ignore", "ignore", "ignore", "pipe"] });
  const display = await new Promise((resolve, reject) => {
    let text = "";
    xvfb.stdio[3].on("data", (chunk) => {
      text += chunk;
      if (text.includes("\n")) resolve(`:${text.trim()}`);
    });
    xvfb.on("exit", () => reject(new Error("Xvfb ended before it named its display")));
  });
  return { display, stop: () => xvfb.kill() };
}

const kKeys = { Escape: Key.ESCAPE, Enter: Key.ENTER, Tab: Key.TAB, Backspace: Key.BACK_SPACE };

// WebKitGTK's MiniBrowser in automation mode, under a C locale unless `environment` says
// otherwise.
export async function startWebKit({ environment = { LC_ALL: "C" } } = {}) {
  const xvfb = await startXvfb();
  const port = await freePort();
  const driverProcess = spawn(kWebKitDriver, [`--port=${port}`], {
    env: { ...process.env, ...environment, DISPLAY: xvfb.display },
    stdio: "ignore",
  });
  const stop = async (driver) => {
    await driver?.quit().catch(() => {});
    driverProcess.kill();
    xvfb.stop();
  };
  let driver;
  try {
    const capabilities = {
      browserName: "MiniBrowser",
      "webkitgtk:browserOptions": { binary: kMiniBrowser, args: ["--automation"] },
    };
    for (let tried = 0; ; ++tried) {
      try {
        driver = await new Builder().usingServer(`http://127.0.0.1:${port}`)
          .withCapabilities(capabilities).build();
        break;
      } catch (error) {
        if (tried >= 40) throw error;  // the driver is still starting
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
    }
  } catch (error) {
    await stop(driver);
    throw error;
  }
  const evaluate = (fn, ...args) =>
    driver.executeScript(`return (${fn}).apply(null, arguments);`, ...args);
  const page = {
    evaluate,
    waitFor: (fn, arg, timeout = 10000) => poll(evaluate, fn, arg, timeout),
    async find(role, name) {
      const deadline = Date.now() + 5000;
      for (;;) {
        for (const control of await driver.findElements(By.css("input, button, dialog"))) {
          if (!(await control.isDisplayed())) continue;
          if ((await control.getAriaRole()) === role && (await control.getAccessibleName()) === name) {
            return control;
          }
        }
        if (Date.now() > deadline) throw new Error(`no ${role} named ${name}`);
        await new Promise((resolve) => setTimeout(resolve, 50));
      }
    },
    click: (control) => control.click(),
    async typeInto(control, text) {
      await control.click();
      await driver.executeScript("arguments[0].select();", control);
      await control.sendKeys(Key.BACK_SPACE, text);
    },
    press: (key) => driver.actions().sendKeys(kKeys[key] ?? key).perform(),
    reload: () => driver.navigate().refresh(),
    close: async () => {},
  };
  const capabilities = await driver.getCapabilities();
  return {
    name: "WebKitGTK",
    version: capabilities.get("browserVersion"),
    async open(url) {
      await driver.get(url);
      return page;
    },
    stop: () => stop(driver),
  };
}
