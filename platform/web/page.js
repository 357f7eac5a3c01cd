// poromeki's web page: the loop, the timer and the clock of the web front-end (poromeki.wasm holds
// the core), the canvas it draws on, the saver (full screen, screen awake, the tune), the
// settings form and its file, and the texts in the browser's language.
"use strict";
var Module = (function () {
  const FILE = "/poromeki/ポロメキ.ini";  // the settings file in the memory file system
  const STORE = "poromeki.ini";  // its bytes in localStorage (one char per byte)
  const IDLE = "poromeki.idle";  // the idle start: minutes, 0 for off
  const $ = (id) => document.getElementById(id);
  const M = {};
  const ja = /^ja\b/i.test(navigator.language || "");
  const sjis = new TextDecoder("shift_jis");
  const page = {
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
    version: ["Version ", "バージョン "],
    unkept: ["The browser's storage did not take the settings: they last until the page is closed.",
      "ブラウザーの保存領域に設定を保存できませんでした。ページを閉じるまで有効です。"],
  };
  const P = (key) => page[key][ja ? 1 : 0];
  // The browser's storage, which may be switched off or full: then nothing is kept.
  const stored = (key) => { try { return localStorage.getItem(key); } catch (e) { return null; } };
  const keep = (key, value) => { try { localStorage.setItem(key, value); return true; } catch (e) { return false; } };
  // The dialog's texts from the core: English as the Linux window, or the system's Japanese.
  const T = (i) => ja ? cp932(M._web_text(i, 1)) : M.UTF8ToString(M._web_text(i, 0));
  const cp932 = (p) => { let e = p; while (M.HEAPU8[e]) e++; return sjis.decode(M.HEAPU8.slice(p, e)); };
  const X = { caption: 0, name: 1, copyright: 2, layout: 4, l12: 5, l24: 6, lhm: 7, interval: 8,
    step: 9, bgm: 10, dance: 11, fire: 12, error: 13, home: 18, mail: 19 };

  // Text conversion for the settings store (web_text_encoding.cpp), unit by unit like iconv.
  let table = null;
  function cp932Table() {
    if (table) return table;
    const dec = new TextDecoder("shift_jis", { fatal: true });
    const toU = new Map(), fromU = new Map();
    const add = (code, bytes) => {
      let s;
      try { s = dec.decode(new Uint8Array(bytes)); } catch (e) { return; }
      const u = s.codePointAt(0);
      if (s.length !== 1) return;
      toU.set(code, u);
      const had = fromU.get(u);  // the IBM rows win over NEC's copies of them, as on Windows
      if (had === undefined || had >> 8 === 0xed || had >> 8 === 0xee) fromU.set(u, code);
    };
    for (let b = 0; b < 256; b++) add(b, [b]);
    for (let l = 0x81; l <= 0xfc; l++) {
      if (l > 0x9f && l < 0xe0) continue;
      for (let t = 0x40; t <= 0xfc; t++) if (t !== 0x7f) add(l << 8 | t, [l, t]);
    }
    return table = { toU, fromU };
  }
  function decodeUnit(b, i, from) {  // [code point or -1, bytes]
    if (from === "CP932") {
      const t = cp932Table().toU;
      if (i + 1 < b.length && t.has(b[i] << 8 | b[i + 1])) return [t.get(b[i] << 8 | b[i + 1]), 2];
      return [t.has(b[i]) ? t.get(b[i]) : -1, 1];
    }
    if (from.startsWith("UTF-16")) {
      if (i + 1 >= b.length) return [-1, 1];
      const at = (k) => from === "UTF-16BE" ? b[k] << 8 | b[k + 1] : b[k + 1] << 8 | b[k];
      const u = at(i);
      if (u >= 0xd800 && u < 0xdc00 && i + 3 < b.length) {
        const v = at(i + 2);
        if (v >= 0xdc00 && v < 0xe000) return [0x10000 + ((u - 0xd800) << 10) + (v - 0xdc00), 4];
      }
      return [u >= 0xd800 && u < 0xe000 ? -1 : u, 2];
    }
    const c = b[i];  // UTF-8
    const n = c < 0x80 ? 1 : c >= 0xc2 && c < 0xe0 ? 2 : c >= 0xe0 && c < 0xf0 ? 3 : c >= 0xf0 && c < 0xf5 ? 4 : 0;
    if (n === 0 || i + n > b.length) return [-1, 1];
    let u = n === 1 ? c : c & (0xff >> (n + 1));
    for (let k = 1; k < n; k++) {
      if ((b[i + k] & 0xc0) !== 0x80) return [-1, 1];
      u = u << 6 | (b[i + k] & 0x3f);
    }
    const low = [0, 0, 0x80, 0x800, 0x10000][n];
    return u < low || u > 0x10ffff || (u >= 0xd800 && u < 0xe000) ? [-1, 1] : [u, n];
  }
  function encodeUnit(u, to, out) {
    if (to === "CP932") {
      const code = cp932Table().fromU.get(u);
      if (code === undefined) return false;
      if (code > 0xff) out.push(code >> 8);
      out.push(code & 0xff);
    } else if (to.startsWith("UTF-16")) {
      const units = u < 0x10000 ? [u] : [0xd800 + ((u - 0x10000) >> 10), 0xdc00 + ((u - 0x10000) & 0x3ff)];
      for (const v of units) out.push(...(to === "UTF-16BE" ? [v >> 8, v & 0xff] : [v & 0xff, v >> 8]));
    } else {
      for (const byte of new TextEncoder().encode(String.fromCodePoint(u))) out.push(byte);
    }
    return true;
  }
  M.convertText = (text, size, to, from, lossy, outPtr) => {
    to = M.UTF8ToString(to); from = M.UTF8ToString(from);
    const b = M.HEAPU8.slice(text, text + size), out = [];
    const unit = from.startsWith("UTF-16") ? 2 : 1;
    for (let i = 0; i < b.length;) {
      const [u, n] = decodeUnit(b, i, from);
      if (u >= 0 && encodeUnit(u, to, out)) { i += n; continue; }
      if (!lossy) return -1;
      out.push(0x3f);  // '?', and on after one unit
      i += Math.min(unit, b.length - i);
    }
    const p = M._malloc(out.length + 1);
    M.HEAPU8.set(out, p);
    M.HEAPU32[outPtr >> 2] = p;
    return out.length;
  };

  // The canvas: device pixels, the sprites scaled by a whole factor, nearest neighbour.
  const stage = $("stage"), canvas = $("clock");
  let ctx = null, sprites = [], timer = 0, scale = 1, ratio = 0, ratioQuery = null, box = null;
  M.copyFrame = (i, x, y, w, h) => { if (sprites[i]) ctx.drawImage(sprites[i], x, y, w, h); };
  M.fillBlack = (x, y, w, h) => ctx.fillRect(x, y, w, h);
  // The canvas gets the stage's exact device pixels (as the resize observer gives them; until it
  // has, the nearest), so that a sprite pixel is a whole block of screen pixels.
  function refit(entry) {
    const r = window.devicePixelRatio || 1;
    if (entry && entry.devicePixelContentBoxSize) box = entry.devicePixelContentBoxSize[0];
    else if (r !== ratio) box = null;
    canvas.width = box ? box.inlineSize : Math.round(stage.clientWidth * r);
    canvas.height = box ? box.blockSize : Math.round(stage.clientHeight * r);
    ctx = canvas.getContext("2d", { alpha: false });
    ctx.imageSmoothingEnabled = false;
    ctx.fillStyle = "#000";
    ctx.fillRect(0, 0, canvas.width, canvas.height);
    scale = M._web_screen(canvas.width, canvas.height, r);
    if (r !== ratio) {  // a new ratio (another screen, a zoom): watch for the next one
      ratio = r;
      if (ratioQuery) ratioQuery.removeEventListener("change", onRatio);
      ratioQuery = matchMedia("(resolution: " + r + "dppx)");
      ratioQuery.addEventListener("change", onRatio);
    }
    restart();
  }
  function onRatio() { refit(); }
  function tick() {
    M._web_tick();
    const d = new Date(), mode = M._web_setting(1, 0), two = (n) => String(n).padStart(2, "0");
    let h = d.getHours(), text = two(d.getMinutes());
    if (mode === 1) text = (h % 12 || 12) + ":" + text + ":" + two(d.getSeconds()) + (h < 12 ? " AM" : " PM");
    else text = two(h) + ":" + text + (mode === 2 ? ":" + two(d.getSeconds()) : "");
    if (canvas.getAttribute("aria-label") !== text) {
      canvas.setAttribute("aria-label", text);
      $("time").textContent = text;
    }
  }
  // The first tick at once, then one each period; none while the page is hidden.
  function restart() {
    clearInterval(timer);
    timer = 0;
    if (document.hidden || !ctx) return;
    tick();
    timer = setInterval(tick, M._web_period());
  }

  // The saver: full screen, the screen kept awake and the tune, until the user comes back.
  let saver = null, wake = null, audio = null, tune = null, source = null, lastWake = null;
  function startSaver(gesture) {
    if (saver) return;
    saver = { gesture, start: null };  // where the pointer is first seen, as the desktops do
    stage.classList.add("cover");
    $("idle-note").hidden = gesture;
    if (gesture) {
      if (stage.requestFullscreen) stage.requestFullscreen().catch(() => {});
      if (navigator.wakeLock) navigator.wakeLock.request("screen").then((w) => {
        lastWake = w;
        if (saver) wake = w; else w.release();
      }, () => {});
      if (M._web_music_wanted(0)) playTune();
    }
  }
  function endSaver() {
    if (!saver) return;
    saver = null;
    stage.classList.remove("cover");
    $("idle-note").hidden = true;
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    if (wake) wake.release().catch(() => {});
    wake = null;
    if (source) source.stop();
    source = null;
    idleAgain();
  }
  async function playTune() {
    audio = audio || new AudioContext();
    audio.resume();
    if (!tune) {
      tune = await fetch("tune.ogg").then((r) => r.arrayBuffer()).then((b) => audio.decodeAudioData(b))
        .catch(() => null);  // no tune: the saver goes on silent
    }
    if (!tune) return;
    if (!saver || source) return;
    source = audio.createBufferSource();
    source.buffer = tune;
    source.loop = true;  // the whole buffer, again and again, without a gap
    source.connect(audio.destination);
    source.start();
  }
  function pointerMoved(e) {
    const at = { x: Math.round(e.screenX), y: Math.round(e.screenY) };
    if (saver && !saver.start) saver.start = at;
    else if (saver && M._web_move_closes(saver.start.x, saver.start.y, at.x, at.y)) endSaver();
  }
  document.addEventListener("pointermove", pointerMoved, true);
  for (const type of ["pointerdown", "touchstart", "wheel"]) {
    document.addEventListener(type, (e) => {
      if (saver) { e.preventDefault(); endSaver(); }  // a touch then makes no click either
    }, { capture: true, passive: false });
  }
  document.addEventListener("keydown", (e) => {
    if (saver) { e.preventDefault(); endSaver(); return; }  // and no press of a button with it
    const t = e.target.tagName;
    if ((e.key === "s" || e.key === "S") && !e.ctrlKey && !e.altKey && !e.metaKey && t !== "INPUT") startSaver(true);
  }, true);
  document.addEventListener("fullscreenchange", () => {  // left full screen (Esc): the end
    if (saver && document.fullscreenElement === stage) saver.full = true;
    else if (saver && saver.full) endSaver();
  });
  document.addEventListener("visibilitychange", restart);

  // Starting by itself after the chosen minutes without input.
  let idleTimer = 0;
  function idleAgain() {
    clearTimeout(idleTimer);
    const minutes = Number(stored(IDLE) || 0);
    if (minutes > 0 && !saver) idleTimer = setTimeout(() => startSaver(false), minutes * 60000);
  }
  for (const type of ["pointermove", "pointerdown", "keydown", "touchstart", "wheel"]) {
    document.addEventListener(type, () => { if (!saver) idleAgain(); }, { passive: true });
  }

  // The settings file: localStorage holds its bytes; the core reads and writes it in the memory
  // file system through the settings store.
  function fileBytes() { try { return M.FS.readFile(FILE); } catch (e) { return null; } }
  function keepFile() {  // false when the storage would not take it
    const b = fileBytes() || new Uint8Array(0);
    let s = "";
    for (let i = 0; i < b.length; i += 8192) s += String.fromCharCode.apply(null, b.subarray(i, i + 8192));
    return keep(STORE, s);
  }
  function putFile(bytes) {
    M.FS.mkdirTree("/poromeki");
    try { M.FS.unlink(FILE); } catch (e) { /* none yet */ }
    if (bytes) M.FS.writeFile(FILE, bytes);
  }
  const desktopWidth = () => Math.round(screen.width * (window.devicePixelRatio || 1));
  // The dialog's rules on a record (0 the file's, 1 the clock's); returns their messages.
  function apply(record, layout, interval, step, bgm, fire) {
    M.ccall("web_form_text", null, ["number", "string"], [0, String(interval)]);
    M.ccall("web_form_text", null, ["number", "string"], [1, String(step)]);
    const n = M._web_apply(record, layout, bgm ? 1 : 0, fire ? 1 : 0, desktopWidth());
    const out = [];
    for (let i = 0; i < n; i++) out.push(ja ? cp932(M._web_message(i, 1)) : M.UTF8ToString(M._web_message(i, 0)));
    return out;
  }
  function say(list, where) {
    const box = $(where);
    box.replaceChildren();
    if (!list.length) return;
    if (where === "messages") box.append(Object.assign(document.createElement("strong"), { textContent: T(X.error) }));
    for (const m of list) box.append(Object.assign(document.createElement("p"), { textContent: m }));
  }
  function layoutOf(mode) { return mode === 1 || mode === 2 ? mode : 3; }
  function fillForm() {
    const s = (f) => M._web_setting(0, f);
    for (const r of document.getElementsByName("layout")) r.checked = Number(r.value) === layoutOf(s(0));
    $("interval").value = s(1);
    $("step").value = s(2);
    $("bgm").checked = s(3) === 1;
    $("fire").checked = s(4) === 1;
    const minutes = Number(stored(IDLE) || 0);
    $("idle").checked = minutes > 0;
    $("idle-minutes").value = minutes > 0 ? minutes : 10;
  }
  // What the clock runs with: the file's settings, those of the address over them, and no
  // sliding for someone who asked for less motion.
  function runSettings() {
    M._web_load();
    const problems = [], q = new URLSearchParams(location.search), r = (f) => M._web_setting(1, f);
    const flag = (name, value) => {
      if (!q.has(name)) return value;
      if (q.get(name) === "0" || q.get(name) === "1") return q.get(name) === "1";
      problems.push(name + P("flag"));
      return value;
    };
    if (["mode", "interval", "step", "music", "fire"].some((k) => q.has(k))) {
      let layout = layoutOf(r(0));
      if (q.has("mode")) {
        if (/^[123]$/.test(q.get("mode"))) layout = Number(q.get("mode"));
        else problems.push(P("mode"));
      }
      const bgm = flag("music", r(3) === 1), fire = flag("fire", r(4) === 1);
      problems.push(...apply(1, layout, q.has("interval") ? q.get("interval") : r(1),
        q.has("step") ? q.get("step") : r(2), bgm, fire));
    }
    say(problems.map((m) => P("address") + m), "address");
    if (matchMedia("(prefers-reduced-motion: reduce)").matches) M._web_stand_still();
  }
  function save(e) {
    e.preventDefault();
    const layout = Number(document.querySelector("input[name=layout]:checked").value);
    const list = apply(0, layout, $("interval").value, $("step").value, $("bgm").checked, $("fire").checked);
    const minutes = $("idle").checked ? Number($("idle-minutes").value) : 0;
    if ($("idle").checked && !(Number.isInteger(minutes) && minutes >= 1 && minutes <= 1440)) list.push(P("idleRange"));
    else keep(IDLE, String(minutes));
    M._web_save();
    if (!keepFile()) list.push(P("unkept"));
    changed();
    say(list, "messages");
    if (!list.length) $("messages").append(Object.assign(document.createElement("p"), { textContent: P("saved") }));
  }
  function changed() {
    runSettings();
    fillForm();
    idleAgain();
    if (ctx) refit();
  }
  function exportFile() {
    if (!fileBytes()) { M._web_save(); keepFile(); }  // no file yet: the one OK would write
    const a = document.createElement("a");
    a.href = URL.createObjectURL(new Blob([fileBytes()], { type: "application/octet-stream" }));
    a.download = "ポロメキ.ini";
    a.click();
    setTimeout(() => URL.revokeObjectURL(a.href), 1000);
  }
  async function importFile() {
    const f = $("import").files[0];
    if (!f) return;
    putFile(new Uint8Array(await f.arrayBuffer()));
    const kept = keepFile();
    $("import").value = "";
    changed();
    say(kept ? [] : [P("unkept")], "messages");
  }

  function texts() {
    document.documentElement.lang = ja ? "ja" : "en";
    document.title = T(X.name);
    const set = (id, text) => { $(id).textContent = text; };
    for (const k of ["caption", "layout", "l12", "l24", "lhm", "interval", "step", "bgm", "dance", "fire", "copyright"]) set("t-" + k, T(X[k]));
    for (const k of ["start", "startNote", "idleNote", "idle", "minutes", "ok", "exportFile", "importFile"]) set("p-" + k, P(k));
    set("p-version", P("version") + $("p-version").dataset.version);
    const home = M.UTF8ToString(M._web_text(X.home, 0)), mail = M.UTF8ToString(M._web_text(X.mail, 0));
    Object.assign($("home"), { href: home, textContent: home });
    Object.assign($("mail"), { href: mail, textContent: mail.replace(/^mailto:/, "") });
  }

  M.onRuntimeInitialized = () => {
    const kept = stored(STORE);
    putFile(kept === null ? null : Uint8Array.from(kept, (c) => c.charCodeAt(0)));
    M.ccall("web_init", null, ["string"], [FILE]);
    texts();
    runSettings();
    fillForm();
    idleAgain();
    $("settings").addEventListener("submit", save);
    $("p-start").addEventListener("click", () => startSaver(true));
    $("export").addEventListener("click", exportFile);
    $("import").addEventListener("change", importFile);
    matchMedia("(prefers-reduced-motion: reduce)").addEventListener("change", changed);
    const names = [];
    for (let i = 0; M._web_sprite_name(i); i++) names.push(M.UTF8ToString(M._web_sprite_name(i)));
    Promise.all(names.map((n) => new Promise((ok) => {
      const img = new Image();
      img.onload = () => ok(img);
      img.onerror = () => ok(null);  // an entry that failed stays empty, as on the desktops
      img.src = "sprites/" + n + ".bmp";
    }))).then((list) => {
      sprites = list;
      new ResizeObserver((entries) => refit(entries[0])).observe(stage, { box: "device-pixel-content-box" });
    });
  };
  window.poromeki = {  // the page's state, for a look from the console
    get saver() { return saver ? { gesture: saver.gesture, fullscreen: !!document.fullscreenElement } : null; },
    get audio() { return source ? { loop: source.loop, duration: tune.duration, time: audio.currentTime, state: audio.state } : null; },
    get wakeLock() { return lastWake ? (lastWake.released ? "released" : "held") : null; },
    get scale() { return scale; },
    get period() { return M._web_period(); },
  };
  return M;
})();
