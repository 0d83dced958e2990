// Runs one DOSBox-X session under node, from the WebAssembly build in the
// js-dos package: every file of DIR on drive C, the settings file CONF
// (whose [autoexec] ends by writing DONE.TXT), then every file the session
// wrote or changed back into DIR.
// Usage: node run.cjs EMULATORS-DIR DIR CONF [SECONDS]
// Exit status: 0 when DONE.TXT came, 2 when the emulator failed (a crash:
// worth a retry), 3 when the time ran out.
"use strict";
const fs = require("fs");
const path = require("path");
const [emulatorsDir, dir, confFile, seconds = "120"] = process.argv.slice(2);
require(path.resolve(emulatorsDir, "emulators.js"));
const emulators = globalThis.emulators;
emulators.pathPrefix = path.resolve(emulatorsDir) + "/";

function fail(status, why) {
  process.stderr.write(why + "\n");
  process.exit(status);
}
// The WebAssembly build says so on the console when it crashes, and stops.
for (const method of ["log", "warn", "error"]) {
  const write = console[method].bind(console);
  console[method] = (...args) => {
    const text = args.map(String).join(" ");
    if (/Backend crashed|RuntimeError/.test(text)) fail(2, "emulator crashed: " + text);
    if (process.env.QDOC_DOSBOX_X_LOG) write(...args);
  };
}
process.on("uncaughtException", (e) => fail(2, "emulator failed: " + (e && e.stack ? e.stack : e)));
process.on("unhandledRejection", (e) => fail(2, "emulator failed: " + (e && e.stack ? e.stack : e)));

(async () => {
  const names = fs.readdirSync(dir).filter((f) => fs.statSync(path.join(dir, f)).isFile());
  const before = new Map(names.map((f) => [f.toUpperCase(), fs.readFileSync(path.join(dir, f))]));
  const files = names.map((f) => ({ path: f.toUpperCase(), contents: new Uint8Array(before.get(f.toUpperCase())) }));
  const conf = fs.readFileSync(confFile, "utf8");
  const ci = await emulators.dosboxXNode([...files, { dosboxConf: conf, jsdosConf: { version: "8" } }]);
  const until = Date.now() + Number(seconds) * 1000;
  const present = async () => {
    const tree = await ci.fsTree();
    return new Set((tree.nodes || []).filter((n) => n.nodes === null).map((n) => n.name));
  };
  for (;;) {
    if ((await present()).has("DONE.TXT")) break;
    if (Date.now() > until) fail(3, "the session did not end in " + seconds + " s");
    await new Promise((r) => setTimeout(r, 200));
  }
  if (process.env.QDOC_DOSBOX_X_SHOT) {  // the screen as a picture, to look at by hand
    globalThis.ImageData ??= class { constructor(data, width, height) { Object.assign(this, { data, width, height }); } };
    const shot = await ci.screenshot();
    const rgb = Buffer.alloc(shot.width * shot.height * 3);
    for (let i = 0; i < shot.width * shot.height; ++i)
      for (let c = 0; c < 3; ++c) rgb[3 * i + c] = shot.data[4 * i + c];
    fs.writeFileSync(process.env.QDOC_DOSBOX_X_SHOT, Buffer.concat([Buffer.from(`P6\n${shot.width} ${shot.height}\n255\n`), rgb]));
  }
  for (const name of await present()) {
    if (name.startsWith(".")) continue;
    const contents = Buffer.from(await ci.fsReadFile(name));
    const was = before.get(name);
    if (!was || !was.equals(contents)) fs.writeFileSync(path.join(dir, name), contents);
  }
  process.exit(0);
})().catch((e) => fail(2, "emulator failed: " + (e && e.stack ? e.stack : e)));
