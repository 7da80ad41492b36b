"use strict";
// Once the page is in, a service worker keeps its files for visits without
// the network. Where the browser has none, or refuses it (a page opened from
// a file, a host that is not secure), the page simply works online only.
if ("serviceWorker" in navigator && (location.protocol === "https:" || location.protocol === "http:")) {
  window.addEventListener("load", () => {
    navigator.serviceWorker.register("sw.js").catch(() => {});
  });
}
