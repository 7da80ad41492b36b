"use strict";
// The page as an installed, offline application: its manifest and icons,
// and the service worker that keeps its files. WEB_DIR names the built page
// (scripts/web.sh --build DIR).
const test = require("node:test");
const { before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { execFileSync } = require("node:child_process");
const { startServer, launch } = require("./harness.js");

const WEB_DIR = path.resolve(process.env.WEB_DIR || path.join(__dirname, "../../build/web"));
const STAMP = path.join(__dirname, "../../web/stamp_worker.py");
const WORKER_SOURCE = path.join(__dirname, "../../web/sw.js");

let browser;

before(async () => {
  browser = await launch();
});

after(async () => {
  if (browser) await browser.close();
});

// A copy of the built site that a test may change, and a server for it.
async function serveCopy() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "site-"));
  for (const name of fs.readdirSync(WEB_DIR)) fs.copyFileSync(path.join(WEB_DIR, name), path.join(dir, name));
  const server = await startServer(dir);
  server.dir = dir;
  return server;
}

function stop(server) {
  server.close();
  fs.rmSync(server.dir, { recursive: true, force: true });
}

const versionOf = (dir) => /const VERSION = "([0-9a-f]+)";/.exec(fs.readFileSync(path.join(dir, "sw.js"), "utf8"))[1];

// Opens the page and waits until its service worker controls it, its files
// kept.
async function firstVisit(context, server) {
  const page = await context.newPage();
  await page.goto(server.origin + "/");
  await page.evaluate(async () => {
    await navigator.serviceWorker.ready;
    if (!navigator.serviceWorker.controller) {
      await new Promise((resolve) => navigator.serviceWorker.addEventListener("controllerchange", resolve, { once: true }));
    }
  });
  return page;
}

// Types the 1/3 system and returns what the answer label shows.
async function solveOneThird(page) {
  await page.waitForFunction(() => document.activeElement && document.activeElement.id === "Edit1");
  for (const text of "3 0 0 1 0 1 0 1 0 0 1 1".split(" ")) {
    await page.keyboard.type(text);
    await page.keyboard.press("Tab");
  }
  await page.keyboard.press("Enter");
  return page.locator("#Label5").textContent();
}

test("the manifest names the page in Russian and points at its icons, drawn at their sizes", async () => {
  const manifest = JSON.parse(fs.readFileSync(path.join(WEB_DIR, "manifest.webmanifest"), "utf8"));
  const form = JSON.parse(fs.readFileSync(path.join(WEB_DIR, "form.json"), "utf8"));
  const formColour = "#" + form.window.background.map((c) => c.toString(16).padStart(2, "0")).join("");
  assert.deepEqual(
    [manifest.name, manifest.lang, manifest.display, manifest.theme_color, manifest.background_color, manifest.start_url],
    ["Система уравнений", "ru", "standalone", formColour, formColour, "./"]);
  assert.match(manifest.short_name, /^[А-Яа-яЁё]+$/);
  assert.match(manifest.description, /[А-Яа-яЁё]/);
  const sizes = [];
  for (const icon of manifest.icons) {
    const png = fs.readFileSync(path.join(WEB_DIR, icon.src));
    assert.equal(png.toString("latin1", 1, 4), "PNG", icon.src);
    const [width, height] = [png.readUInt32BE(16), png.readUInt32BE(20)];
    assert.equal(icon.sizes, `${width}x${height}`, `${icon.src} is as large as the manifest says`);
    sizes.push(width);
  }
  assert.deepEqual(sizes, [192, 512]);

  const server = await serveCopy();
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(server.origin + "/");
  // The browser itself reads the manifest as the page links it.
  const cdp = await context.newCDPSession(page);
  const read = await cdp.send("Page.getAppManifest");
  assert.deepEqual(read.errors, []);
  assert.equal(JSON.parse(read.data).name, "Система уравнений");
  await context.close();
  stop(server);
});

test("after one visit the page loads and solves with the network off, asking the server for nothing", async () => {
  const server = await serveCopy();
  const context = await browser.newContext({ locale: "en-US" });
  const page = await firstVisit(context, server);
  const asked = server.files.length;
  await context.setOffline(true);
  await page.reload();
  assert.equal(await solveOneThird(page), "Ответ:\nx=0.333333333333333\ny=1\nz=1");
  const fresh = await context.newPage();
  await fresh.goto(server.origin + "/");
  assert.equal(await solveOneThird(fresh), "Ответ:\nx=0.333333333333333\ny=1\nz=1", "a new tab too");
  assert.deepEqual(server.files.slice(asked), [], "nothing reached the server");
  await context.close();
  stop(server);
});

test("a new version replaces the old on the next visit, and then works offline", async () => {
  const server = await serveCopy();
  const context = await browser.newContext({ locale: "en-US" });
  const page = await firstVisit(context, server);
  const oldVersion = versionOf(server.dir);
  const cacheNames = () => page.evaluate(() => caches.keys());
  assert.deepEqual(await cacheNames(), ["system-solver-" + oldVersion]);

  // A changed file changes the worker, and the worker only.
  const index = path.join(server.dir, "index.html");
  fs.writeFileSync(index, fs.readFileSync(index, "utf8").replace("<title>Система уравнений</title>",
    "<title>Система уравнений (новая)</title>"));
  execFileSync("python3", [STAMP, WORKER_SOURCE, server.dir]);
  const newVersion = versionOf(server.dir);
  assert.notEqual(newVersion, oldVersion);

  // That visit still shows the version it was served; the new one takes
  // over at once, and the old files are gone.
  await page.reload();
  assert.equal(await page.title(), "Система уравнений");
  await page.evaluate(async (name) => {
    while ((await caches.keys()).join() !== name) await new Promise((resolve) => setTimeout(resolve, 20));
  }, "system-solver-" + newVersion);

  await context.setOffline(true);
  await page.reload();
  assert.equal(await page.title(), "Система уравнений (новая)");
  assert.equal(await solveOneThird(page), "Ответ:\nx=0.333333333333333\ny=1\nz=1");
  await context.close();
  stop(server);
});
