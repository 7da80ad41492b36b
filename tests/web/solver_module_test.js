"use strict";
// The WebAssembly module under Node, through the page's loader: what passes
// between JavaScript strings, UTF-8 bytes and the solver's entry.
// WEB_DIR names the built page.
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { loadSolver } = require("../../web/solver.js");

const WEB_DIR = path.resolve(process.env.WEB_DIR || path.join(__dirname, "../../build/web"));
const DATA_ERROR = "Ошибка данных!!!! ";
const rest = ["0", "0", "3", "0", "1", "0", "2", "0", "0", "1", "3"];  // with a1: x = 3 / a1, y = 2, z = 3

test("texts and separators cross into the solver unchanged", async () => {
  const solve = await loadSolver(fs.readFileSync(path.join(WEB_DIR, "solver.wasm")));
  // [what, a1, separator, outcome text]
  const cases = [
    ["a point", "1.5", ".", "Ответ:\rx=2\ry=2\rz=3"],
    ["a two-byte separator", "1\u066b5", "\u066b", "Ответ:\rx=2\ry=2\rz=3"],
    ["a separator beyond the basic plane", "1\u{1F600}5", "\u{1F600}", "Ответ:\rx=2\ry=2\rz=3"],
    ["the answer written with that separator", "9", "\u{1F600}", "Ответ:\rx=0\u{1F600}333333333333333\ry=2\rz=3"],
    ["a text cut at a NUL is not the text", "1.5\u0000", ".", DATA_ERROR],
    ["a NUL before the number", "\u00001.5", ".", DATA_ERROR],
    ["a blank around the number", " 1.5 ", ".", "Ответ:\rx=2\ry=2\rz=3"],
  ];
  for (const [what, a1, separator, expected] of cases) {
    assert.deepEqual(solve([a1, ...rest], separator), { answer: expected !== DATA_ERROR, text: expected }, what);
  }
});
