// Takes a picture of the page at a given viewport size.
//   node screenshot.mjs PAGE_FOLDER WIDTH HEIGHT OUTPUT.png [q k]
// With q and k, types them, clicks "Calcola" and waits for the result first.
import { launch, serve } from "./browser.mjs";

const [folder, width, height, output, qText, kText] = process.argv.slice(2);
const server = await serve(folder);
const browser = await launch();
try {
  const context = await browser.newContext({
    viewport: { width: Number(width), height: Number(height) },
    locale: "en-US",
    serviceWorkers: "block",
  });
  const page = await context.newPage();
  await page.goto(server.url);
  await page.waitForFunction(() => document.documentElement.dataset.ready !== undefined);
  if (qText !== undefined) {
    // As the window's picture is taken: typed into q, Tab, typed into k, a click on Calcola.
    await page.keyboard.type(qText);
    await page.keyboard.press("Tab");
    await page.keyboard.type(kText);
    await page.getByRole("button", { name: "Calcola" }).click();
    await page.waitForFunction(() => document.getElementById("Edit3").value.startsWith("S(k)="));
    await page.mouse.move(0, 0);
  }
  await page.screenshot({ path: output });
} finally {
  await browser.close();
  server.close();
}
