# The page for everyone who opens it, in headless Chromium: swipes at a
# phone's size, the wheel, taps and clicks on the key-help bar's key
# names, print read back from the PDF, the browser's find (by a link to
# the text), scripts off, the accessibility tree and the live region,
# keys before the first frame and behind the Enter that starts again, the
# focus shown, no work while it waits, zoom and a phone on its side, and
# the Content-Security-Policy it works under, served as a header.
import base64
import os
import subprocess
import tempfile
import time
import urllib.parse

from page_driver import WAIT, Page, after, check, differences, serve, settles_on

HERE = os.path.dirname(os.path.abspath(__file__))
BAR_WORDS = {"Up": "up", "Down": "down", "PageUp": "pgup", "PageDown": "pgdn", "Home": "home", "End": "end"}


def manual_rows():
    """The manual's rows, 1 on, as the page's build reads them."""
    with open(os.path.join(HERE, "..", "..", "document", "manual.txt")) as f:
        return f.read().split("\n")[:-1]


def text_rows():
    """The rows that hold text, in order, their spaces as one: what every
    whole-manual view must give."""
    return lines("\n".join(manual_rows()))


def lines(text):
    """A text's lines that hold text, their spaces as one."""
    return [" ".join(r.split()) for r in text.split("\n") if r.strip()]


def first_difference(got, want):
    for i, (g, w) in enumerate(zip(got, want)):
        if g != w:
            return "row %d of those with text: got [%s], want [%s]" % (i + 1, g, w)
    if len(got) != len(want):
        return "%d rows with text, want %d" % (len(got), len(want))
    return ""


def rows_made(page):
    """Waits (bounded) until the page has made the manual's rows, which it
    does a page of the manual a task once the first frame is drawn."""
    page.b.evaluate("""new Promise(done => { const w = () => document.getElementById("manual").className === "rows" ?
      done(true) : setTimeout(w, 10); w(); })""")


def settled(page):
    """Waits for two frames: a resize the page is told of has been handled."""
    page.b.evaluate("new Promise(done => requestAnimationFrame(() => requestAnimationFrame(() => done(true))))")


def box(page, js):
    return page.b.evaluate("(() => { const r = (%s).getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; })()" % js)


def bar_word_at(page, word):
    """Where the middle of a word of the key-help bar is, in the window."""
    left, top, width, height = box(page, "document.getElementById('screen').lastElementChild")
    text = page.b.evaluate("document.getElementById('screen').lastElementChild.textContent")
    at = text.index(" " + word + ",") + 1 if " " + word + "," in text else text.index(" " + word + " ") + 1
    return left + (at + len(word) / 2) * width / len(text), top + height / 2


def touch(page, kind, x, y):
    points = [] if kind == "touchEnd" else [{"x": x, "y": y}]
    page.b.call("Input.dispatchTouchEvent", type=kind, touchPoints=points)


def phone(page, width=390, height=844):
    page.b.call("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=3, mobile=True)
    page.b.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=1)


def desk(page):
    page.b.call("Emulation.setTouchEmulationEnabled", enabled=False)
    page.b.call("Emulation.clearDeviceMetricsOverride")


def touches(page):
    """At a phone's size: a tap on each key name of the bar acts as that
    key, Esc too; a swipe moves by rows as the finger moves, both ways.
    (A tap right behind a swipe stops the swipe's fling, as it does in
    Chromium for a person too, and gives no click: the taps come first.)"""
    phone(page)
    page.open()
    done = []
    for word in ("End", "Up", "PageUp", "Down", "Home", "PageDown", "Down"):
        x, y = bar_word_at(page, word)
        touch(page, "touchStart", x, y)
        touch(page, "touchEnd", 0, 0)
        done.append(BAR_WORDS[word])
        check("touch: a tap on %s on the bar" % word, settles_on(page, after(done)))
    # A finger on the space before a word is on the word.
    left, top, width, height = box(page, "document.getElementById('screen').lastElementChild")
    text = page.b.evaluate("document.getElementById('screen').lastElementChild.textContent")
    touch(page, "touchStart", left + (text.index(" Home,") + 0.5) * width / len(text), top + height / 2)
    touch(page, "touchEnd", 0, 0)
    done.append("home")
    check("touch: a tap on the space before Home", settles_on(page, after(done)))
    left, top, width, height = box(page, "document.getElementById('screen')")
    row = height / 25
    x, y = left + width / 2, top + 12 * row
    touch(page, "touchStart", x, y)
    for step in range(1, 7):  # up three rows, half a row at a time
        touch(page, "touchMove", x, y - step * row / 2)
    touch(page, "touchEnd", 0, 0)
    done += ["down"] * 3
    check("touch: a swipe up by three rows moves three rows on", settles_on(page, after(done)))
    touch(page, "touchStart", x, y)
    for step in range(1, 5):
        touch(page, "touchMove", x, y + step * row / 2)
    touch(page, "touchEnd", 0, 0)
    done += ["up"] * 2
    check("touch: a swipe down by two rows moves two rows back", settles_on(page, after(done)))
    # A long swipe: the finger goes on past the screen's top edge.
    touch(page, "touchStart", x, top + 22 * row)
    for step in range(1, 61):
        touch(page, "touchMove", x, top + 22 * row - step * row / 2)
    touch(page, "touchEnd", 0, 0)
    done += ["down"] * 30
    check("touch: a swipe up by thirty rows, on past the screen's edge, moves thirty rows on",
          settles_on(page, after(done)))
    page.open()
    x, y = bar_word_at(page, "Esc")
    touch(page, "touchStart", x, y)
    touch(page, "touchEnd", 0, 0)
    check("touch: a tap on Esc on the bar leaves", "" if page.b.evaluate("%s('state', 'ended').then(() => true)" % WAIT)
          else "not ended")
    desk(page)


def clicks_and_wheel(page):
    """With the mouse: a click on each key name of the bar acts as that key,
    one on any other word does nothing; the wheel moves three rows a notch
    both ways, and a trackpad's small steps add up; over the bars it is the
    page's."""
    page.open()
    done = []
    for word in ("PageDown", "Down", "End", "Up", "PageUp", "Home", "Down"):
        x, y = bar_word_at(page, word)
        for kind in ("mousePressed", "mouseReleased"):
            page.b.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left", clickCount=1)
        done.append(BAR_WORDS[word])
        check("mouse: a click on %s on the bar" % word, settles_on(page, after(done)))
    x, y = bar_word_at(page, "Press")
    frames = page.data("frames")
    for kind in ("mousePressed", "mouseReleased"):
        page.b.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left", clickCount=1)
    page.press("down")  # the frame that comes is this key's, and none before it
    done.append("down")
    check("mouse: a click on another word of the bar does nothing",
          differences(page.screen(), after(done)) or
          ("" if int(page.data("frames")) == int(frames) + 1 else "frames %s then %s" % (frames, page.data("frames"))))
    x, y = bar_word_at(page, "Esc")
    for kind in ("mousePressed", "mouseReleased"):
        page.b.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left", clickCount=1)
    check("mouse: a click on Esc on the bar leaves",
          "" if page.b.evaluate("%s('state', 'ended').then(() => true)" % WAIT) else "not ended")
    page.open()
    left, top, width, height = box(page, "document.getElementById('screen')")
    x, y = left + width / 2, top + height / 2

    def wheel(dy):
        page.b.call("Input.dispatchMouseEvent", type="mouseWheel", x=x, y=y, deltaX=0, deltaY=dy)

    wheel(100)
    check("wheel: a notch down moves three rows on", settles_on(page, after(["down"] * 3)))
    wheel(-100)
    wheel(-100)
    check("wheel: two notches up move six rows back, to the start", settles_on(page, after([])))
    wheel(200)
    for _ in range(10):
        wheel(10)
    check("wheel: ten steps of a tenth of a notch add up to three rows", settles_on(page, after(["down"] * 9)))
    bx, by = bar_word_at(page, "Press")
    frames = page.data("frames")
    page.b.call("Input.dispatchMouseEvent", type="mouseWheel", x=bx, y=by, deltaX=0, deltaY=100)
    page.press("down")  # the frame that comes is this key's, and none before it
    check("wheel: over the key-help bar it leaves the reader alone (it scrolls the page, when zoom makes it larger)",
          differences(page.screen(), after(["down"] * 10)) or
          ("" if int(page.data("frames")) == int(frames) + 1 else "frames %s then %s" % (frames, page.data("frames"))))


def early_keys(page):
    """A key pressed once the page's scripts have run, before the first
    frame, is kept and read; so is one right behind the Enter that starts
    again."""
    script = page.b.call("Page.addScriptToEvaluateOnNewDocument", source="""
      document.addEventListener("DOMContentLoaded", () => {
        const s = document.getElementById("screen");
        window.__framesAtKey = s.dataset.frames;
        s.dispatchEvent(new KeyboardEvent("keydown", {key: "ArrowDown", code: "ArrowDown", bubbles: true, cancelable: true}));
      });""")["identifier"]
    try:
        page.b.navigate(page.url)
        check("keys: Down at DOMContentLoaded, before the first frame, is read",
              settles_on(page, after(["down"])) or
              ("" if page.b.evaluate("window.__framesAtKey") == "0" else
               "the key came after frame %s" % page.b.evaluate("window.__framesAtKey")))
    finally:
        page.b.call("Page.removeScriptToEvaluateOnNewDocument", identifier=script)
    page.open()
    page.press("pgdn")
    page.press("esc")
    page.wait("state", "ended")
    page.b.evaluate("""(() => { const s = document.getElementById("screen");
      for (const key of ["Enter", "ArrowDown", "ArrowDown", "PageDown"])
        s.dispatchEvent(new KeyboardEvent("keydown", {key, code: key, bubbles: true, cancelable: true})); })()""")
    check("keys: Down, Down, PageDown right behind the Enter that starts again are read",
          settles_on(page, after(["down", "down", "pgdn"])))


def function_keys(page):
    """F1-F12 are the browser's: none is prevented."""
    page.open()
    got = page.b.evaluate("""[...Array(12).keys()].map(i => { const ev = new KeyboardEvent("keydown",
      {key: "F" + (i + 1), bubbles: true, cancelable: true}); document.getElementById("screen").dispatchEvent(ev);
      return ev.defaultPrevented; })""")
    check("keys: F1-F12 are left to the browser", "" if not any(got) else
          "prevented: " + ", ".join("F%d" % (i + 1) for i, p in enumerate(got) if p))


def shot(page, clip):
    return page.b.call("Page.captureScreenshot", format="png", clip=dict(clip, scale=1))["data"]


def focus_and_idle(page):
    """The focus shows; while the page waits it does no work but the
    cursor's blink, at most two style recalculations a second, and none
    when motion is to be reduced. Each over ten seconds."""
    page.open()
    left, top, width, height = box(page, "document.getElementById('screen')")
    edge = {"x": left - 6, "y": top - 6, "width": 12 + width, "height": 10}  # round the title bar's top edge
    focused = shot(page, edge)
    page.b.evaluate("document.activeElement.blur()")
    unfocused = shot(page, edge)
    check("focus: the screen looks otherwise with the focus than without",
          "the same to the pixel" if focused == unfocused else "")
    check("focus: without it, the same each time", "" if unfocused == shot(page, edge) else "differs")
    page.b.evaluate("document.getElementById('screen').focus()")
    page.b.call("Performance.enable")
    for motion in ("no-preference", "reduce"):
        page.b.call("Emulation.setEmulatedMedia", features=[{"name": "prefers-reduced-motion", "value": motion}])
        # Once the page has seen the change (two frames on), its blinks are
        # counted.
        page.b.evaluate("""new Promise(done => requestAnimationFrame(() => requestAnimationFrame(() => {
          if (window.__watch) window.__watch.disconnect();
          window.__blinks = 0;
          window.__watch = new MutationObserver(() => ++window.__blinks);
          window.__watch.observe(document.getElementById("screen"), {attributes: true, attributeFilter: ["class"]});
          done(true); })))""")
        before = {m["name"]: m["value"] for m in page.b.call("Performance.getMetrics")["metrics"]}
        time.sleep(10)  # the time measured over, not a wait for something
        after = {m["name"]: m["value"] for m in page.b.call("Performance.getMetrics")["metrics"]}
        recalcs = after["RecalcStyleCount"] - before["RecalcStyleCount"]
        blinks = page.b.evaluate("window.__blinks")
        task = after["TaskDuration"] - before["TaskDuration"]
        print("     idle, prefers-reduced-motion %s: %d style recalculations, %d blinks, %.3f s of tasks in 10 s"
              % (motion, recalcs, blinks, task))
        if motion == "reduce":
            check("idle: with reduced motion, no blink and no style recalculation in 10 s",
                  "" if recalcs == 0 and blinks == 0 else "%d recalculations, %d blinks" % (recalcs, blinks))
        else:
            check("idle: the cursor blinks, at most two style recalculations a second",
                  "" if 10 <= blinks <= 20 and recalcs <= 20 else "%d recalculations, %d blinks" % (recalcs, blinks))
    page.b.call("Emulation.setEmulatedMedia", features=[])
    page.b.call("Performance.disable")
    settled(page)  # the change of media seen, and its blink started, before Esc
    page.press("esc")
    page.wait("state", "ended")
    page.press("enter")
    page.wait("state", "running")
    blinks = page.b.evaluate("""new Promise(done => { const s = document.getElementById("screen");
      const watch = new MutationObserver(() => { watch.disconnect(); done(true); });
      watch.observe(s, {attributes: true, attributeFilter: ["class"]});
      setTimeout(() => { watch.disconnect(); done(false); }, 3000); })""")
    check("idle: started again, the cursor blinks again", "" if blinks else "no blink in 3 s")
    # Another window takes the system's focus (headless Chromium has no
    # other window to give it to): the browser then tells the screen of a
    # blur, the screen stays the document's focus, and the document no
    # longer has the system's. Then the focus comes back.
    blinks = page.b.evaluate("""new Promise(done => { const s = document.getElementById("screen");
      const count = (ms, then) => { let n = 0; const watch = new MutationObserver(() => ++n);
        watch.observe(s, {attributes: true, attributeFilter: ["class"]});
        setTimeout(() => { watch.disconnect(); then(n); }, ms); };
      document.hasFocus = () => false;
      s.dispatchEvent(new FocusEvent("blur"));
      window.dispatchEvent(new FocusEvent("blur"));
      count(2000, away => { delete document.hasFocus;
        s.dispatchEvent(new FocusEvent("focus"));
        window.dispatchEvent(new FocusEvent("focus"));
        count(2000, back => done([away, back])); }); })""")
    check("idle: with the window in the background, no blink; in front again, the blink",
          "" if blinks[0] == 0 and blinks[1] > 0 else "%d blinks away, %d back, in 2 s each" % tuple(blinks))


def whole_manual(page):
    """Print gives the manual's 11 pages, every row in order, black on
    white, no bars; copying all the page copies the whole manual; the accessibility tree holds every row in order; a link
    to a row's text (the browser's find) brings the reader to it."""
    page.open()
    rows_made(page)
    pdf = base64.b64decode(page.b.call("Page.printToPDF", timeout=60)["data"])
    with tempfile.NamedTemporaryFile(suffix=".pdf") as f:
        f.write(pdf)
        f.flush()
        text = subprocess.run(["pdftotext", "-layout", f.name, "-"], check=True, capture_output=True,
                              text=True).stdout
    pages = text.rstrip("\f").split("\f")
    check("print: the screen has the focus back after", "" if page.b.evaluate("document.activeElement.id") == "screen"
          else "the focus is on %r" % page.b.evaluate("document.activeElement.tagName"))
    check("print: 11 pages, as the manual is laid out", "" if len(pages) == 11 else "%d pages" % len(pages))
    footers = [p.strip().split("\n")[-1].strip() for p in pages]
    check("print: each page ends with its own footer",
          "" if footers == ["Quillabentrox V3.6 User Manual - Page %d" % n for n in range(1, 12)] else footers)
    check("print: every row of the manual in order, and nothing else",
          first_difference(lines(text.replace("\f", "\n")), text_rows()))
    page.b.call("Emulation.setEmulatedMedia", media="print")
    colours = page.b.evaluate("""[getComputedStyle(document.body).backgroundColor,
      getComputedStyle(document.querySelector("#manual div")).color,
      getComputedStyle(document.getElementById("screen")).display]""")
    page.b.call("Emulation.setEmulatedMedia", media="")
    page.b.evaluate("document.getElementById('screen').focus()")  # print media hid it, so it lost the focus
    check("print: black on white, no screen", "" if colours == ["rgb(255, 255, 255)", "rgb(0, 0, 0)", "none"] else colours)

    # Ctrl+A and Ctrl+C as the browser's own commands.
    page.b.evaluate("""window.__copied = null; document.addEventListener("copy", e => {
      window.__copied = e.clipboardData.getData("text/plain"); }); true""")
    for key, command in (("a", "selectAll"), ("c", "copy")):
        params = {"key": key, "code": "Key" + key.upper(), "modifiers": 2, "commands": [command]}
        page.b.call("Input.dispatchKeyEvent", type="keyDown", **params)
        page.b.call("Input.dispatchKeyEvent", type="keyUp", key=key, code="Key" + key.upper(), modifiers=2)
    copied = page.b.evaluate("window.__copied")
    page.b.evaluate("getSelection().removeAllRanges()")
    check("copy: all the page copies the whole manual, every row in order",
          first_difference(lines(copied or ""), text_rows()))
    left = page.b.evaluate("""(() => { const s = getSelection(), row = document.getElementById("screen").children[3];
      s.selectAllChildren(row);
      let taken = null;
      const see = e => { taken = e.defaultPrevented; };
      document.addEventListener("copy", see);
      document.dispatchEvent(new ClipboardEvent("copy", {clipboardData: new DataTransfer(), bubbles: true, cancelable: true}));
      document.removeEventListener("copy", see);
      s.removeAllRanges();
      return taken === false; })()""")
    check("copy: a selection of a row of the screen copies what it shows", "" if left else "the page took the copy")

    nodes = {n["nodeId"]: n for n in page.b.call("Accessibility.getFullAXTree")["nodes"]}

    def texts(node):
        if node.get("role", {}).get("value") == "StaticText":
            return [] if node.get("ignored") else [node["name"]["value"]]
        return [t for c in node.get("childIds", []) if c in nodes for t in texts(nodes[c])]

    manual = [n for n in nodes.values() if n.get("name", {}).get("value") == "Quillabentrox V3.6 User Manual"]
    got = lines("\n".join(texts(manual[0]))) if manual else []
    check("screen reader: the accessibility tree holds every row of the manual, in order",
          first_difference(got, text_rows()) if manual else "no node named for the manual")
    everything = [t.strip() for n in nodes.values() if not n.get("ignored") and n.get("role", {}).get("value") ==
                  "StaticText" for t in [n["name"]["value"]]]
    check("screen reader: the screen's own rows are not read out as well",
          "" if not any("Press Up, Down" in t for t in everything) else "the key-help bar is in the tree")

    def live_text():
        tree = page.b.call("Accessibility.getFullAXTree")["nodes"]
        by_id = {n["nodeId"]: n for n in tree}
        live = [n for n in tree if any(p["name"] == "live" and p["value"]["value"] == "polite"
                                       for p in n.get("properties", []))]
        if len(live) != 1:
            return None
        return "\n".join(by_id[c]["name"]["value"] for c in live[0].get("childIds", []) if c in by_id and
                         by_id[c].get("role", {}).get("value") == "StaticText")

    rows = manual_rows()
    page.press("down")
    check("screen reader: after Down, the polite live region says the row that came into view",
          "" if live_text() == rows[23].strip() else "said %r, want %r" % (live_text(), rows[23].strip()))
    page.press("pgdn")
    want = "\n".join(r.strip() for r in rows[24:47] if r.strip())
    check("screen reader: after PageDown, the 23 rows that came into view",
          "" if live_text() == want else "said %r" % live_text())
    page.press("esc")
    page.wait("state", "ended")
    check("screen reader: after Esc, the live region says how to start again",
          "" if live_text() == "Start again (Enter)" else "said %r" % live_text())

    # The browser's find reveals a row hidden until found, as a link to a
    # row's text does, followed within the page once its rows are made;
    # the reader then shows it, mid-screen.
    whole = "\n".join(rows).lower()

    def unique(start, end):
        """The first row from start that no other row holds, as a search."""
        return next(r.strip() for r in rows[start - 1:end] if len(r.strip()) > 20 and whole.count(r.strip().lower()) == 1)

    page.b.navigate("about:blank")
    page.open()
    rows_made(page)
    top = 1
    for move in ("down, to near the end", "back up", "nowhere: it is on the screen"):
        words = {"down, to near the end": "Customer Help Desk", "back up": unique(300, 578)}.get(move) or \
            unique(top + 3, top + 22)
        n = next(i for i, r in enumerate(rows) if words in r) + 1
        # "-" and "," mark a text directive's parts: escaped.
        page.b.call("Page.navigate", url=page.url + "#:~:text=" + urllib.parse.quote(words, safe="").replace("-", "%2D"))
        if not n - 22 <= top <= n:
            top = max(1, min(556, n - 11))
        want = after(["home"] + ["pgdn"] * ((top - 1) // 23) + ["down"] * ((top - 1) % 23))
        check("find: a match for %r on row %d moves the reader %s" % (words, n, move), settles_on(page, want))
    page.b.navigate("about:blank")


def no_scripts(page, url=None):
    """With scripts off the page is the whole manual as plain text."""
    url = url or page.url
    page.b.call("Emulation.setScriptExecutionDisabled", value=True)
    try:
        page.b.navigate(url)
        got = page.b.evaluate("document.body.innerText")
        # A drag with the mouse over its first rows selects them.
        left, top, width, height = box(page, "document.querySelector('#manual pre')")
        for kind, x, y in (("mousePressed", left, top + 2), ("mouseMoved", left + 300, top + 200),
                           ("mouseReleased", left + 300, top + 200)):
            page.b.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left", clickCount=1,
                        buttons=0 if kind == "mouseReleased" else 1)
        selected = lines(page.b.evaluate("String(getSelection())"))
    finally:
        page.b.call("Emulation.setScriptExecutionDisabled", value=False)
    check("scripts off: the whole manual as plain text, in order",
          first_difference(lines(got), text_rows()))
    check("scripts off: a drag selects the manual's rows under it",
          "" if len(selected) > 3 and selected[:-1] == text_rows()[:len(selected) - 1] else "selected %r" % selected)


def sizes(page):
    """Zoom (a smaller window of CSS pixels, more device pixels to each)
    and a larger font size enlarge the text, the screen then scrolling
    inside the page; on a phone on its side the screen is as wide as the
    window."""
    page.b.call("Emulation.setDeviceMetricsOverride", width=1280, height=800, deviceScaleFactor=1, mobile=False)
    page.open()
    base = box(page, "document.getElementById('screen')")
    page.b.call("Emulation.setDeviceMetricsOverride", width=640, height=400, deviceScaleFactor=2, mobile=False)
    settled(page)
    zoomed = box(page, "document.getElementById('screen')")
    scroll = page.b.evaluate("[document.scrollingElement.scrollWidth, innerWidth, getComputedStyle(document.body).overflow]")
    check("zoom: 200%% doubles the text's size on the screen (%.0f to %.0f CSS pixels wide)" % (base[2], zoomed[2]),
          "" if abs(zoomed[2] - base[2]) < 0.02 * base[2] else "the screen is not its size before")
    check("zoom: the screen scrolls inside the page, from its left edge",
          "" if scroll[0] > scroll[1] and zoomed[0] >= 0 else scroll)
    # Sideways over the text, the wheel (a trackpad's, or Shift and the
    # wheel) and a finger scroll the page, as anywhere else.

    def sideways(move):
        page.b.evaluate("scrollTo(0, 0)")
        frames = page.data("frames")
        move(400, 150)
        deadline = time.monotonic() + 10
        while page.b.evaluate("scrollX") == 0 and time.monotonic() < deadline:
            time.sleep(0.05)
        got = page.b.evaluate("scrollX")
        return "" if got > 0 and page.data("frames") == frames else "scrollX %d, frames %s then %s" % (
            got, frames, page.data("frames"))

    check("zoom: the wheel sideways over the text scrolls the page, not the reader", sideways(
        lambda x, y: page.b.call("Input.dispatchMouseEvent", type="mouseWheel", x=x, y=y, deltaX=200, deltaY=0)))
    page.b.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=1)

    def swipe_left(x, y):
        touch(page, "touchStart", x, y)
        for step in range(1, 11):
            touch(page, "touchMove", x - step * 30, y)
        touch(page, "touchEnd", 0, 0)

    check("zoom: a finger sideways over the text scrolls the page, not the reader", sideways(swipe_left))
    page.b.call("Emulation.setTouchEmulationEnabled", enabled=False)
    # After Esc the wheel is the page's everywhere: "Start again" is below.
    page.b.evaluate("scrollTo(0, 0)")
    page.press("esc")
    page.wait("state", "ended")
    page.b.call("Input.dispatchMouseEvent", type="mouseWheel", x=320, y=200, deltaX=0, deltaY=200)
    deadline = time.monotonic() + 10
    while page.b.evaluate("scrollY") == 0 and time.monotonic() < deadline:
        time.sleep(0.05)
    check("zoom: after Esc the wheel over the screen scrolls the page (Start again is below it)",
          "" if page.b.evaluate("scrollY") > 0 else "the page did not scroll")
    # The window moved to a screen of twice the density (its size in CSS
    # pixels the same), then made narrower: no zoom, so the screen still
    # fits the window.
    page.b.call("Emulation.setDeviceMetricsOverride", width=1280, height=800, deviceScaleFactor=1, mobile=False)
    page.open()
    page.b.call("Emulation.setDeviceMetricsOverride", width=1280, height=800, deviceScaleFactor=2, mobile=False)
    settled(page)
    page.b.call("Emulation.setDeviceMetricsOverride", width=1200, height=800, deviceScaleFactor=2, mobile=False)
    settled(page)
    moved = box(page, "document.getElementById('screen')")
    check("a denser screen, then a narrower window: the text its size before, the screen in the window",
          "" if abs(moved[2] - base[2]) < 0.02 * base[2] and moved[2] <= 1200 else "%.0f then %.0f" % (base[2], moved[2]))
    page.b.call("Emulation.setDeviceMetricsOverride", width=1280, height=800, deviceScaleFactor=1, mobile=False)
    page.b.call("Page.setFontSizes", fontSizes={"standard": 32})
    page.open()
    larger = box(page, "document.getElementById('screen')")
    page.b.call("Page.setFontSizes", fontSizes={"standard": 16})
    check("font size: twice the reader's font size, twice the text",
          "" if abs(larger[2] - 2 * base[2]) < 0.02 * base[2] else "%.0f then %.0f" % (base[2], larger[2]))
    phone(page, 844, 390)
    page.open()
    side = box(page, "document.getElementById('screen')")
    check("phone on its side: the screen as wide as the window",
          "" if 0.95 * 844 <= side[2] <= 844 and side[0] >= 0 else side)
    # The bar is then below the window: a swipe on the title bar scrolls
    # the page to it, and a tap on it works.
    x, y = side[0] + side[2] / 2, side[1] + side[3] / 50
    touch(page, "touchStart", x, y)
    for step in range(1, 11):
        touch(page, "touchMove", x, y - step * 30)
    touch(page, "touchEnd", 0, 0)
    # Until the page stops moving (a tap during the fling only stops it).
    deadline, still, was = time.monotonic() + 10, 0, None
    while still < 5 and time.monotonic() < deadline:
        now = page.b.evaluate("scrollY")
        still = still + 1 if now == was else 0
        was = now
        time.sleep(0.05)
    bar = box(page, "document.getElementById('screen').lastElementChild")
    check("phone on its side: a swipe on the title bar scrolls the page to the key-help bar",
          "" if bar[1] + bar[3] <= 390 + 0.5 else "the bar's bottom at %.0f of 390" % (bar[1] + bar[3]))
    x, y = bar_word_at(page, "Down")
    touch(page, "touchStart", x, y)
    touch(page, "touchEnd", 0, 0)
    check("phone on its side: then a tap on Down on the bar", settles_on(page, after(["down"])))
    # After Esc a swipe on the text scrolls the page: Start again is below.
    page.b.evaluate("scrollTo(0, 0)")
    page.press("esc")
    page.wait("state", "ended")
    touch(page, "touchStart", 422, 300)
    for step in range(1, 11):
        touch(page, "touchMove", 422, 300 - step * 20)
    touch(page, "touchEnd", 0, 0)
    deadline = time.monotonic() + 10
    while page.b.evaluate("scrollY") == 0 and time.monotonic() < deadline:
        time.sleep(0.05)
    check("phone on its side: after Esc a swipe on the text scrolls the page (Start again is below it)",
          "" if page.b.evaluate("scrollY") > 0 else "the page did not scroll")
    desk(page)


def phone_shot(page, path):
    """A screenshot on a phone held upright (the README's docs/web-phone.png)."""
    page.b.call("Emulation.setDeviceMetricsOverride", width=390, height=844, deviceScaleFactor=2, mobile=True)
    page.b.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=1)
    page.open()
    with open(path, "wb") as f:
        f.write(base64.b64decode(page.b.call("Page.captureScreenshot", format="png")["data"]))
    desk(page)


def policy(page, folder, name):
    """The Content-Security-Policy the page works under, served as a
    header from 127.0.0.1; one without WebAssembly is not enough, nor is
    default-src 'self', and the page then shows the manual as plain text."""
    import importlib.util
    found = importlib.util.spec_from_file_location("csp", os.path.join(HERE, "..", "..", "console", "web", "csp.py"))
    csp = importlib.util.module_from_spec(found)
    found.loader.exec_module(csp)
    with open(os.path.join(folder, name), encoding="utf-8") as f:
        text = f.read()
    chosen = {}
    server = serve(folder, lambda path: {"Content-Security-Policy": chosen["policy"]})
    watch = page.b.call("Page.addScriptToEvaluateOnNewDocument", source="""window.__violations = [];
      document.addEventListener("securitypolicyviolation", e => window.__violations.push(e.violatedDirective));""")[
        "identifier"]
    try:
        url = "http://127.0.0.1:%d/%s" % (server.server_address[1], name)
        chosen["policy"] = csp.policy(text)
        served = Page(page.b, url)
        served.press("pgdn")
        check("policy: under its own (console/web/csp.py), served as a header, the page runs, with no violation",
              differences(served.screen(), after(["pgdn"])) or
              ("" if page.b.evaluate("window.__violations.length") == 0 else page.b.evaluate("window.__violations")))
        for weaker, query, label in ((csp.policy(text, wasm=False), "strict", "that policy without 'wasm-unsafe-eval'"),
                                     ("default-src 'self'", "self", "default-src 'self'")):
            chosen["policy"] = weaker
            page.b.navigate(url + "?" + query)  # not the copy the browser holds, with the header before
            got = page.b.evaluate("""new Promise(done => { const w = () => !document.documentElement.classList.contains("live") ?
              done([document.getElementById("screen").dataset.frames, document.body.innerText]) : setTimeout(w, 20); w(); })""")
            check("policy: %s is not enough, and the page is the manual as plain text" % label,
                  "" if got[0] == "0" and not first_difference(lines(got[1]), text_rows())
                  else "frames %s; %s" % (got[0], first_difference(lines(got[1]), text_rows())))
    finally:
        page.b.call("Page.removeScriptToEvaluateOnNewDocument", identifier=watch)
        server.shutdown()
