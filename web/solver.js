"use strict";
// Loads the solver's WebAssembly module and wraps its entry in one call:
//   solve(twelveTexts, separator) -> { answer: boolean, text: string }
//   solve.bytes(twelveUtf8Arrays, separator) -> the same
// text is the answer text (lines joined by a carriage return) or the
// data-error text, both exactly as the solver wrote them. Used by the page
// and, under Node, by the differential run.
(function (root) {
  const FIELD_COUNT = 12;

  // The module imports nothing but the exit call of its C library, which
  // the solver never makes, and a notice that its memory grew (views are
  // made afresh for every call anyway).
  const imports = {
    env: {
      emscripten_notify_memory_growth() {},
    },
    wasi_snapshot_preview1: {
      proc_exit(code) {
        throw new Error("the solver module exited with status " + code);
      },
    },
  };

  function wrap(instance) {
    const exports = instance.exports;
    exports._initialize();
    const encoder = new TextEncoder();
    const decoder = new TextDecoder("utf-8");

    // encoded: twelve byte arrays of UTF-8 as the fields hold it; bytes
    // that are not UTF-8 are the solver's to reject.
    function solveBytes(encoded, separator) {
      if (encoded.length !== FIELD_COUNT) throw new RangeError("twelve texts expected");
      const textBytes = encoded.reduce((sum, e) => sum + e.length, 0);
      // Twelve 32-bit lengths, then the texts one after another.
      const block = exports.web_alloc(4 * FIELD_COUNT + textBytes);
      let answer;
      if (block === 0) {
        // Out of memory: the entry reports a data error for missing texts.
        answer = exports.web_solve(0, 0, 0) === 1;
      } else {
        // Views are made after the allocation: growing memory detaches old ones.
        const lengths = new Uint32Array(exports.memory.buffer, block, FIELD_COUNT);
        const bytes = new Uint8Array(exports.memory.buffer);
        let at = block + 4 * FIELD_COUNT;
        encoded.forEach((e, i) => {
          lengths[i] = e.length;
          bytes.set(e, at);
          at += e.length;
        });
        answer = exports.web_solve(block + 4 * FIELD_COUNT, block, separator.codePointAt(0)) === 1;
        exports.web_free(block);
      }
      const text = decoder.decode(
        new Uint8Array(exports.memory.buffer, exports.web_outcome_text(), exports.web_outcome_length()));
      return { answer, text };
    }

    const solve = (texts, separator) => solveBytes(texts.map((t) => encoder.encode(t)), separator);
    solve.bytes = solveBytes;
    return solve;
  }

  // bytes: the module's contents (an ArrayBuffer or a typed array).
  async function loadSolver(bytes) {
    const { instance } = await WebAssembly.instantiate(bytes, imports);
    return wrap(instance);
  }

  if (typeof module === "object" && module.exports) {
    module.exports = { loadSolver };
  } else {
    root.loadSolver = loadSolver;
  }
})(typeof self !== "undefined" ? self : this);
