"use strict";
// The page when its solver cannot be loaded: the module missing (404) or cut
// short, and the page opened from a file, with and without the module's
// script copy beside it. A failure is said in Russian where the answer
// would stand, at once and again at a press of the button; from a file
// with the script copy the page solves as served.
const test = require("node:test");
const { before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { startServer, launch } = require("./harness.js");

const WEB_DIR = path.resolve(process.env.WEB_DIR || path.join(__dirname, "../../build/web"));
const FAILURE = /^Решение невозможно: .+\. Обновите страницу\.$/;
const IDENTITY = "1 0 0 1 0 1 0 2 0 0 1 3".split(" ");

let browser;
const scratch = [];

before(async () => {
  browser = await launch();
});

after(async () => {
  if (browser) await browser.close();
  for (const dir of scratch) fs.rmSync(dir, { recursive: true, force: true });
});

// A copy of the built page, changed by `change(dir)`.
function siteCopy(change) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "page-"));
  scratch.push(dir);
  for (const name of fs.readdirSync(WEB_DIR)) fs.copyFileSync(path.join(WEB_DIR, name), path.join(dir, name));
  change(dir);
  return dir;
}

async function open(url) {
  const context = await browser.newContext({ locale: "en-US", viewport: { width: 400, height: 400 } });
  const page = await context.newPage();
  await page.goto(url);
  await page.waitForFunction(() => document.activeElement && document.activeElement.id === "Edit1");
  return page;
}

const label = (page) => page.locator("#Label5");

async function solveIdentity(page) {
  await page.getByRole("textbox", { name: "a1", exact: true }).focus();
  for (const text of IDENTITY) {
    await page.keyboard.type(text);
    await page.keyboard.press("Tab");
  }
  await page.keyboard.press("Enter");
}

// The message appears by itself, is visible, and comes back at a press.
async function expectFailureShown(page, reason) {
  await page.waitForFunction(() => document.getElementById("Label5").textContent !== "");
  const text = await label(page).textContent();
  assert.match(text, FAILURE);
  assert.match(text, reason);
  assert.equal(await label(page).isVisible(), true, "the message is on screen");
  await page.evaluate(() => {
    document.getElementById("Label5").textContent = "";
  });
  await solveIdentity(page);
  await page.waitForFunction(() => document.getElementById("Label5").textContent !== "");
  assert.equal(await label(page).textContent(), text);
  assert.equal(await page.evaluate(() => document.getElementById("Box").open), false);
}

test("a served page whose module cannot be loaded says so", async (t) => {
  const rows = [
    ["the module missing", (dir) => fs.rmSync(path.join(dir, "solver.wasm")), /solver\.wasm не получен \(ответ сервера 404\)/],
    ["the module cut to 20,000 bytes", (dir) => fs.truncateSync(path.join(dir, "solver.wasm"), 20000), /повреждён/],
  ];
  for (const [name, change, reason] of rows) {
    await t.test(name, async () => {
      const server = await startServer(siteCopy(change));
      try {
        const page = await open(server.origin + "/");
        await expectFailureShown(page, reason);
        await page.context().close();
      } finally {
        server.close();
      }
    });
  }
});

test("a page opened from a file solves with the module's script copy", async () => {
  const page = await open("file://" + path.join(WEB_DIR, "index.html"));
  await solveIdentity(page);
  await page.waitForFunction(() => document.getElementById("Label5").textContent !== "");
  assert.equal(await label(page).textContent(), "Ответ:\nx=1\ny=2\nz=3");
  await page.context().close();
});

test("a page opened from a file without the script copy says so", async () => {
  const dir = siteCopy((d) => fs.rmSync(path.join(d, "solver_wasm.js")));
  const page = await open("file://" + path.join(dir, "index.html"));
  await expectFailureShown(page, /solver_wasm\.js/);
  await page.context().close();
});
