"use strict";
// The page under the audits that web users' tools apply: axe-core in the
// page's three states (the empty form, an answer, the open data-error box)
// at both screen sizes, in the default look and where the user asks for more
// contrast or forces colours; and Lighthouse's accessibility and best
// practices on the built site, as a phone and as a desktop. The figures are
// printed with the results. WEB_DIR names the built page.
const test = require("node:test");
const assert = require("node:assert/strict");
const path = require("node:path");
const { AxeBuilder } = require("@axe-core/playwright");
const { findChromium, serveForTests } = require("./harness.js");

const WEB_DIR = path.resolve(process.env.WEB_DIR || path.join(__dirname, "../../build/web"));
const SYSTEM = "1 0 0 1 0 1 0 2 0 0 1 3".split(" ");

let server;
let browser;

serveForTests(WEB_DIR, (s, b) => {
  server = s;
  browser = b;
});

async function fillAndSolve(page, texts) {
  for (let i = 0; i < 12; ++i) await page.getByRole("textbox", { name: "abcd"[i % 4] + (Math.floor(i / 4) + 1), exact: true }).fill(texts[i]);
  await page.getByRole("button", { name: "Вычислить" }).click();
}

// [name, what the page does before the audit]
const STATES = [
  ["the empty form", async () => {}],
  ["an answer", (page) => fillAndSolve(page, SYSTEM)],
  ["the open data-error box", async (page) => {
    await fillAndSolve(page, SYSTEM.map((t, i) => (i === 0 ? "x" : t)));
    await page.locator("#Box[open]").waitFor();
  }],
];

// The answer's pure red on the form's sky blue is the window's design and
// stays in the default look, below the 4.5:1 that the audit asks; it is the
// one finding allowed there, and only on the answer.
const DESIGN_RED = "color-contrast #Label5";

test("axe-core finds nothing but the designed red, and nothing at all where the user asks for contrast", async (t) => {
  // [name, context options, the findings allowed]
  const looks = [
    ["default look", {}, [DESIGN_RED]],
    ["prefers-contrast: more", { contrast: "more" }, []],
    ["forced colours", { forcedColors: "active" }, []],
  ];
  for (const viewport of [{ width: 1280, height: 800 }, { width: 390, height: 844 }]) {
    for (const [look, options, allowed] of looks) {
      for (const [state, reach] of STATES) {
        await t.test(`${viewport.width}x${viewport.height}, ${look}, ${state}`, async () => {
          const context = await browser.newContext({ viewport, deviceScaleFactor: 1, locale: "en-US", ...options });
          const page = await context.newPage();
          await page.goto(server.origin + "/");
          await reach(page);
          const results = await new AxeBuilder({ page }).analyze();
          const found = results.violations.flatMap((v) => v.nodes.map((n) => `${v.id} ${n.target.join(" ")}`));
          const expected = state === "an answer" ? allowed : [];
          console.log(`axe ${results.testEngine.version}, ${viewport.width}x${viewport.height}, ${look}, ${state}: ` +
            `${results.passes.length} rules passed, ${found.length} violations${found.length ? ": " + found.join("; ") : ""}`);
          assert.deepEqual(found, expected);
          await context.close();
        });
      }
    }
  }
});

// Lighthouse in a chromium of its own, started by chrome-launcher.
async function withLighthouse(run) {
  const chromeLauncher = await import("chrome-launcher");
  const chrome = await chromeLauncher.launch({
    chromePath: process.env.CHROME_PATH || findChromium(),
    chromeFlags: ["--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking",
      "--disable-component-update", "--disable-sync"],
  });
  try {
    return await run(chrome.port);
  } finally {
    await chrome.kill();
  }
}

const CATEGORIES = ["accessibility", "best-practices"];

function report(what, lhr) {
  const scores = CATEGORIES.map((id) => [id, Math.round(lhr.categories[id].score * 100)]);
  const failed = Object.values(lhr.audits)
    .filter((a) => a.score !== null && a.score < 1 && ["binary", "numeric", "metricSavings"].includes(a.scoreDisplayMode))
    .map((a) => a.id);
  console.log(`lighthouse ${lhr.lighthouseVersion}, ${what}: ` + scores.map(([id, s]) => `${id} ${s}`).join(", ") +
    (failed.length ? `; failed audits: ${failed.join(", ")}` : ""));
  return { scores: Object.fromEntries(scores), failed };
}

test("Lighthouse scores 100 in accessibility and best practices, as a phone, as a desktop, and asked for contrast",
  async (t) => {
    const { default: lighthouse, snapshot } = await import("lighthouse");
    const perfect = { accessibility: 100, "best-practices": 100 };
    await withLighthouse(async (port) => {
      for (const [what, flags] of [["phone", {}], ["desktop", { formFactor: "desktop", screenEmulation: {
        mobile: false, width: 1350, height: 940, deviceScaleFactor: 1, disabled: false } }]]) {
        await t.test(`the built site as a ${what}`, async () => {
          const result = await lighthouse(server.origin + "/", { port, onlyCategories: CATEGORIES, logLevel: "error", ...flags });
          assert.deepEqual(report(`${what}, the built site`, result.lhr), { scores: perfect, failed: [] });
        });
      }
      // An answer shown on a phone where the user asks for more contrast: a
      // snapshot of the page in that state.
      await t.test("an answer on a phone under prefers-contrast: more", async () => {
        const { default: puppeteer } = await import("puppeteer-core");
        const connection = await puppeteer.connect({ browserURL: `http://127.0.0.1:${port}` });
        try {
          const page = await connection.newPage();
          await page.setViewport({ width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 1 });
          const cdp = await page.createCDPSession();
          await cdp.send("Emulation.setEmulatedMedia", { features: [{ name: "prefers-contrast", value: "more" }] });
          await page.goto(server.origin + "/");
          for (let i = 0; i < 12; ++i) await page.type(`#Edit${i + 1}`, SYSTEM[i]);
          await page.click("#Button1");
          const answerColour = () => page.$eval("#Label5", (e) => [e.textContent.split("\n")[0], getComputedStyle(e).color]);
          assert.deepEqual(await answerColour(), ["Ответ:", "rgb(128, 0, 0)"], "the darker red is on");
          const result = await snapshot(page, { config: { extends: "lighthouse:default", settings: { onlyCategories: CATEGORIES } } });
          assert.deepEqual(await answerColour(), ["Ответ:", "rgb(128, 0, 0)"], "and stayed on through the audit");
          assert.deepEqual(report("phone, snapshot of an answer under prefers-contrast: more", result.lhr), { scores: perfect, failed: [] });
        } finally {
          await connection.disconnect();
        }
      });
    });
  });
