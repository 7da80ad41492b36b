"use strict";
// The web page in a real browser: Debian's chromium driven by playwright-core,
// the page served from 127.0.0.1. Every text is typed with key events, as a
// user would. WEB_DIR names the built page (scripts/web.sh --build DIR);
// SCREENSHOT, when set, is where the filled page's picture is saved.
const test = require("node:test");
const assert = require("node:assert/strict");
const path = require("node:path");
const { serveForTests } = require("./harness.js");

const WEB_DIR = path.resolve(process.env.WEB_DIR || path.join(__dirname, "../../build/web"));
// The window's description, as the page was generated from it.
const FORM = JSON.parse(require("node:fs").readFileSync(path.join(WEB_DIR, "form.json"), "utf8"));
const DATA_ERROR = FORM.box.text;
const SKY_BLUE = FORM.window.background;
const CLIENT = FORM.window.client;
const control = (name) => FORM.controls.find((c) => c.name === name);
const ANSWER = control("Label5");
const ANSWER_LINES = 4;  // "Ответ:" and the x-, y- and z-lines

// Left, top, width, height at 96 pixels per inch; null where the size
// follows from the font at hand rather than from the layout.
const LAYOUT = FORM.controls.map((c) => [c.name, c.rect[0], c.rect[1], c.sizing === "widthAndHeight" ? null : c.rect[2],
  c.rect[3]]);

let server;
let browser;

serveForTests(WEB_DIR, (s, b) => {
  server = s;
  browser = b;
});

// The two screens the page is made for: a desktop browser, where the form
// stands at its designed size, and a phone held upright, where it fills the
// width but for 8 px on either side.
const DESKTOP = { width: 1280, height: 800 };
const PHONE = { width: 390, height: 844 };
const [FORM_WIDTH, FORM_HEIGHT] = CLIENT;

// A fresh page in its own context; locale is the browser's language.
async function openPage(locale = "en-US", viewport = DESKTOP) {
  const context = await browser.newContext({ locale, viewport, deviceScaleFactor: 1 });
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  const requests = [];
  page.on("request", (r) => requests.push(r.url()));
  await page.goto(server.origin + "/");
  await page.waitForFunction(() => document.activeElement && document.activeElement.id === "Edit1");
  page.errors = errors;
  page.requests = requests;
  return page;
}

const focused = (page) => page.evaluate(() => document.activeElement.id);
const answerText = (page) => page.evaluate(() => document.getElementById("Label5").textContent);
const boxOpen = (page) => page.evaluate(() => document.getElementById("Box").open);
const rectOf = (page, id) =>
  page.evaluate((id) => {
    const r = document.getElementById(id).getBoundingClientRect();
    return { left: r.left, top: r.top, width: r.width, height: r.height };
  }, id);
// The same, measured from the form's top left corner.
const formRectOf = (page, id) =>
  page.evaluate((id) => {
    const f = document.getElementById("Form1").getBoundingClientRect();
    const r = document.getElementById(id).getBoundingClientRect();
    return { left: r.left - f.left, top: r.top - f.top, width: r.width, height: r.height };
  }, id);

// Types the twelve texts from Edit1 on, with Tab between the fields, and
// ends with the focus on the button.
async function typeSystem(page, texts) {
  await page.getByRole("textbox", { name: "a1", exact: true }).focus();
  for (const text of texts) {
    if (text !== "") await page.keyboard.type(text);
    await page.keyboard.press("Tab");
  }
  assert.equal(await focused(page), "Button1");
}

// Solving is synchronous once the module is in; the box or the label shows
// the outcome before the key event returns.
async function pressButton(page, key = "Enter") {
  await page.keyboard.press(key);
  await page.waitForFunction(() => document.getElementById("Box").open || document.getElementById("Label5").textContent !== "" );
}

const answer = (x, y, z) => `Ответ:\nx=${x}\ny=${y}\nz=${z}`;
const row = (s) => s.split(" ");

test("a table of systems typed into the fields gives the desktop answers and data errors", async (t) => {
  // [name, browser language, twelve texts, shown answer or DATA_ERROR]
  const cases = [
    ["integers", "en-US", row("1 1 1 6 1 -1 1 2 2 1 -1 1"), answer(1, 2, 3)],
    ["fifteen digits with the point", "en-US", row("3 0 0 1 0 1 0 1 0 0 1 1"), answer("0.333333333333333", 1, 1)],
    ["fifteen digits with the comma", "ru-RU", row("3 0 0 1 0 1 0 1 0 0 1 1"), answer("0,333333333333333", 1, 1)],
    ["the comma read under a comma language", "ru-RU", row("1,5 0 0 2,25 0 1 0 2 0 0 1 3"), answer("1,5", 2, 3)],
    ["blanks around numbers, signs, exponents", "en-US", ["  2 ", "+0", "0", "1e1", "0", "-4", "0", "2.", "0", "0", ".5", "-0.25"],
      answer(5, "-0.5", "-0.5")],
    ["the point under a comma language", "ru-RU", row("1.5 0 0 1 0 1 0 1 0 0 1 1"), DATA_ERROR],
    ["the comma under a point language", "en-US", row("1,5 0 0 1 0 1 0 1 0 0 1 1"), DATA_ERROR],
    ["a zero determinant", "en-US", row("1 2 3 1 2 4 6 2 1 1 1 1"), DATA_ERROR],
    ["a coefficient beyond the double range", "en-US", row("1e309 0 0 1 0 1 0 1 0 0 1 1"), DATA_ERROR],
    ["a letter", "en-US", row("1 0 0 1 0 1 0 x 0 0 1 1"), DATA_ERROR],
  ];
  for (const [name, locale, texts, expected] of cases) {
    await t.test(name, async () => {
      const page = await openPage(locale);
      assert.equal(await page.evaluate(() => navigator.languages[0]), locale);
      await typeSystem(page, texts);
      await pressButton(page);
      if (expected === DATA_ERROR) {
        assert.equal(await boxOpen(page), true, "the data-error box opens");
        assert.equal(await page.locator("#BoxMessage").textContent(), DATA_ERROR);
        assert.equal(await answerText(page), "");
      } else {
        assert.equal(await boxOpen(page), false, "no data-error box");
        assert.equal(await answerText(page), expected);
      }
      assert.deepEqual(page.errors, []);
      await page.context().close();
    });
  }
});

test("a field of 100,000 characters goes to the solver whole", async () => {
  const page = await openPage("en-US");
  await page.context().grantPermissions(["clipboard-read", "clipboard-write"]);
  // 99,999 leading zeros and a 2: only the whole text reads as 2. Most of
  // it arrives by Ctrl+V, the key a user would press for so long a text.
  await page.evaluate((text) => navigator.clipboard.writeText(text), "0".repeat(99996));
  await page.keyboard.type("000");
  await page.keyboard.press("Control+V");
  await page.keyboard.type("2");
  assert.equal(await page.getByRole("textbox", { name: "a1", exact: true }).evaluate((e) => e.value.length), 100000);
  await page.keyboard.press("Tab");
  for (const text of row("0 0 1 0 1 0 1 0 0 1 2")) {
    await page.keyboard.type(text);
    await page.keyboard.press("Tab");
  }
  await pressButton(page);
  assert.equal(await answerText(page), answer("0.5", 1, 2));
  const field = await rectOf(page, "Edit1");
  assert.equal(field.width, 26, "the long text scrolls inside the field");
  await page.context().close();
});

test("the separator follows the browser's first language and its change notice", async () => {
  const page = await openPage("ru-RU");
  const cdp = await page.context().newCDPSession(page);
  const userAgent = await page.evaluate(() => navigator.userAgent);
  await cdp.send("Network.setUserAgentOverride", { userAgent, acceptLanguage: "en-US" });
  assert.equal(await page.evaluate(() => navigator.languages[0]), "en-US");
  // Intl's default locale stays Russian: the page must read the language
  // itself rather than take Intl's default.
  assert.equal(await page.evaluate(() => new Intl.NumberFormat().formatToParts(1.5)[1].value), ",");
  // The browser sends the notice when the user changes the preference; the
  // protocol's override does not, so the test sends it on its behalf.
  const fired = await page.evaluate(
    () =>
      new Promise((resolve) => {
        let seen = false;
        addEventListener("languagechange", () => (seen = true), { once: true });
        setTimeout(() => {
          if (!seen) dispatchEvent(new Event("languagechange"));
          resolve(seen);
        }, 100);
      }));
  await typeSystem(page, row("1.5 0 0 3 0 1 0 2 0 0 1 3"));
  await pressButton(page);
  assert.equal(await answerText(page), answer(2, 2, 3), `point read after the change (browser fired the event: ${fired})`);
  await cdp.send("Network.setUserAgentOverride", { userAgent, acceptLanguage: "de-DE" });
  await page.evaluate(() => dispatchEvent(new Event("languagechange")));
  await page.keyboard.press("Enter");
  assert.equal(await boxOpen(page), true, "under German the point is no longer the separator");
  await page.context().close();
});

test("Tab and Shift+Tab cycle through the fields and the button and wrap at both ends", async () => {
  const page = await openPage();
  const order = [];
  for (let i = 0; i < 13; ++i) {
    await page.keyboard.press("Tab");
    order.push(await focused(page));
  }
  assert.deepEqual(order, ["Edit2", "Edit3", "Edit4", "Edit5", "Edit6", "Edit7", "Edit8", "Edit9", "Edit10", "Edit11",
    "Edit12", "Button1", "Edit1"]);
  await page.keyboard.press("Shift+Tab");
  assert.equal(await focused(page), "Button1", "Shift+Tab in Edit1 goes to the button");
  await page.keyboard.press("Shift+Tab");
  assert.equal(await focused(page), "Edit12");
  for (const chord of ["Control+Tab", "Alt+Tab"]) {
    await page.keyboard.press(chord);
    assert.equal(await focused(page), "Edit12", chord + " does not move the focus");
  }
  await page.context().close();
});

test("arrow keys move the focus only from the button", async () => {
  const page = await openPage();
  await page.keyboard.type("123");
  await page.keyboard.press("ArrowLeft");
  await page.keyboard.press("ArrowDown");
  assert.equal(await focused(page), "Edit1", "inside a field the arrows move the caret");
  // [key, where the focus goes from the button]
  for (const [key, target] of [["ArrowLeft", "Edit12"], ["ArrowUp", "Edit12"], ["ArrowRight", "Edit1"], ["ArrowDown", "Edit1"]]) {
    await page.getByRole("button", { name: "Вычислить" }).focus();
    await page.keyboard.press(key);
    assert.equal(await focused(page), target, key);
  }
  await page.context().close();
});

test("the keyboard selects the whole field, a click selects nothing", async () => {
  const page = await openPage();
  const selection = () => page.evaluate(() => [document.activeElement.selectionStart, document.activeElement.selectionEnd]);
  await page.keyboard.type("123");
  await page.keyboard.press("Tab");
  await page.keyboard.type("45");
  await page.keyboard.press("Shift+Tab");
  assert.deepEqual(await selection(), [0, 3], "Shift+Tab into Edit1 selects its text");
  await page.keyboard.type("7");
  assert.equal(await page.getByRole("textbox", { name: "a1", exact: true }).inputValue(), "7", "typing replaces the selected text");
  await page.getByRole("button", { name: "Вычислить" }).focus();
  await page.keyboard.press("ArrowRight");
  assert.deepEqual(await selection(), [0, 1], "an arrow on the button selects the field it lands on");
  const box = await rectOf(page, "Edit2");
  await page.mouse.click(box.left + 20, box.top + 10);
  assert.equal(await focused(page), "Edit2");
  const [start, end] = await selection();
  assert.equal(start, end, "a click places the caret and selects nothing");
  await page.context().close();
});

test("reactivating the browser window leaves the field's selection as it was", async () => {
  const page = await openPage();
  await page.keyboard.type("12345");
  await page.keyboard.press("ArrowLeft");
  await page.keyboard.press("Shift+ArrowLeft");
  // Headless pages keep the focus unless told to behave like real windows.
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Emulation.setFocusEmulationEnabled", { enabled: false });
  await page.evaluate(() => {
    window.focusEvents = 0;
    document.getElementById("Edit1").addEventListener("focus", () => ++window.focusEvents);
  });
  const other = await page.context().newPage();
  await other.bringToFront();
  await page.bringToFront();
  await page.waitForFunction(() => window.focusEvents > 0);
  assert.deepEqual(await page.evaluate(() => [document.activeElement.id, document.activeElement.selectionStart,
    document.activeElement.selectionEnd]), ["Edit1", 3, 4]);
  await page.context().close();
});

test("the answer label grows and shrinks with its text and never moves", async () => {
  const page = await openPage();
  const start = await formRectOf(page, "Label5");
  assert.deepEqual([start.left, start.top, start.height], [ANSWER.rect[0], ANSWER.rect[1], ANSWER.font.cell],
    "empty, one blank high");
  assert.ok(start.width > 2 && start.width < 6, `empty, one blank wide: ${start.width}`);
  const sizes = [];
  // [texts of a1 .. d3, what the answer must be]
  for (const texts of [row("1 0 0 1 0 1 0 2 0 0 1 3"), row("3 0 0 1 0 1 0 1 0 0 1 1"), row("1 0 0 1 0 1 0 2 0 0 1 3"),
    row("1 0 0 1 0 1 0 2 0 0 1 3")]) {
    await typeSystem(page, texts);
    await page.keyboard.press("Enter");
    sizes.push(await formRectOf(page, "Label5"));
  }
  for (const r of sizes) {
    assert.deepEqual([r.left, r.top, r.height], [ANSWER.rect[0], ANSWER.rect[1], ANSWER_LINES * ANSWER.font.cell],
      "four lines from the label's corner");
  }
  assert.ok(sizes[1].width > sizes[0].width + 40, "a wider answer widens the label");
  assert.deepEqual(sizes[2], sizes[0], "a narrower answer narrows it again");
  assert.deepEqual(sizes[3], sizes[2], "the same system twice changes nothing");
  await page.context().close();
});

test("Enter and Space on the button solve; Enter and Escape in a field do not", async () => {
  const page = await openPage();
  await typeSystem(page, row("1 0 0 1 0 1 0 2 0 0 1 3"));
  await page.getByRole("textbox", { name: "d3", exact: true }).focus();
  for (const key of ["Enter", "Escape"]) {
    await page.keyboard.press(key);
    assert.equal(await answerText(page), "", key + " in a field");
    assert.equal(await boxOpen(page), false);
  }
  await page.getByRole("button", { name: "Вычислить" }).focus();
  await page.keyboard.press("Escape");
  assert.equal(await answerText(page), "", "Escape on the button");
  await page.keyboard.press("Space");
  assert.equal(await answerText(page), answer(1, 2, 3), "Space on the button");
  await page.getByRole("textbox", { name: "a1", exact: true }).focus();
  await page.keyboard.type("2");
  await page.getByRole("button", { name: "Вычислить" }).focus();
  await page.keyboard.press("Enter");
  assert.equal(await answerText(page), answer("0.5", 2, 3), "Enter on the button");
  await page.context().close();
});

test("every way of closing the data-error box keeps the answer and gives the focus back to the button", async (t) => {
  const ways = {
    Enter: (page) => page.keyboard.press("Enter"),
    Space: (page) => page.keyboard.press("Space"),
    Escape: (page) => page.keyboard.press("Escape"),
    "a click on OK": (page) => page.getByRole("button", { name: "OK" }).click(),
    "a click on the close box": (page) => page.locator("#BoxClose").click(),
  };
  for (const [name, close] of Object.entries(ways)) {
    await t.test(name, async () => {
      const page = await openPage();
      await typeSystem(page, row("2 0 0 1 0 1 0 2 0 0 1 3"));
      await pressButton(page);
      const earlier = await answerText(page);
      const size = await rectOf(page, "Label5");
      assert.equal(earlier, answer("0.5", 2, 3));
      await page.getByRole("textbox", { name: "a1", exact: true }).focus();
      await page.keyboard.type("x");
      await page.getByRole("button", { name: "Вычислить" }).focus();
      await page.keyboard.press("Enter");
      assert.equal(await boxOpen(page), true);
      const box = await page.evaluate(() => {
        const d = document.getElementById("Box");
        return {
          modal: d.matches(":modal"),
          role: d.getAttribute("role"),
          caption: document.getElementById("BoxCaption").textContent,
          buttons: Array.from(d.querySelectorAll("button")).map((b) => b.textContent),
          focus: document.activeElement.id,
        };
      });
      assert.deepEqual(box, { modal: true, role: "alertdialog", caption: FORM.box.caption, buttons: [FORM.box.button],
        focus: "BoxOK" });
      await close(page);
      assert.equal(await boxOpen(page), false, "the box is closed");
      assert.equal(await focused(page), "Button1");
      assert.equal(await answerText(page), earlier, "the earlier answer stays");
      assert.deepEqual(await rectOf(page, "Label5"), size, "and keeps its size");
      await page.keyboard.press("Enter");
      assert.equal(await boxOpen(page), true, "Enter at once solves again");
      await page.context().close();
    });
  }
});

test("while the box is open, clicks and keys behind it change nothing", async () => {
  const page = await openPage();
  await page.getByRole("button", { name: "Вычислить" }).click();
  assert.equal(await boxOpen(page), true, "empty fields give the data error");
  assert.equal(await page.evaluate(() => document.getElementById("Label5").getBoundingClientRect().width > 0), true);
  const field = await rectOf(page, "Edit3");
  await page.mouse.click(field.left + 10, field.top + 10);
  await page.keyboard.type("5");
  await page.keyboard.press("Tab");
  assert.equal(await focused(page), "BoxOK", "Tab stays on the box's one button");
  const button = await rectOf(page, "Button1");
  await page.mouse.click(button.left + 5, button.top + 5);
  const values = await page.evaluate(() => Array.from(document.querySelectorAll(".field"), (f) => f.value).join(""));
  assert.equal(values, "", "no field took the typing");
  assert.equal(await boxOpen(page), true);
  assert.equal(await answerText(page), "");
  await page.keyboard.press("Escape");
  assert.equal(await focused(page), "Button1");
  await page.context().close();
});

// The picture: background, the layout's rectangles and the red answer, at
// the designed size on a desktop and grown by one factor on a phone, where
// every rectangle is the layout's times the factor, within 1 px times it.
test("a screenshot shows the layout at its designed pixels, on a phone times one factor", async (t) => {
  const phoneScale = (PHONE.width - 2 * 8) / FORM_WIDTH;
  // [name, viewport, factor, where the form's top left corner must be]
  const screens = [
    ["desktop, centred at 1:1", DESKTOP, 1, [(DESKTOP.width - FORM_WIDTH) / 2, (DESKTOP.height - FORM_HEIGHT) / 2]],
    ["phone, filling the width", PHONE, phoneScale, [8, 8]],
  ];
  for (const [name, viewport, scale, [formLeft, formTop]] of screens) {
    await t.test(name, async () => {
      const page = await openPage("en-US", viewport);
      const form = await rectOf(page, "Form1");
      const near = (a, b, what) => assert.ok(Math.abs(a - b) <= scale, `${what}: ${a}, the layout has ${b}`);
      near(form.left, formLeft, "the form's left");
      near(form.top, formTop, "the form's top");
      near(form.width, FORM_WIDTH * scale, "the form's width");
      near(form.height, FORM_HEIGHT * scale, "the form's height");
      await typeSystem(page, row("3 0 0 1 0 1 0 1 0 0 1 1"));
      await pressButton(page);
      await page.getByRole("textbox", { name: "a1", exact: true }).focus();  // no focus ring on the button
      await page.evaluate(() => document.activeElement.blur());
      // A form centred on an odd number of pixels is painted at the nearest
      // whole pixel.
      const png = await page.screenshot({ clip: { x: Math.round(form.left), y: Math.round(form.top),
        width: Math.round(form.width), height: Math.round(form.height) } });
      if (process.env.SCREENSHOT) {
        require("node:fs").writeFileSync(process.env.SCREENSHOT.replace(/\.png$/, viewport === PHONE ? "-phone.png" : ".png"),
          await page.screenshot());
      }
      const shot = decodePng(png);
      const pixel = (x, y) => Array.from(shot.data.subarray((y * shot.width + x) * 4, (y * shot.width + x) * 4 + 3));
      const isSky = (x, y) => pixel(x, y).join() === SKY_BLUE.join();

      assert.ok(Math.abs(shot.width - FORM_WIDTH * scale) <= 1, `the picture is ${shot.width} wide`);
      assert.deepEqual(pixel(2, 2), SKY_BLUE, "the client area is sky blue");
      assert.deepEqual(pixel(shot.width - 5, shot.height - 5), SKY_BLUE);
      assert.deepEqual(pixel(Math.round(250 * scale), Math.round(270 * scale)), SKY_BLUE, "beside the answer");

      const drawn = [];
      for (const [id, left, top, width, height] of LAYOUT) {
        const r = await formRectOf(page, id);
        const h = id === ANSWER.name ? ANSWER_LINES * ANSWER.font.cell : height;
        near(r.left, left * scale, `${id} left`);
        near(r.top, top * scale, `${id} top`);
        if (width !== null) near(r.width, width * scale, `${id} width`);
        near(r.height, h * scale, `${id} height`);
        if (id.startsWith("Edit") && scale === 1) assert.deepEqual([r.width, r.height], [width, height], `${id}'s border box`);
        drawn.push({ id, left: left * scale, top: top * scale, right: (width === null ? r.left + r.width : (left + width) * scale),
          bottom: (top + h) * scale });
      }
      // Nothing is drawn outside the controls' rectangles (1 px of slack, times
      // the factor, for the text's anti-aliasing).
      const slack = Math.ceil(scale);
      for (let y = 0; y < shot.height; ++y) {
        for (let x = 0; x < shot.width; ++x) {
          if (isSky(x, y)) continue;
          const owner = drawn.find((d) => x >= d.left - slack && x < d.right + slack && y >= d.top - slack && y < d.bottom + slack);
          assert.ok(owner, `pixel ${x},${y} (${pixel(x, y)}) lies outside every control of the layout`);
        }
      }
      // The fields and the button are drawn at their rectangles: sky blue just
      // outside each edge, something else just inside. A pixel that an edge
      // cuts through is left out.
      for (const [id, left, top, width, height] of LAYOUT.filter(([id]) => id.startsWith("Edit") || id === "Button1")) {
        const [x0, y0, x1, y1] = [left * scale, top * scale, (left + width) * scale, (top + height) * scale];
        const midX = Math.floor((x0 + x1) / 2);
        const midY = Math.floor((y0 + y1) / 2);
        for (const [x, y, outside] of [[Math.floor(x0) - 1, midY, true], [Math.floor(x0) + 1, midY, false],
          [Math.ceil(x1), midY, true], [Math.ceil(x1) - 2, midY, false], [midX, Math.floor(y0) - 1, true],
          [midX, Math.floor(y0) + 1, false], [midX, Math.ceil(y1), true], [midX, Math.ceil(y1) - 2, false]]) {
          assert.equal(isSky(x, y), outside, `${id}: pixel ${x},${y} ${outside ? "outside" : "inside"} its rectangle`);
        }
      }
      // The answer is red, and all the red is inside the answer label.
      const label = await formRectOf(page, "Label5");
      let red = null;
      for (let y = 0; y < shot.height; ++y) {
        for (let x = 0; x < shot.width; ++x) {
          const [r, g, b] = pixel(x, y);
          if (r === 255 && g === 0 && b === 0) {
            red = red || { left: x, top: y, right: x, bottom: y };
            red.left = Math.min(red.left, x);
            red.right = Math.max(red.right, x);
            red.top = Math.min(red.top, y);
            red.bottom = Math.max(red.bottom, y);
          }
        }
      }
      assert.ok(red, "the answer shows pure #FF0000 pixels");
      assert.ok(red.left >= label.left && red.top >= label.top && red.right < label.left + label.width + 1 &&
        red.bottom < label.top + label.height, `red ${JSON.stringify(red)} lies inside the label ${JSON.stringify(label)}`);
      assert.ok(red.bottom - red.top > 40 * scale, "all four lines are red");
      await page.context().close();
    });
  }
});

test("the page names itself, its language, its icon and its fields, and loads only its own files", async () => {
  const page = await openPage();
  assert.equal(await page.title(), FORM.window.title);
  assert.equal(await page.evaluate(() => document.documentElement.lang), "ru");
  const icon = await page.evaluate(() => document.querySelector("link[rel=icon]").href);
  const response = await page.request.get(icon);
  assert.equal(response.status(), 200);
  const picture = decodePng(await response.body());
  assert.deepEqual([picture.width, picture.height], [32, 32]);
  await page.waitForLoadState("networkidle");
  const elsewhere = page.requests.filter((url) => !url.startsWith(server.origin + "/"));
  assert.deepEqual(elsewhere, [], "the page asks for nothing but its own files");
  const names = ["a1", "b1", "c1", "d1", "a2", "b2", "c2", "d2", "a3", "b3", "c3", "d3"];
  for (let i = 0; i < 12; ++i) {
    assert.equal(await page.getByRole("textbox", { name: names[i], exact: true }).getAttribute("id"), "Edit" + (i + 1));
  }
  assert.equal(await page.getByRole("button", { name: "Вычислить" }).getAttribute("id"), "Button1");
  const font = await page.evaluate(() => getComputedStyle(document.body).fontFamily);
  assert.ok(font.startsWith(FORM.window.face + ","), font);
  await page.context().close();
});

// PNG decoding for the screenshots: 8-bit RGB(A) or grey, no interlace.
function decodePng(buffer) {
  const zlib = require("node:zlib");
  let at = 8;
  let width = 0;
  let height = 0;
  let type = 0;
  const idat = [];
  while (at < buffer.length) {
    const length = buffer.readUInt32BE(at);
    const kind = buffer.toString("latin1", at + 4, at + 8);
    const data = buffer.subarray(at + 8, at + 8 + length);
    if (kind === "IHDR") {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      type = data[9];
      if (data[8] !== 8 || data[12] !== 0) throw new Error("unsupported PNG");
    } else if (kind === "IDAT") {
      idat.push(data);
    }
    at += 12 + length;
  }
  const channels = { 0: 1, 2: 3, 6: 4 }[type];
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    for (let x = 0; x < stride; ++x) {
      const value = raw[y * (stride + 1) + 1 + x];
      const a = x >= channels ? rows[y * stride + x - channels] : 0;
      const b = y > 0 ? rows[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? rows[(y - 1) * stride + x - channels] : 0;
      let predicted = 0;
      if (filter === 1) predicted = a;
      else if (filter === 2) predicted = b;
      else if (filter === 3) predicted = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c;
        const pa = Math.abs(p - a);
        const pb = Math.abs(p - b);
        const pc = Math.abs(p - c);
        predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      rows[y * stride + x] = (value + predicted) & 255;
    }
  }
  const data = Buffer.alloc(width * height * 4);
  for (let i = 0; i < width * height; ++i) {
    for (let k = 0; k < 3; ++k) data[i * 4 + k] = rows[i * channels + (channels === 1 ? 0 : k)];
    data[i * 4 + 3] = channels === 4 ? rows[i * channels + 3] : 255;
  }
  return { width, height, data };
}
