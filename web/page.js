"use strict";
// The window's behaviour: the button hands the twelve field texts and the
// decimal separator to the solver; the answer goes into the red label, a
// data error into the modal box. Focus and keyboard follow the desktop
// window: a Tab cycle that wraps, arrows on the button, the whole field
// selected when the keyboard brings the focus into it.
(function () {
  // The form's elements come from the window's description: each field
  // says which coefficient it holds, each tab stop its place in the cycle.
  const form = document.querySelector("main");
  const inOrder = (selector, key) =>
    Array.from(form.querySelectorAll(selector)).sort((a, b) => Number(a.dataset[key]) - Number(b.dataset[key]));
  const fields = inOrder("[data-field]", "field");
  const cycle = inOrder("[data-tab]", "tab");
  const button = form.querySelector("button");
  const answer = form.querySelector("output");
  const box = document.getElementById("Box");
  const boxMessage = document.getElementById("BoxMessage");
  const boxOk = document.getElementById("BoxOK");
  const boxClose = document.getElementById("BoxClose");

  // The decimal separator of the user's first preferred language, read
  // afresh each time: Intl's default locale does not follow a change of the
  // preference. One character, else ".".
  function readSeparator() {
    const language = (navigator.languages && navigator.languages[0]) || navigator.language;
    try {
      const parts = new Intl.NumberFormat(language).formatToParts(1.5);
      const decimal = parts.find((p) => p.type === "decimal");
      if (decimal && Array.from(decimal.value).length === 1) return decimal.value;
    } catch (e) {
      // A language tag Intl does not accept: the default separator.
    }
    return ".";
  }
  // The first number format a page makes loads the locale's data, which
  // takes longer than drawing the whole form: it is read once the form is
  // on the screen, or at the first press if that comes sooner, and read
  // again at the first press after the preference changed.
  let separator = null;
  const currentSeparator = () => (separator === null ? (separator = readSeparator()) : separator);
  window.addEventListener("languagechange", () => {
    separator = null;
  });
  requestAnimationFrame(() => setTimeout(currentSeparator, 0));

  let solve = null;
  // Why the solver could not be loaded, in words for the page.
  class LoadFailure extends Error {}

  // A page opened from a file cannot fetch the module beside it; there the
  // same bytes come from solver_wasm.js, which the build writes with the
  // module in base64 and which a script element may load from a file.
  function moduleFromFile() {
    return new Promise((resolve, reject) => {
      const script = document.createElement("script");
      script.src = "solver_wasm.js";
      script.onload = () => {
        if (typeof self.solverWasmBase64 !== "string") {
          reject(new LoadFailure("файл solver_wasm.js повреждён"));
          return;
        }
        const text = atob(self.solverWasmBase64);
        const bytes = new Uint8Array(text.length);
        for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
        resolve(bytes);
      };
      script.onerror = () => reject(new LoadFailure("рядом со страницей нет файла solver_wasm.js"));
      document.head.appendChild(script);
    });
  }

  function moduleFromServer() {
    return fetch("solver.wasm").then(
      (response) => {
        if (!response.ok) throw new LoadFailure("файл solver.wasm не получен (ответ сервера " + response.status + ")");
        return response.arrayBuffer();
      },
      () => {
        throw new LoadFailure("файл solver.wasm не получен (нет связи с сервером)");
      });
  }

  const ready = (location.protocol === "file:" ? moduleFromFile() : moduleFromServer())
    .then((bytes) =>
      self.loadSolver(bytes).catch(() => {
        throw new LoadFailure("модуль решения повреждён");
      }))
    .then((f) => {
      solve = f;
    });

  // Without the solver the page can do nothing; it says so where the
  // answer would stand, at once and at every press of the button.
  function showLoadFailure(error) {
    const reason = error instanceof LoadFailure ? error.message : "неизвестная ошибка";
    answer.textContent = "Решение невозможно: " + reason + ". Обновите страницу.";
  }
  ready.catch(showLoadFailure);

  // --- Focus -------------------------------------------------------------
  // A field selects its whole text when the focus comes into it by any means
  // but a click inside it. Focus coming back to the same field (the browser
  // window reactivated) leaves its selection alone.
  let pointerInField = null;
  let lastFocused = null;
  for (const field of fields) {
    field.addEventListener("pointerdown", () => {
      pointerInField = field;
    });
    field.addEventListener("focus", () => {
      const byPointer = pointerInField === field;
      pointerInField = null;
      if (!byPointer && lastFocused !== field) field.select();
    });
  }
  document.addEventListener("focusin", (event) => {
    if (cycle.includes(event.target)) lastFocused = event.target;
  });
  document.addEventListener("pointerup", () => {
    pointerInField = null;
  });

  function step(from, delta) {
    const at = cycle.indexOf(from);
    cycle[(at + delta + cycle.length) % cycle.length].focus();
  }

  // The page runs the Tab cycle itself: the browser would leave the page
  // after the button.
  form.addEventListener("keydown", (event) => {
    if (box.open || !cycle.includes(event.target)) return;
    if (event.key === "Tab") {
      event.preventDefault();
      if (event.ctrlKey || event.altKey || event.metaKey) return;
      step(event.target, event.shiftKey ? -1 : 1);
    } else if (event.target === button && !event.ctrlKey && !event.altKey && !event.metaKey) {
      if (event.key === "ArrowLeft" || event.key === "ArrowUp") {
        event.preventDefault();
        step(button, -1);
      } else if (event.key === "ArrowRight" || event.key === "ArrowDown") {
        event.preventDefault();
        step(button, 1);
      }
    }
  });

  // --- Pasting and dropping --------------------------------------------
  // A field holds one line, as the desktop's fields do: a pasted or dropped
  // text keeps what stands before its first line break (CR, LF or CR LF) and
  // loses the rest. Left to itself the browser would turn every break into
  // a blank, so that "4\n5" read as "4 5", a data error.
  const lineBreak = /[\r\n]/;

  // Puts the first line of text in place of the field's selection, as typing
  // would, so that the browser's undo still takes it back.
  function insertFirstLine(field, text) {
    const line = text.slice(0, text.search(lineBreak));
    if (line === "" && field.selectionStart === field.selectionEnd) return;
    if (!document.execCommand(line === "" ? "delete" : "insertText", false, line)) {
      field.setRangeText(line, field.selectionStart, field.selectionEnd, "end");
      field.dispatchEvent(new Event("input", { bubbles: true }));
    }
  }

  for (const field of fields) {
    field.addEventListener("paste", (event) => {
      const text = event.clipboardData ? event.clipboardData.getData("text/plain") : "";
      if (!lineBreak.test(text)) return;
      event.preventDefault();
      insertFirstLine(field, text);
    });
    field.addEventListener("drop", (event) => {
      const text = event.dataTransfer ? event.dataTransfer.getData("text/plain") : "";
      if (!lineBreak.test(text)) return;
      event.preventDefault();
      // Where the text was let go, as the browser would have placed it.
      const place = document.caretPositionFromPoint && document.caretPositionFromPoint(event.clientX, event.clientY);
      const at = place && place.offsetNode === field ? place.offset : field.value.length;
      field.focus();
      field.setSelectionRange(at, at);
      insertFirstLine(field, text);
    });
  }

  // --- The box -----------------------------------------------------------
  let focusBeforeBox = null;

  function showDataError(text) {
    focusBeforeBox = document.activeElement;
    boxMessage.textContent = text;
    box.showModal();
    boxOk.focus();
  }

  boxOk.addEventListener("click", () => box.close());
  boxClose.addEventListener("click", () => box.close());
  // A click on the backdrop or the box's frame would take the focus from
  // its button; the button keeps it, as in the desktop box.
  box.addEventListener("mousedown", (event) => {
    if (event.target !== boxOk) event.preventDefault();
  });
  box.addEventListener("keydown", (event) => {
    // One button: Tab has nowhere to go, and must not leave for the browser.
    if (event.key === "Tab") event.preventDefault();
  });
  box.addEventListener("close", () => {
    if (focusBeforeBox && typeof focusBeforeBox.focus === "function") focusBeforeBox.focus();
    focusBeforeBox = null;
  });

  // --- The button --------------------------------------------------------
  function Button1Click() {
    const outcome = solve(fields.map((f) => f.value), currentSeparator());
    if (outcome.answer) {
      // The label shows each carriage return as a line break.
      const shown = outcome.text.replace(/\r/g, "\n");
      if (answer.textContent !== shown) answer.textContent = shown;
    } else {
      showDataError(outcome.text);
    }
  }

  button.addEventListener("click", () => {
    if (solve) Button1Click();
    else ready.then(Button1Click, showLoadFailure);
  });

  // At start the focus is on the first tab stop (a field), its text selected.
  cycle[0].focus();
})();
