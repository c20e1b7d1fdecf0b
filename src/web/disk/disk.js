// The disk image tab: a PC-98 disk image picked or dropped is listed, its series taken into the
// page's files as KRSX.LBn for the library maker, and a copy of the image downloaded with
// KRSX.DAT replaced by the course maker's KRSX.MAK or the editor's series. The image the player
// gave is only read: every copy is a new image, read back and checked in the module first
// (disk_exports.cc). window.krsx.disk is its scripting interface.
'use strict';

(function() {
/**
 * @template {HTMLElement} T
 * @param {string} id
 * @return {T}
 */
const $ = (id) => /** @type {T} */ (document.getElementById(id));
const kSeriesName = 'KRSX.DAT';
const kLastNumber = 9;     // the library maker reads KRSX.LB0 to KRSX.LB9
const kSizeColumn = 10;    // the listing's column of file sizes, right-aligned
const kLinkLifeMs = 1000;  // a download's link outlives its click by this much
const status = $('kdisk-status');
const list = $('kdisk-list');
const imageName = $('kdisk-name');
const pick = /** @type {HTMLInputElement} */ ($('kdisk-pick'));
const numberChoice = /** @type {HTMLSelectElement} */ ($('kdisk-number'));
const volumeChoice = /** @type {HTMLSelectElement} */ ($('kdisk-volume'));
const takeButton = /** @type {HTMLButtonElement} */ ($('kdisk-take'));
const saveRunButton = /** @type {HTMLButtonElement} */ ($('kdisk-save-run'));
const saveEditorButton = /** @type {HTMLButtonElement} */ ($('kdisk-save-editor'));

// The module's answers (disk_exports.cc): each is a refusal with its reason when ok is false.
/**
 * @typedef {{ok: false, error: string}} DiskRefusal
 * @typedef {{path: string, size: number, date: string, folder: boolean}} DiskFile
 * @typedef {{number: number, title: string, fat: number, size: number, free: number,
 *     files: DiskFile[]}} DiskVolume
 * @typedef {{ok: true, kind: string, writable: boolean, volumes: DiskVolume[], notes: string[]}}
 *     DiskListing
 * @typedef {{ok: true, size: number, volume: number}} DiskSeries
 * @typedef {{ok: true, size: number, replaced: boolean, title: string}} DiskWritten
 * @typedef {{ok: true, name: string, bytes: Uint8Array, title: string}} DiskCopy
 * @typedef {{name: string, bytes: Uint8Array, listing: DiskListing}} OpenDisk
 */
/** @type {OpenDisk|null} the image open now */
let image = null;

/** @return {any} */
function module() {
  return krsx.module;
}

/**
 * @param {number} pointer
 * @return {any}
 */
function answer(pointer) {
  return JSON.parse(module().UTF8ToString(pointer));
}

/**
 * @param {string} message
 * @param {boolean} [refused]
 */
function say(message, refused) {
  status.textContent = message;
  status.classList.toggle('kdisk-refused', Boolean(refused));
}

/** @param {number} bytes */
function sizeText(bytes) {
  return bytes.toLocaleString('en');
}

// "volume 2 (partition 1 "MS-DOS")", or "volume 1" for the only one.
/** @param {DiskVolume} volume */
function volumeName(volume) {
  return volume.title === 'the volume' ? 'volume ' + volume.number : volume.title;
}

/** @param {DiskListing} listing */
function listingText(listing) {
  const lines = [listing.kind + (listing.writable ? '' : ', read only')];
  for (const volume of listing.volumes) {
    lines.push(
        volumeName(volume) + ': FAT' + volume.fat + ', ' + sizeText(volume.size) + ' bytes, ' +
        sizeText(volume.free) + ' free');
    for (const file of volume.files) {
      const size = file.folder ? 'folder' : sizeText(file.size);
      lines.push(
          '  ' + size.padStart(kSizeColumn) + '  ' + file.date + '  ' + file.path +
          (file.folder ? '/' : ''));
    }
  }
  for (const note of listing.notes) lines.push('note: ' + note);
  return lines.join('\n');
}

// The volumes that hold KRSX.DAT.
/** @return {DiskVolume[]} */
function holders() {
  if (!image) return [];
  return image.listing.volumes.filter(
      (volume) =>
          volume.files.some((file) => !file.folder && file.path.toUpperCase() === kSeriesName));
}

// The first series number whose KRSX.LBn is not among the page's files.
/** @return {Promise<number>} */
async function firstFreeNumber() {
  await krsx.ready;
  /** @type {string[]} */
  const names = krsx.names();
  for (let n = 0; n <= kLastNumber; ++n)
    if (!names.some((name) => name.toUpperCase() === 'KRSX.LB' + n)) return n;
  return 0;
}

async function refresh() {
  const found = holders();
  volumeChoice.replaceChildren(...found.map((v) => new Option(volumeName(v), String(v.number))));
  takeButton.disabled = found.length === 0;
  // The names alone: this follows every change of the page's files, after every run.
  await krsx.ready;
  /** @type {string[]} */
  const names = krsx.names();
  const writable = image && image.listing.writable;
  saveRunButton.disabled = !writable || !names.includes('KRSX.MAK');
  saveEditorButton.disabled = !writable || !(krsx.editor && krsx.editor.build);
}

/**
 * @param {string} name
 * @param {Uint8Array} bytes
 * @return {Promise<DiskListing|DiskRefusal>}
 */
async function open(name, bytes) {
  /** @type {DiskListing|DiskRefusal} */
  const listing = krsx.withHeap(
      [bytes],
      (/** @type {number} */ pointer) => answer(module()._krsx_disk_open(pointer, bytes.length)));
  image = null;
  list.textContent = '';
  imageName.textContent = name;
  if (!listing.ok) {
    say(name + ': ' + listing.error, true);
    await refresh();
    return listing;
  }
  image = {name, bytes, listing};
  list.textContent = listingText(listing);
  numberChoice.value = String(await firstFreeNumber());
  say(name + ': ' + listing.kind + (holders().length ? '' : '; no ' + kSeriesName + ' on it'));
  await refresh();
  return listing;
}

// The series of the image into the page's files as KRSX.LBn.
/**
 * @param {number} number
 * @param {number} [volume] the volume's number, or 0 for the one that holds KRSX.DAT
 * @return {Promise<{ok: true, name: string, size: number}|DiskRefusal>}
 */
async function take(number, volume = 0) {
  if (!image) throw new Error('no disk image is open');
  /** @type {DiskSeries|DiskRefusal} */
  const got = krsx.withHeap(
      [kSeriesName], (/** @type {number} */ name) => answer(module()._krsx_disk_get(name, volume)));
  if (!got.ok) {
    say(image.name + ': ' + got.error, true);
    return got;
  }
  /** @type {Uint8Array} */
  const bytes = krsx.bytesAt(module()._krsx_disk_bytes(), got.size);
  const name = 'KRSX.LB' + number;
  await krsx.putFile(name, bytes);
  say(kSeriesName + ' of ' + image.name + ' is now ' + name + ' among the page\'s files (' +
      sizeText(got.size) + ' bytes): the library maker reads it with the answer ' + number + '.');
  await refresh();
  return {ok: true, name, size: got.size};
}

// "game.d88" -> "game-new.d88".
/** @param {string} name */
function copyName(name) {
  const dot = name.lastIndexOf('.');
  return dot > 0 ? name.slice(0, dot) + '-new' + name.slice(dot) : name + '-new';
}

// A copy of the image with the series as KRSX.DAT: {ok, name, bytes} or {ok: false, error}.
/**
 * @param {Uint8Array} series
 * @param {number} [volume] the volume's number, or 0 for the one that holds KRSX.DAT
 * @return {DiskCopy|DiskRefusal}
 */
function imageWith(series, volume = 0) {
  if (!image) throw new Error('no disk image is open');
  const now = new Date();
  /** @type {DiskWritten|DiskRefusal} */
  const made = krsx.withHeap(
      [kSeriesName, series],
      (/** @type {number} */ name, /** @type {number} */ bytes) => answer(module()._krsx_disk_put(
          name, volume, bytes, series.length, now.getFullYear(), now.getMonth() + 1, now.getDate(),
          now.getHours(), now.getMinutes(), now.getSeconds())));
  if (!made.ok) return made;
  return {
    ok: true,
    name: copyName(image.name),
    bytes: krsx.bytesAt(module()._krsx_disk_bytes(), made.size),
    title: made.title
  };
}

/**
 * @param {string} name
 * @param {Uint8Array} bytes
 */
function download(name, bytes) {
  const url = URL.createObjectURL(
      new Blob([/** @type {BlobPart} */ (bytes)], {type: 'application/octet-stream'}));
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), kLinkLifeMs);
}

/**
 * @param {Uint8Array} series
 * @param {string} from where the series comes from, for the status
 */
async function saveWith(series, from) {
  const made = imageWith(series, Number(volumeChoice.value || 0));
  // imageWith() has thrown already unless an image is open.
  const opened = /** @type {OpenDisk} */ (image);
  if (!made.ok) {
    say(opened.name + ': ' + made.error, true);
    return made;
  }
  download(made.name, made.bytes);
  say(made.name + ': ' + opened.name + ' with ' + from + ' as ' + kSeriesName + ' on ' +
      made.title + ', read back and checked; ' + opened.name + ' itself is as it was.');
  return made;
}

/**
 * An event's handler whose failure is said in the status.
 * @template {unknown[]} A
 * @param {(...args: A) => unknown} call
 * @return {(...args: A) => Promise<unknown>}
 */
function safely(call) {
  return (...args) =>
             Promise.resolve().then(() => call(...args)).catch((error) => say(String(error), true));
}

/** @param {File|undefined} file */
async function openPicked(file) {
  if (file) await open(file.name, new Uint8Array(await file.arrayBuffer()));
}

for (let n = 0; n <= kLastNumber; ++n) numberChoice.appendChild(new Option(String(n), String(n)));
// The button opens the hidden input, which Tab never reaches in every browser (a label around
// it is no control for the keyboard); the input forgets its file, so that the same image can be
// picked again. A file input always has its list of files.
$('kdisk-pick-button').addEventListener('click', () => pick.click());
pick.addEventListener('change', safely(() => {
                        const file = /** @type {FileList} */ (pick.files)[0];
                        pick.value = '';
                        return openPicked(file);
                      }));
takeButton.addEventListener(
    'click', safely(() => take(Number(numberChoice.value), Number(volumeChoice.value || 0))));
saveRunButton.addEventListener('click', safely(async () => {
                                 /** @type {Files} */
                                 const files = await krsx.files();
                                 return saveWith(files['KRSX.MAK'], 'the course maker\'s KRSX.MAK');
                               }));
saveEditorButton.addEventListener('click', safely(async () => {
                                    return saveWith(
                                        await krsx.editor.build(), 'the editor\'s series');
                                  }));
const tab = $('disk');
tab.addEventListener('dragover', (event) => {
  event.preventDefault();
  tab.classList.add('kdisk-dropping');
});
tab.addEventListener('dragleave', () => tab.classList.remove('kdisk-dropping'));
tab.addEventListener('drop', safely((/** @type {DragEvent} */ event) => {
                       event.preventDefault();
                       tab.classList.remove('kdisk-dropping');
                       // A drop always carries its data.
                       return openPicked(/** @type {DataTransfer} */ (event.dataTransfer).files[0]);
                     }));
tab.addEventListener('krsx-tab-shown', safely(refresh));
krsx.on('files', () => safely(refresh)());

// The scripting interface (docs/web.md): open(name, bytes) gives the listing, take(n, volume)
// puts KRSX.DAT in as KRSX.LBn, imageWith(bytes, volume) gives the new image, copyName(name).
krsx.disk = {
  open: (/** @type {string} */ name, /** @type {Uint8Array} */ bytes) => open(name, bytes),
  take,
  imageWith,
  copyName,
  listing: () => (image ? image.listing : null),
};
})();
