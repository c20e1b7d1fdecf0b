// The disk image tab: a PC-98 disk image picked or dropped is listed, its series taken into the
// page's files as KRSX.LBn for the library maker, and a copy of the image downloaded with
// KRSX.DAT replaced by the course maker's KRSX.MAK or the editor's series. The image the player
// gave is only read: every copy is a new image, read back and checked in the module first
// (disk_exports.cc). window.krsx.disk is its scripting interface.
'use strict';

(function() {
const $ = (id) => document.getElementById(id);
const kSeriesName = 'KRSX.DAT';
let image = null;  // {name, bytes, listing}

function module() {
  return krsx.module;
}

function answer(pointer) {
  return JSON.parse(module().UTF8ToString(pointer));
}

function say(message, refused) {
  $('kdisk-status').textContent = message;
  $('kdisk-status').classList.toggle('kdisk-refused', Boolean(refused));
}

function sizeText(bytes) {
  return bytes.toLocaleString('en');
}

// "volume 2 (partition 1 "MS-DOS")", or "volume 1" for the only one.
function volumeName(volume) {
  return volume.title === 'the volume' ? 'volume ' + volume.number : volume.title;
}

function listingText(listing) {
  const lines = [listing.kind + (listing.writable ? '' : ', read only')];
  for (const volume of listing.volumes) {
    lines.push(
        volumeName(volume) + ': FAT' + volume.fat + ', ' + sizeText(volume.size) + ' bytes, ' +
        sizeText(volume.free) + ' free');
    for (const file of volume.files) {
      const size = file.folder ? 'folder' : sizeText(file.size);
      lines.push(
          '  ' + size.padStart(10) + '  ' + file.date + '  ' + file.path +
          (file.folder ? '/' : ''));
    }
  }
  for (const note of listing.notes) lines.push('note: ' + note);
  return lines.join('\n');
}

// The volumes that hold KRSX.DAT.
function holders() {
  if (!image) return [];
  return image.listing.volumes.filter(
      (volume) =>
          volume.files.some((file) => !file.folder && file.path.toUpperCase() === kSeriesName));
}

// The first series number whose KRSX.LBn is not among the page's files.
async function firstFreeNumber() {
  const files = await krsx.files();
  for (let n = 0; n <= 9; ++n)
    if (!Object.keys(files).some((name) => name.toUpperCase() === 'KRSX.LB' + n)) return n;
  return 0;
}

async function refresh() {
  const found = holders();
  const volume = $('kdisk-volume');
  volume.replaceChildren(...found.map((v) => new Option(volumeName(v), v.number)));
  $('kdisk-take').disabled = found.length === 0;
  const files = await krsx.files();
  const writable = image && image.listing.writable;
  $('kdisk-save-run').disabled = !writable || !('KRSX.MAK' in files);
  $('kdisk-save-editor').disabled = !writable || !(krsx.editor && krsx.editor.build);
}

async function open(name, bytes) {
  const listing =
      krsx.withHeap([bytes], (pointer) => answer(module()._krsx_disk_open(pointer, bytes.length)));
  image = null;
  $('kdisk-list').textContent = '';
  $('kdisk-name').textContent = name;
  if (!listing.ok) {
    say(name + ': ' + listing.error, true);
    await refresh();
    return listing;
  }
  image = {name, bytes, listing};
  $('kdisk-list').textContent = listingText(listing);
  $('kdisk-number').value = String(await firstFreeNumber());
  say(name + ': ' + listing.kind + (holders().length ? '' : '; no ' + kSeriesName + ' on it'));
  await refresh();
  return listing;
}

// The series of the image into the page's files as KRSX.LBn.
async function take(number, volume = 0) {
  if (!image) throw new Error('no disk image is open');
  const got = krsx.withHeap([kSeriesName], (name) => answer(module()._krsx_disk_get(name, volume)));
  if (!got.ok) {
    say(image.name + ': ' + got.error, true);
    return got;
  }
  const bytes = krsx.bytesAt(module()._krsx_disk_bytes(), got.size);
  const name = 'KRSX.LB' + number;
  await krsx.putFile(name, bytes);
  say(kSeriesName + ' of ' + image.name + ' is now ' + name + ' among the page\'s files (' +
      sizeText(got.size) + ' bytes): the library maker reads it with the answer ' + number + '.');
  await refresh();
  return {ok: true, name, size: got.size};
}

// "game.d88" -> "game-new.d88".
function copyName(name) {
  const dot = name.lastIndexOf('.');
  return dot > 0 ? name.slice(0, dot) + '-new' + name.slice(dot) : name + '-new';
}

// A copy of the image with the series as KRSX.DAT: {ok, name, bytes} or {ok: false, error}.
function imageWith(series, volume = 0) {
  if (!image) throw new Error('no disk image is open');
  const now = new Date();
  const made = krsx.withHeap(
      [kSeriesName, series],
      (name, bytes) => answer(module()._krsx_disk_put(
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

function download(name, bytes) {
  const url = URL.createObjectURL(new Blob([bytes], {type: 'application/octet-stream'}));
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}

async function saveWith(series, from) {
  const made = imageWith(series, Number($('kdisk-volume').value || 0));
  if (!made.ok) {
    say(image.name + ': ' + made.error, true);
    return made;
  }
  download(made.name, made.bytes);
  say(made.name + ': ' + image.name + ' with ' + from + ' as ' + kSeriesName + ' on ' + made.title +
      ', read back and checked; ' + image.name + ' itself is as it was.');
  return made;
}

function safely(call) {
  return (...args) =>
             Promise.resolve().then(() => call(...args)).catch((error) => say(String(error), true));
}

async function openPicked(file) {
  if (file) await open(file.name, new Uint8Array(await file.arrayBuffer()));
}

for (let n = 0; n <= 9; ++n) $('kdisk-number').appendChild(new Option(String(n), String(n)));
$('kdisk-pick').addEventListener('change', safely(() => openPicked($('kdisk-pick').files[0])));
$('kdisk-take')
    .addEventListener(
        'click',
        safely(() => take(Number($('kdisk-number').value), Number($('kdisk-volume').value || 0))));
$('kdisk-save-run').addEventListener('click', safely(async () => {
                                       const files = await krsx.files();
                                       return saveWith(
                                           files['KRSX.MAK'], 'the course maker\'s KRSX.MAK');
                                     }));
$('kdisk-save-editor').addEventListener('click', safely(async () => {
                                          return saveWith(
                                              await krsx.editor.build(), 'the editor\'s series');
                                        }));
const tab = $('disk');
tab.addEventListener('dragover', (event) => {
  event.preventDefault();
  tab.classList.add('kdisk-dropping');
});
tab.addEventListener('dragleave', () => tab.classList.remove('kdisk-dropping'));
tab.addEventListener('drop', safely((event) => {
                       event.preventDefault();
                       tab.classList.remove('kdisk-dropping');
                       return openPicked(event.dataTransfer.files[0]);
                     }));
tab.addEventListener('krsx-tab-shown', safely(refresh));
krsx.on('files', () => safely(refresh)());

// The scripting interface (docs/web.md): open(name, bytes) gives the listing, take(n, volume)
// puts KRSX.DAT in as KRSX.LBn, imageWith(bytes, volume) gives the new image, copyName(name).
krsx.disk = {
  open: (name, bytes) => open(name, bytes),
  take,
  imageWith,
  copyName,
  listing: () => (image ? image.listing : null),
};
})();
