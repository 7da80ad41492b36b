"use strict";
// What the browser tests and the page benchmark share: a static server for
// the built page on 127.0.0.1 and Debian's chromium under playwright-core,
// with no network of its own.
const fs = require("node:fs");
const http = require("node:http");
const path = require("node:path");
const { execFileSync } = require("node:child_process");
const { chromium } = require("playwright-core");

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".wasm": "application/wasm",
  ".png": "image/png",
  ".webmanifest": "application/manifest+json",
};

// Serves the files of dir (no listing, no subfolders). The answer counts
// every body byte sent, and each file's, so a page's total transfer can be
// read back.
function startServer(dir) {
  const server = http.createServer((request, response) => {
    const name = path.basename(decodeURIComponent(new URL(request.url, "http://x").pathname)) || "index.html";
    const file = path.join(dir, name);
    fs.readFile(file, (error, body) => {
      if (error) {
        response.writeHead(404, { "Content-Type": "text/plain" });
        response.end("not found");
        return;
      }
      server.bytesSent += body.length;
      server.files.push([name, body.length]);
      response.writeHead(200, {
        "Content-Type": TYPES[path.extname(name)] || "application/octet-stream",
        "Content-Length": body.length,
        "Cache-Control": "no-store",
      });
      response.end(body);
    });
  });
  server.bytesSent = 0;
  server.files = [];
  return new Promise((resolve) => {
    server.listen(0, "127.0.0.1", () => {
      server.origin = "http://127.0.0.1:" + server.address().port;
      resolve(server);
    });
  });
}

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ["chromium", "chromium-browser"]) {
    try {
      return execFileSync("sh", ["-c", "command -v " + name], { encoding: "utf8" }).trim();
    } catch (e) {
      // try the next name
    }
  }
  throw new Error("no chromium on PATH (Debian: apt-get install chromium)");
}

// The machine has no network: everything that would call out is off.
function launch() {
  const args = [
    "--headless",
    "--disable-gpu",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--font-render-hinting=none",
  ];
  return chromium.launch({ executablePath: findChromium(), args, headless: true });
}

// The static server for DIR and the browser, for a whole test file: both
// start before its first test and stop after its last; `started` is handed
// the two once they run.
function serveForTests(dir, started) {
  const { before, after } = require("node:test");
  let server;
  let browser;
  before(async () => {
    server = await startServer(dir);
    browser = await launch();
    started(server, browser);
  });
  after(async () => {
    if (browser) await browser.close();
    if (server) server.close();
  });
}

module.exports = { startServer, launch, findChromium, serveForTests };
