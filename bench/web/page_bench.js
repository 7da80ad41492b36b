"use strict";
// Size and speed of the web page in headless chromium:
//  - the bytes a first visit transfers (every file the page loads);
//  - navigation to the first paint of the filled layout, against a bare
//    static page with the same 18 elements, no stylesheet and no script,
//    fresh contexts, the two pages interleaved; medians and their ratio;
//  - one solve in the page: the solver call alone and the whole button
//    handler (solve and show), medians of batches.
//
// Usage: node page_bench.js WEB_DIR [RUNS]   (RUNS defaults to 21)
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { startServer, launch } = require("../../tests/web/harness.js");

const median = (values) => {
  const s = [...values].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

// The same 18 elements at the same places, styled inline, from the
// window's description that the page was generated from.
function barePage(form) {
  const at = (r, extra = "") => `style="position:absolute;left:${r[0]}px;top:${r[1]}px;${extra}"`;
  const font = (f) => `font:${f.bold ? "bold " : ""}${f.italic ? "italic " : ""}${f.size}px/${f.cell}px ${form.window.face},sans-serif`;
  const colour = (c) => (c ? `color:rgb(${c.join(",")});` : "");
  let body = "";
  for (const c of form.controls) {
    const r = c.rect;
    if (c.kind === "field") {
      body += `<input ${at(r, `width:${r[2]}px;height:${r[3]}px;box-sizing:border-box;padding:0`)}>\n`;
    } else if (c.kind === "button") {
      body += `<button ${at(r, `width:${r[2]}px;height:${r[3]}px`)}>${c.text}</button>\n`;
    } else if (c.sizing === "heightOnly") {
      body += `<p ${at(r, `margin:0;width:${r[2]}px;${font(c.font)}`)}>${c.text}</p>\n`;
    } else if (c.text === "") {
      body += `<output ${at(r, colour(c.colour) + font(c.font))}></output>\n`;
    } else {
      body += `<span ${at(r, "white-space:pre")}>${c.text}</span>\n`;
    }
  }
  const w = form.window;
  return `<!DOCTYPE html>\n<html lang="ru"><head><meta charset="utf-8"><title>${w.title}</title></head>\n` +
    `<body style="margin:0;${font(w.font)}"><main style="position:relative;width:${w.client[0]}px;` +
    `height:${w.client[1]}px;background:rgb(${w.background.join(",")})">\n${body}</main></body></html>\n`;
}

async function firstPaint(browser, url) {
  const context = await browser.newContext({ viewport: { width: 400, height: 400 } });
  const page = await context.newPage();
  await page.goto(url, { waitUntil: "load" });
  const ms = await page.evaluate(
    () =>
      new Promise((resolve) => {
        const find = () => performance.getEntriesByName("first-contentful-paint")[0];
        const entry = find();
        if (entry) return resolve(entry.startTime);
        new PerformanceObserver(() => find() && resolve(find().startTime)).observe({ type: "paint", buffered: true });
      }));
  await context.close();
  return ms;
}

async function main() {
  const webDir = path.resolve(process.argv[2] || "build/web");
  const runs = Number(process.argv[3] || 21);
  const bareDir = fs.mkdtempSync(path.join(os.tmpdir(), "bare-page-"));
  const form = JSON.parse(fs.readFileSync(path.join(webDir, "form.json"), "utf8"));
  fs.writeFileSync(path.join(bareDir, "index.html"), barePage(form));
  const server = await startServer(webDir);
  const bare = await startServer(bareDir);
  const browser = await launch();
  try {
    // Transfer: one visit in a fresh context, until the solver has loaded
    // and the service worker has kept the page's files (this server forbids
    // the HTTP cache, so the worker asks for them once more).
    const context = await browser.newContext();
    const page = await context.newPage();
    server.bytesSent = 0;
    server.files = [];
    await page.goto(server.origin + "/", { waitUntil: "networkidle" });
    await page.waitForFunction(() => performance.getEntriesByName(location.origin + "/solver.wasm").length > 0);
    await page.evaluate(() => navigator.serviceWorker.ready);
    const files = [...server.files].sort((a, b) => b[1] - a[1]);
    console.log("transfer: " + files.map(([n, b]) => `${n} ${b}`).join(", "));
    console.log(`transfer total ${server.bytesSent} bytes = ${(server.bytesSent / 1024).toFixed(1)} KiB (limit 150 KB)`);

    // One solve, in the page that just loaded.
    const solveTimes = await page.evaluate(async () => {
      const solve = await self.loadSolver(await (await fetch("solver.wasm")).arrayBuffer());
      const texts = ["3", "0", "0", "1", "0", "1", "0", "1", "0", "0", "1", "1"];
      const batch = 5000;
      const perCall = [];
      for (let b = 0; b < 15; ++b) {
        const t = performance.now();
        for (let i = 0; i < batch; ++i) solve(texts, ".");
        perCall.push(((performance.now() - t) * 1000) / batch);
      }
      texts.forEach((v, i) => (document.getElementById("Edit" + (i + 1)).value = v));
      const button = document.getElementById("Button1");
      button.click();
      const perClick = [];
      for (let b = 0; b < 15; ++b) {
        const t = performance.now();
        for (let i = 0; i < 2000; ++i) button.click();
        perClick.push(((performance.now() - t) * 1000) / 2000);
      }
      return { perCall, perClick, answer: document.getElementById("Label5").textContent };
    });
    await context.close();
    console.log(`solve in the page: solver call median ${median(solveTimes.perCall).toFixed(2)} µs, ` +
      `button handler (solve and show) median ${median(solveTimes.perClick).toFixed(2)} µs (limit 50 µs)`);

    // First paint, interleaved.
    const ours = [];
    const bares = [];
    await firstPaint(browser, server.origin + "/");  // warm the browser's own start-up paths
    await firstPaint(browser, bare.origin + "/");
    for (let i = 0; i < runs; ++i) {
      ours.push(await firstPaint(browser, server.origin + "/"));
      bares.push(await firstPaint(browser, bare.origin + "/"));
    }
    const ratio = median(ours) / median(bares);
    const pairs = median(ours.map((v, i) => v / bares[i]));
    console.log(`first contentful paint over ${runs} interleaved runs: page median ${median(ours).toFixed(1)} ms, ` +
      `bare page median ${median(bares).toFixed(1)} ms, ratio ${ratio.toFixed(3)} (pairs' median ${pairs.toFixed(3)}; limit 1.5)`);
  } finally {
    await browser.close();
    server.close();
    bare.close();
    fs.rmSync(bareDir, { recursive: true, force: true });
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
