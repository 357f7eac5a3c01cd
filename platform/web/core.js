// The page's one way into the core (poromeki.wasm): the core's texts and links by name, the
// settings records, the dialog's rules, the tick and the canvas's size, and the text conversion
// the settings store asks of the browser. Strings go in through memory allocated here and freed
// at once; nothing is passed on the WebAssembly's stack.
import createCore from "./poromeki.js";

let core = null;
export const texts = {};  // the core's texts by name, in the page's language
export const links = { home: "", mail: "" };

const japaneseText = new TextDecoder("shift_jis");
function readCp932(address) {
  let end = address;
  while (core.HEAPU8[end]) end++;
  return japaneseText.decode(core.HEAPU8.slice(address, end));
}
const readText = (address, japanese) => japanese ? readCp932(address) : core.UTF8ToString(address);

// Calls `use` with the address of `text` (UTF-8, NUL-terminated) in the core's memory.
function withString(text, use) {
  const bytes = new TextEncoder().encode(text);
  const address = core._malloc(bytes.length + 1);
  try {
    core.HEAPU8.set(bytes, address);
    core.HEAPU8[address + bytes.length] = 0;
    return use(address);
  } finally {
    core._free(address);
  }
}

// Starts the core with the page's drawing hooks (copyFrame(sprite, x, y, w, h) and
// fillBlack(x, y, w, h)); resolves once it can be called.
export async function start(japanese, draw) {
  core = await createCore({ copyFrame: draw.copyFrame, fillBlack: draw.fillBlack, convertText });
  for (let i = 0; core._web_text_name(i); i++) {
    texts[core.UTF8ToString(core._web_text_name(i))] = readText(core._web_text(i, japanese ? 1 : 0), japanese);
  }
  links.home = core.UTF8ToString(core._web_home_page());
  links.mail = core.UTF8ToString(core._web_mail_target());
  return core;
}

export const fs = () => core.FS;
export const spriteNames = () => {
  const names = [];
  for (let i = 0; core._web_sprite_name(i); i++) names.push(core.UTF8ToString(core._web_sprite_name(i)));
  return names;
};
// The settings file at `path`, with the sprites loaded (bit i for sprite i); returns how many
// frames stay empty.
export const init = (path, loadedSprites) => withString(path, (p) => core._web_init(p, loadedSprites));
export const load = () => core._web_load();
export const save = () => core._web_save();
const fieldNames = ["layout", "interval", "step", "bgm", "fire", "monitors"];
// A record's settings: which "stored" (the file's) or "running" (what the clock runs with).
export function settings(which) {
  const record = which === "stored" ? 0 : 1, out = {};
  fieldNames.forEach((name, i) => { out[name] = core._web_setting(record, i); });
  return out;
}
export const standStill = () => core._web_stand_still();
export const restart = () => core._web_restart();
// The dialog's rules on a record ("stored" or "running") from the form's values (a monitor
// choice of 1 to 3, or none to keep the record's); the messages of what they refused, in the
// page's language.
export function apply(which, form, screenWidth, pixelRatio, japanese) {
  withString(String(form.interval), (p) => core._web_form_text(0, p));
  withString(String(form.step), (p) => core._web_form_text(1, p));
  const count = core._web_apply(which === "stored" ? 0 : 1, form.layout, form.bgm ? 1 : 0, form.fire ? 1 : 0,
    form.monitors || 0, screenWidth, pixelRatio);
  const messages = [];
  for (let i = 0; i < count; i++) messages.push(readText(core._web_message(i, japanese ? 1 : 0), japanese));
  return messages;
}
// An imported file at `path`: null when the store cannot read it, else how many of the
// settings' keys it holds of how many there are.
export function checkImport(path) {
  const held = withString(path, (p) => core._web_import_check(p));
  return held < 0 ? null : { held, asked: core._web_import_asked() };
}
// The canvas in device pixels at a device pixel ratio: the sprites' factor, whether the layout
// fits at it and the clock's height in device pixels.
export function screen(width, height, pixelRatio) {
  const scale = core._web_screen(width, height, pixelRatio);
  return { scale, fits: core._web_fits() === 1, clockHeight: core._web_clock_height() };
}
export const tick = () => core._web_tick();
// The time the last drawn tick showed, or null before any.
export function shownTime() {
  const hour = core._web_shown_time(0);
  return hour < 0 ? null : { hour, minute: core._web_shown_time(1), second: core._web_shown_time(2) };
}
export const period = () => core._web_period();
export const moveCloses = (from, to) => core._web_move_closes(from.x, from.y, to.x, to.y) === 1;
export const musicWanted = () => core._web_music_wanted(0) === 1;

// Text conversion for the settings store (web_text_encoding.cpp), unit by unit like iconv.
let table = null;
function cp932Table() {
  if (table) return table;
  const decoder = new TextDecoder("shift_jis", { fatal: true });
  const toUnicode = new Map(), fromUnicode = new Map();
  const add = (code, bytes) => {
    let text;
    try { text = decoder.decode(new Uint8Array(bytes)); } catch (e) { return; }
    const u = text.codePointAt(0);
    if (text.length !== 1) return;
    toUnicode.set(code, u);
    const had = fromUnicode.get(u);  // the IBM rows win over NEC's copies of them, as on Windows
    if (had === undefined || had >> 8 === 0xed || had >> 8 === 0xee) fromUnicode.set(u, code);
  };
  for (let b = 0; b < 256; b++) add(b, [b]);
  for (let lead = 0x81; lead <= 0xfc; lead++) {
    if (lead > 0x9f && lead < 0xe0) continue;
    for (let trail = 0x40; trail <= 0xfc; trail++) if (trail !== 0x7f) add(lead << 8 | trail, [lead, trail]);
  }
  return table = { toUnicode, fromUnicode };
}
function decodeUnit(b, i, from) {  // [code point or -1, bytes]
  if (from === "CP932") {
    const t = cp932Table().toUnicode;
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
    const code = cp932Table().fromUnicode.get(u);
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
function convertText(text, size, to, from, lossy, resultAddress) {
  to = core.UTF8ToString(to);
  from = core.UTF8ToString(from);
  const b = core.HEAPU8.slice(text, text + size), out = [];
  const unit = from.startsWith("UTF-16") ? 2 : 1;
  for (let i = 0; i < b.length;) {
    const [u, n] = decodeUnit(b, i, from);
    if (u >= 0 && encodeUnit(u, to, out)) { i += n; continue; }
    if (!lossy) return -1;
    out.push(0x3f);  // '?', and on after one unit
    i += Math.min(unit, b.length - i);
  }
  const address = core._malloc(out.length + 1);
  core.HEAPU8.set(out, address);
  core.HEAPU32[resultAddress >> 2] = address;
  return out.length;
}
