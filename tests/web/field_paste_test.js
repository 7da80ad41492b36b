"use strict";
// Pasting and dropping into the page's fields, row for row the desktop
// window's table (tests/data/field_paste_cases.json): a text keeps what
// stands before its first line break. Pastes are real Ctrl+V presses; a drop
// is a drop event at the field's left edge carrying the text.
const test = require("node:test");
const { before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { startServer, launch } = require("./harness.js");

const WEB_DIR = path.resolve(process.env.WEB_DIR || path.join(__dirname, "../../build/web"));
const CASES = JSON.parse(fs.readFileSync(path.join(__dirname, "../data/field_paste_cases.json"), "utf8")).cases;

let server;
let browser;
let page;

before(async () => {
  server = await startServer(WEB_DIR);
  browser = await launch();
  const context = await browser.newContext({ locale: "en-US", viewport: { width: 400, height: 400 } });
  await context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: server.origin });
  page = await context.newPage();
  await page.goto(server.origin + "/");
  await page.waitForFunction(() => document.activeElement && document.activeElement.id === "Edit1");
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
});

test("a pasted or dropped text keeps its first line, as in the desktop's fields", async (t) => {
  for (const c of CASES) {
    await t.test(c.name, async () => {
      await page.evaluate(({ before, start, length }) => {
        const field = document.getElementById("Edit4");
        field.value = before;
        field.focus();
        field.setSelectionRange(start, start + length);
      }, { before: c.before, start: c.selection_start, length: c.selection_length });
      if (c.drop) {
        await page.evaluate((text) => {
          const field = document.getElementById("Edit4");
          const box = field.getBoundingClientRect();
          const data = new DataTransfer();
          data.setData("text/plain", text);
          const at = { clientX: box.left + 1, clientY: box.top + box.height / 2 };
          field.dispatchEvent(new DragEvent("drop", { dataTransfer: data, bubbles: true, cancelable: true, ...at }));
        }, c.inserted);
      } else {
        await page.evaluate((text) => navigator.clipboard.writeText(text), c.inserted);
        await page.keyboard.press("Control+V");
      }
      const field = await page.evaluate(() => {
        const f = document.getElementById("Edit4");
        return { value: f.value, caret: f.selectionEnd, selected: f.selectionEnd - f.selectionStart };
      });
      assert.deepEqual(field, { value: c.after, caret: c.caret, selected: 0 });
    });
  }
});

test("a pasted line is taken back by one undo, as a typed one would be", async () => {
  await page.evaluate(() => {
    const field = document.getElementById("Edit4");
    field.value = "12";
    field.focus();
    field.setSelectionRange(2, 2);
  });
  await page.evaluate(() => navigator.clipboard.writeText("3\n4"));
  await page.keyboard.press("Control+V");
  assert.equal(await page.evaluate(() => document.getElementById("Edit4").value), "123");
  await page.keyboard.press("Control+Z");
  assert.equal(await page.evaluate(() => document.getElementById("Edit4").value), "12");
});
