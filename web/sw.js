"use strict";
// Keeps the page's files so that, after one visit, the page opens and solves
// without the network. The build writes VERSION from the files' contents: a
// changed file changes this script, the browser installs it on the next
// visit, and the new files replace the old ones as one set, so a page never
// mixes files of two versions.
const VERSION = "unstamped";
const FILES = ["./", "style.css", "solver.js", "page.js", "offline.js", "solver.wasm", "icon.png", "manifest.webmanifest"];
const PREFIX = "system-solver-";
const CACHE = PREFIX + VERSION;

self.addEventListener("install", (event) => {
  // "no-cache": the server is asked again, so a copy in the HTTP cache from
  // an earlier version cannot slip into this version's set.
  event.waitUntil(
    caches
      .open(CACHE)
      .then((cache) => cache.addAll(FILES.map((file) => new Request(file, { cache: "no-cache" }))))
      .then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(
    caches
      .keys()
      .then((keys) => Promise.all(keys.filter((key) => key.startsWith(PREFIX) && key !== CACHE).map((key) => caches.delete(key))))
      .then(() => self.clients.claim()));
});

// The page's files from this version's set; anything else (the bigger icons
// an installing browser asks for) from the network.
self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET") return;
  event.respondWith(
    caches.open(CACHE).then((cache) =>
      cache.match(request.mode === "navigate" ? "./" : request, { ignoreSearch: true }).then((hit) => hit || fetch(request))));
});
