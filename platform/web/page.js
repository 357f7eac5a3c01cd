// poromeki's web page: the loop, the timer and the clock of the web front-end (core.js is its one
// way into the core), the canvas it draws on, the saver (full screen or the clock covering the
// page, the screen kept awake where the browser can, the tune), the settings form and its file,
// and the texts in the browser's language.
import * as core from "./core.js";

const SETTINGS_FILE = "/poromeki/ポロメキ.ini";  // the settings file in the memory file system
const IMPORT_FILE = "/poromeki/import.ini";  // a file to import, before it is taken
const STORED_FILE = "poromeki.ini";  // its bytes in localStorage (one char per byte)
const STORED_IDLE = "poromeki.idle";  // the idle start: minutes, 0 for off
const ADDRESS_KEYS = ["mode", "interval", "step", "music", "fire"];
const byId = (id) => document.getElementById(id);
const japanese = /^ja\b/i.test(navigator.language || "");
const pageTexts = {
  start: ["Start the saver", "セーバーを開始"],
  startNote: ["Full screen with its tune; a key, a click, a touch or moving the pointer ends it. S starts it too.",
    "全画面で曲とともに表示します。キー、クリック、タッチ、ポインターの移動で終わります。S キーでも開始します。"],
  idleNote: ["Started by itself, the clock covers the page and plays silent: a browser gives full screen and sound only after a click or a key.",
    "自動で開始したときは、時計がページを覆い、音は出ません。ブラウザーはクリックかキー操作のあとでなければ全画面表示と音を許さないためです。"],
  idle: ["Start when idle for", "アイドル"], minutes: ["minutes", "分で起動"],
  idleRange: ["Idle time out of range (1 to 1440 minutes)", "アイドル時間範囲エラー(1～1440分)"],
  ok: ["OK", "OK"], saved: ["Saved.", "保存しました。"],
  exportFile: ["Export the settings file", "設定ファイルを書き出す"],
  importFile: ["Import a settings file", "設定ファイルを読み込む"],
  address: ["Not taken from the address: ", "アドレスの指定を使いません: "],
  flag: [" takes 0 or 1", " には 0 か 1 を指定してください"],
  mode: ["mode takes 1, 2 or 3", "mode には 1、2、3 のいずれかを指定してください"],
  twice: [" is given more than once", " が複数回指定されています"],
  unknown: [" is not a setting (mode, interval, step, music, fire)",
    " は設定ではありません (mode, interval, step, music, fire)"],
  version: ["Version ", "バージョン "],
  unkept: ["The browser's storage did not take the settings: they last until the page is closed.",
    "ブラウザーの保存領域に設定を保存できませんでした。ページを閉じるまで有効です。"],
  unreadable: ["The file could not be read as a settings file; the settings are unchanged.",
    "ファイルを設定ファイルとして読めませんでした。設定は変わっていません。"],
  noSettings: ["The file holds none of the settings; the settings are unchanged.",
    "ファイルに設定が１つもありません。設定は変わっていません。"],
  imported: ["Imported: the file gave %1 of the %2 settings; the others are the defaults.",
    "読み込みました: %2 項目のうち %1 項目をファイルから設定し、残りは既定値です。"],
  importedAll: ["Imported: the file gave all %2 settings.", "読み込みました: %2 項目すべてをファイルから設定しました。"],
  narrow: ["The clock does not fit the width of this screen: turn the device, or choose the hours-and-minutes layout.",
    "時計がこの画面の幅に収まりません。端末を横にするか、時分の表示を選んでください。"],
  served: ["Opened as a file, the page cannot run: serve it (make web-serve) and open its address.",
    "ファイルとして開いたページは動きません。make web-serve で配信し、そのアドレスを開いてください。"],
  morning: ["AM", "午前"], afternoon: ["PM", "午後"],
};
const say = (key) => pageTexts[key][japanese ? 1 : 0];

// The browser's storage, which may be switched off or full: then nothing is kept there, and what
// the page was told lasts in memory for the session.
const readStored = (key) => { try { return localStorage.getItem(key); } catch (error) { return null; } };
const keepStored = (key, value) => { try { localStorage.setItem(key, value); return true; } catch (error) { return false; } };

// The canvas: device pixels, the sprites scaled by a whole factor, nearest neighbour.
const stage = byId("stage"), canvas = byId("clock");
let context = null, sprites = [], timer = 0, view = { scale: 1, fits: true, clockHeight: 320 };
let pixelRatio = 0, ratioQuery = null, devicePixelBox = null;
const draw = {
  copyFrame(sprite, x, y, width, height) { if (sprites[sprite]) context.drawImage(sprites[sprite], x, y, width, height); },
  fillBlack(x, y, width, height) { context.fillRect(x, y, width, height); },
};

// The stage's size in device pixels: the resize observer's device-pixel box where the browser
// gives one (so that a sprite pixel is a whole block of screen pixels), else the content box
// times the ratio, rounded to the nearest pixel. A device-pixel box more than a pixel away from
// that (an emulated ratio the box does not follow) is not taken.
function stagePixels(entry, ratio) {
  const box = stage.getBoundingClientRect();
  const near = { width: Math.round(box.width * ratio), height: Math.round(box.height * ratio) };
  if (entry && entry.devicePixelContentBoxSize && entry.devicePixelContentBoxSize[0]) {
    devicePixelBox = entry.devicePixelContentBoxSize[0];
  } else if (entry || ratio !== pixelRatio) {
    devicePixelBox = null;
  }
  if (devicePixelBox && Math.abs(devicePixelBox.inlineSize - near.width) <= 1 &&
      Math.abs(devicePixelBox.blockSize - near.height) <= 1) {
    return { width: devicePixelBox.inlineSize, height: devicePixelBox.blockSize };
  }
  return near;
}
function refit(entry) {
  const ratio = window.devicePixelRatio || 1;
  const size = stagePixels(entry, ratio);
  canvas.width = size.width;
  canvas.height = size.height;
  context = canvas.getContext("2d", { alpha: false });
  context.imageSmoothingEnabled = false;
  context.fillStyle = "#000";
  context.fillRect(0, 0, canvas.width, canvas.height);
  view = core.screen(canvas.width, canvas.height, ratio);
  byId("fit-note").hidden = view.fits;
  // The stage is at least the clock's height (the observer comes back with the new size).
  const least = Math.ceil((view.clockHeight + 1) / ratio) + "px";
  if (stage.style.minHeight !== least) stage.style.minHeight = least;
  if (ratio !== pixelRatio) {  // a new ratio (another screen, a zoom): watch for the next one
    pixelRatio = ratio;
    if (ratioQuery) ratioQuery.removeEventListener("change", onRatio);
    ratioQuery = matchMedia("(resolution: " + ratio + "dppx)");
    ratioQuery.addEventListener("change", onRatio);
  }
  restart();
}
function onRatio() { refit(); }
function watchStage() {
  const observer = new ResizeObserver((entries) => refit(entries[0]));
  try {
    observer.observe(stage, { box: "device-pixel-content-box" });
  } catch (error) {
    observer.observe(stage);  // an engine without the device-pixel box
  }
}

// What the clock shows, as its text alternative: the hour's tens blank as on the clock.
function shownText() {
  const time = core.shownTime();
  if (!time) return "";
  const mode = core.settings("running").layout, twoDigits = (number) => String(number).padStart(2, "0");
  let hour = time.hour;
  if (mode === 1) hour = hour % 12 || 12;
  let text = String(hour).padStart(2, " ") + ":" + twoDigits(time.minute);
  if (mode === 1 || mode === 2) text += ":" + twoDigits(time.second);
  if (mode !== 1) return text;
  const half = say(time.hour < 12 ? "morning" : "afternoon");
  return japanese ? half + text : text + " " + half;
}
function tick() {
  core.tick();
  const text = shownText();
  if (text && canvas.getAttribute("aria-label") !== text) canvas.setAttribute("aria-label", text);
}
// The first tick at once, then one each period; none while the page is hidden.
function restart() {
  clearInterval(timer);
  timer = 0;
  if (document.hidden || !context) return;
  tick();
  timer = setInterval(tick, core.period());
}

// The saver: full screen where the browser gives it (else the clock covering the page), the
// screen kept awake where it can, and the tune, until the user comes back.
let saver = null, wakeLock = null, audio = null, tune = null, tuneSource = null, lastWakeLock = null;
function startSaver(gesture) {
  if (saver) return;
  saver = { gesture, start: null };  // where the pointer is first seen, as the desktops do
  stage.classList.add("cover");
  byId("idle-note").hidden = gesture;
  // The cover alone (no full screen): the page under it shows no scrollbar.
  const coverOnly = () => { if (saver && !document.fullscreenElement) document.documentElement.classList.add("saver"); };
  if (!gesture || !stage.requestFullscreen) {
    coverOnly();
    if (!gesture) return;
  } else {
    try { stage.requestFullscreen().catch(coverOnly); } catch (error) { coverOnly(); }
  }
  if (navigator.wakeLock) navigator.wakeLock.request("screen").then((lock) => {
    lastWakeLock = lock;
    if (saver) wakeLock = lock; else lock.release();
  }, () => {});
  if (core.musicWanted()) playTune();
}
function endSaver() {
  if (!saver) return;
  saver = null;
  stage.classList.remove("cover");
  document.documentElement.classList.remove("saver");
  byId("idle-note").hidden = true;
  if (document.fullscreenElement && document.exitFullscreen) document.exitFullscreen().catch(() => {});
  if (wakeLock) wakeLock.release().catch(() => {});
  wakeLock = null;
  if (tuneSource) tuneSource.stop();
  tuneSource = null;
  idleAgain();
}
async function playTune() {
  audio = audio || new AudioContext();
  audio.resume();
  if (!tune) {
    tune = await fetch("tune.ogg").then((response) => response.arrayBuffer()).then((bytes) => audio.decodeAudioData(bytes))
      .catch(() => null);  // no tune (or no Ogg Vorbis in this browser): the saver goes on silent
  }
  if (!tune || !saver || tuneSource) return;
  tuneSource = audio.createBufferSource();
  tuneSource.buffer = tune;
  tuneSource.loop = true;  // the whole buffer, again and again, without a gap
  tuneSource.connect(audio.destination);
  tuneSource.start();
}
function pointerMoved(event) {
  const at = { x: Math.round(event.screenX), y: Math.round(event.screenY) };
  if (saver && !saver.start) saver.start = at;
  else if (saver && core.moveCloses(saver.start, at)) endSaver();
}

// Starting by itself after the chosen minutes without input.
let idleTimer = 0, idleMinutes = 0;
function idleAgain() {
  clearTimeout(idleTimer);
  if (idleMinutes > 0 && !saver) idleTimer = setTimeout(() => startSaver(false), idleMinutes * 60000);
}

// The settings file: localStorage holds its bytes; the core reads and writes it in the memory
// file system through the settings store.
function fileBytes(path = SETTINGS_FILE) { try { return core.fs().readFile(path); } catch (error) { return null; } }
function keepFile() {  // false when the storage would not take it
  const bytes = fileBytes() || new Uint8Array(0);
  let text = "";
  for (let i = 0; i < bytes.length; i += 8192) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
  return keepStored(STORED_FILE, text);
}
function putFile(path, bytes) {
  core.fs().mkdirTree("/poromeki");
  try { core.fs().unlink(path); } catch (error) { /* none yet */ }
  if (bytes) core.fs().writeFile(path, bytes);
}
const screenWidth = () => Math.round(screen.width * (window.devicePixelRatio || 1));
// The dialog's rules on a record ("stored" or "running"); their messages.
const applyRules = (which, form) => core.apply(which, form, screenWidth(), window.devicePixelRatio || 1, japanese);
function show(list, where) {
  const box = byId(where);
  box.replaceChildren();
  if (!list.length) return;
  if (where === "messages") box.append(Object.assign(document.createElement("strong"), { textContent: core.texts.error }));
  for (const text of list) box.append(Object.assign(document.createElement("p"), { textContent: text }));
}
function note(text) {
  byId("messages").append(Object.assign(document.createElement("p"), { textContent: text }));
}
const layoutOf = (mode) => mode === 1 || mode === 2 ? mode : 3;
function fillForm() {
  const stored = core.settings("stored");
  for (const radio of document.getElementsByName("layout")) radio.checked = Number(radio.value) === layoutOf(stored.layout);
  byId("interval").value = stored.interval;
  byId("step").value = stored.step;
  byId("bgm").checked = stored.bgm === 1;
  byId("fire").checked = stored.fire === 1;
  for (const radio of document.getElementsByName("monitors")) radio.checked = Number(radio.value) === stored.monitors;
  byId("idle").checked = idleMinutes > 0;
  byId("idle-minutes").value = idleMinutes > 0 ? idleMinutes : 10;
}
// What the clock runs with: the file's settings, those of the address over them, and no
// sliding for someone who asked for less motion.
function runSettings() {
  core.load();
  const problems = [], query = new URLSearchParams(location.search), running = core.settings("running");
  const seen = new Set();
  for (const key of query.keys()) {
    if (!ADDRESS_KEYS.includes(key)) problems.push(key + say("unknown"));
    else if (seen.has(key)) problems.push(key + say("twice"));
    seen.add(key);
  }
  const flag = (name, value) => {
    if (!query.has(name)) return value;
    if (query.get(name) === "0" || query.get(name) === "1") return query.get(name) === "1";
    problems.push(name + say("flag"));
    return value;
  };
  if (ADDRESS_KEYS.some((key) => query.has(key))) {
    let layout = layoutOf(running.layout);
    if (query.has("mode")) {
      if (/^[123]$/.test(query.get("mode"))) layout = Number(query.get("mode"));
      else problems.push(say("mode"));
    }
    const bgm = flag("music", running.bgm === 1), fire = flag("fire", running.fire === 1);
    problems.push(...applyRules("running", { layout, bgm, fire,
      interval: query.has("interval") ? query.get("interval") : running.interval,
      step: query.has("step") ? query.get("step") : running.step }));
  }
  show(problems.map((text) => say("address") + text), "address");
  if (matchMedia("(prefers-reduced-motion: reduce)").matches) core.standStill();
}
function saveForm(event) {
  event.preventDefault();
  const form = { layout: Number(document.querySelector("input[name=layout]:checked").value),
    interval: byId("interval").value, step: byId("step").value, bgm: byId("bgm").checked, fire: byId("fire").checked,
    monitors: Number(document.querySelector("input[name=monitors]:checked").value) };
  const list = applyRules("stored", form);
  const minutes = byId("idle").checked ? Number(byId("idle-minutes").value) : 0;
  if (byId("idle").checked && !(Number.isInteger(minutes) && minutes >= 1 && minutes <= 1440)) {
    list.push(say("idleRange"));
  } else {
    idleMinutes = minutes;
    keepStored(STORED_IDLE, String(minutes));
  }
  core.save();
  if (!keepFile()) list.push(say("unkept"));
  changed();
  show(list, "messages");
  if (!list.length) note(say("saved"));
}
// After a change of the settings (or of the wish for less motion): the picture a fresh load
// with them gives.
function changed() {
  runSettings();
  fillForm();
  idleAgain();
  core.restart();
  if (context) refit();
}
function exportFile() {
  if (!fileBytes()) { core.save(); keepFile(); }  // no file yet: the one OK would write
  const link = document.createElement("a");
  link.href = URL.createObjectURL(new Blob([fileBytes()], { type: "application/octet-stream" }));
  link.download = "ポロメキ.ini";
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 1000);
}
// An imported file replaces the settings file only when the store reads it and it holds at least
// one of the settings; else nothing changes.
async function importFile() {
  const file = byId("import").files[0];
  if (!file) return;
  putFile(IMPORT_FILE, new Uint8Array(await file.arrayBuffer()));
  const found = core.checkImport(IMPORT_FILE);
  const bytes = fileBytes(IMPORT_FILE);
  putFile(IMPORT_FILE, null);
  byId("import").value = "";
  if (!found || found.held === 0) {
    show([say(found ? "noSettings" : "unreadable")], "messages");
    return;
  }
  putFile(SETTINGS_FILE, bytes);
  const kept = keepFile();
  changed();
  show(kept ? [] : [say("unkept")], "messages");
  note(say(found.held < found.asked ? "imported" : "importedAll").replace("%1", found.held).replace("%2", found.asked));
}

function fillTexts() {
  document.documentElement.lang = japanese ? "ja" : "en";
  document.title = core.texts.name;
  const set = (id, text) => { byId(id).textContent = text; };
  const coreTexts = { caption: "caption", layout: "layout", l12: "layout12Hour", l24: "layout24Hour",
    lhm: "layout24HourHM", interval: "interval", step: "step", bgm: "bgm", dance: "dance", fire: "fire",
    copyright: "copyright", monitors: "monitors", "monitors-1": "monitorsOneAcross", "monitors-2": "monitorsEach",
    "monitors-3": "monitorsMainOnly" };
  for (const [id, name] of Object.entries(coreTexts)) set("t-" + id, core.texts[name]);
  for (const key of ["start", "startNote", "idleNote", "idle", "minutes", "ok", "exportFile", "importFile"]) set("p-" + key, say(key));
  set("p-version", say("version") + byId("p-version").dataset.version);
  set("fit-note", say("narrow"));
  Object.assign(byId("home"), { href: core.links.home, textContent: core.links.home });
  Object.assign(byId("mail"), { href: core.links.mail, textContent: core.links.mail.replace(/^mailto:/, "") });
}

function loadSprite(name) {
  return new Promise((done) => {
    const image = new Image();
    image.onload = () => done(image);
    image.onerror = () => done(null);  // a sprite that failed stays empty, as on the desktops
    image.src = "sprites/" + name + ".bmp";
  });
}

function listen() {
  document.addEventListener("pointermove", pointerMoved, true);
  for (const type of ["pointerdown", "touchstart", "wheel"]) {
    document.addEventListener(type, (event) => {
      if (saver) { event.preventDefault(); endSaver(); }  // a touch then makes no click either
    }, { capture: true, passive: false });
  }
  document.addEventListener("keydown", (event) => {
    if (saver) { event.preventDefault(); endSaver(); return; }  // and no press of a button with it
    const tag = event.target.tagName;
    if ((event.key === "s" || event.key === "S") && !event.ctrlKey && !event.altKey && !event.metaKey && tag !== "INPUT") {
      startSaver(true);
    }
  }, true);
  document.addEventListener("fullscreenchange", () => {  // left full screen (Esc): the end
    if (saver && document.fullscreenElement === stage) saver.full = true;
    else if (saver && saver.full) endSaver();
  });
  document.addEventListener("visibilitychange", restart);
  for (const type of ["pointermove", "pointerdown", "keydown", "touchstart", "wheel"]) {
    document.addEventListener(type, () => { if (!saver) idleAgain(); }, { passive: true });
  }
  byId("settings").addEventListener("submit", saveForm);
  byId("p-start").addEventListener("click", () => startSaver(true));
  byId("export").addEventListener("click", exportFile);
  byId("import").addEventListener("change", importFile);
  matchMedia("(prefers-reduced-motion: reduce)").addEventListener("change", changed);
}

async function main() {
  if (location.protocol === "file:") {  // no WebAssembly from a file: say how to serve it
    byId("served-note").textContent = say("served");
    return;
  }
  document.documentElement.classList.add("running");
  if (navigator.serviceWorker) navigator.serviceWorker.register("sw.js").catch(() => {});
  await core.start(japanese, draw);
  const names = core.spriteNames();
  sprites = await Promise.all(names.map(loadSprite));
  const kept = readStored(STORED_FILE);
  putFile(SETTINGS_FILE, kept === null ? null : Uint8Array.from(kept, (char) => char.charCodeAt(0)));
  const loaded = sprites.reduce((mask, image, i) => image ? mask | 1 << i : mask, 0);
  if (core.init(SETTINGS_FILE, loaded) > 0) show([core.texts.bitmapMessage], "sprite-note");
  idleMinutes = Number(readStored(STORED_IDLE) || 0);
  fillTexts();
  runSettings();
  fillForm();
  idleAgain();
  listen();
  watchStage();
}

window.poromeki = {  // the page's state, for a look from the console
  get saver() { return saver ? { gesture: saver.gesture, fullscreen: !!document.fullscreenElement } : null; },
  get audio() { return tuneSource ? { loop: tuneSource.loop, duration: tune.duration, time: audio.currentTime, state: audio.state } : null; },
  get wakeLock() { return lastWakeLock ? (lastWakeLock.released ? "released" : "held") : null; },
  get scale() { return view.scale; },
  get fits() { return view.fits; },
  get period() { return core.period(); },
};
main();
