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
  let separator = readSeparator();
  window.addEventListener("languagechange", () => {
    separator = readSeparator();
  });

  let solve = null;
  const ready = fetch("solver.wasm")
    .then((response) => {
      if (!response.ok) throw new Error("solver.wasm: HTTP " + response.status);
      return response.arrayBuffer();
    })
    .then((bytes) => self.loadSolver(bytes))
    .then((f) => {
      solve = f;
    });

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
    const outcome = solve(fields.map((f) => f.value), separator);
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
    else ready.then(Button1Click);
  });

  // At start the focus is on the first tab stop (a field), its text selected.
  cycle[0].focus();
})();
