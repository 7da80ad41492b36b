"use strict";
// Runs the WebAssembly solver under Node on a file of systems in the
// companion's input format (twelve lines a system, LF or CR LF) and writes
// what the companion would: the answer's four lines (each carriage return
// written as LF) or the data-error line. The decimal separator is ".", as
// the companion has it under LC_ALL=C.
//
// Usage: node differential.js SOLVER_WASM INPUT OUTPUT
const fs = require("node:fs");
const path = require("node:path");
const { loadSolver } = require(path.join(__dirname, "../../web/solver.js"));

async function main() {
  const [wasmPath, inputPath, outputPath] = process.argv.slice(2);
  if (!outputPath) {
    console.error("usage: node differential.js SOLVER_WASM INPUT OUTPUT");
    process.exit(2);
  }
  const solve = await loadSolver(fs.readFileSync(wasmPath));
  const input = fs.readFileSync(inputPath);
  const lines = [];
  let start = 0;
  while (start < input.length) {
    let end = input.indexOf(0x0a, start);
    const next = end < 0 ? input.length : end + 1;
    if (end < 0) end = input.length;
    if (end > start && input[end - 1] === 0x0d && end < input.length) --end;
    lines.push(input.subarray(start, end));
    start = next;
  }
  if (lines.length % 12 !== 0) {
    console.error(`differential.js: the input ends inside a system (${lines.length} lines)`);
    process.exit(2);
  }
  const out = fs.openSync(outputPath, "w");
  const pieces = [];
  for (let i = 0; i < lines.length; i += 12) {
    const { text } = solve.bytes(lines.slice(i, i + 12), ".");
    pieces.push(text.replace(/\r/g, "\n") + "\n");
    if (pieces.length >= 4096) fs.writeSync(out, pieces.splice(0).join(""));
  }
  fs.writeSync(out, pieces.join(""));
  fs.closeSync(out);
}

main().catch((e) => {
  console.error("differential.js:", e);
  process.exit(2);
});
