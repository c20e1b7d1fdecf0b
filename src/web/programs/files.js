// The Programs tab's files: picked, dropped or read from an opened folder, each to download, and
// the previous version of each file a run or a button replaced or deleted, to restore. The
// game's KRSX.DAT is taken as a series: the player says which series number it becomes. A file
// picked while a program runs is put in once it has ended. An opened folder gets exactly what a
// run wrote and deleted, nothing else. window.krsx.pageFiles is what the rest of the tab uses.
'use strict';

(function() {
/**
 * @template {HTMLElement} T
 * @param {string} id
 * @return {T}
 */
const $ = (id) => /** @type {T} */ (document.getElementById(id));
const status = $('krsx-files-status');
const kSeriesDigits = 10;  // KRSX.LB0 to KRSX.LB9
const kGameSeries = /^krsx\.dat$/i;
const kSeriesFile = /^krsx\.lb([0-9])$/i;
const kFinishedSeries = /^krsx\.mak$/i;

/**
 * @param {string} message
 * @param {boolean} refused
 */
function say(message, refused = false) {
  status.textContent = message;
  status.classList.toggle('krsx-refused', refused);
}
krsx.on('problem', (/** @type {string} */ message) => say(message, true));

const download = krsx.download;
/**
 * @param {string} name
 * @param {Uint8Array} bytes
 */
function downloadBytes(name, bytes) {
  download(name, new Blob([/** @type {BlobPart} */ (bytes)], {type: 'application/octet-stream'}));
}

/**
 * A button in a cell of a row.
 * @param {HTMLTableRowElement} row
 * @param {string} text
 * @param {string} label what a screen reader says
 * @param {function(): void} action
 */
function rowButton(row, text, label, action) {
  const button = document.createElement('button');
  button.className = 'krsx-link';
  button.textContent = text;
  button.setAttribute('aria-label', label);
  button.addEventListener('click', action);
  row.insertCell().appendChild(button);
  return button;
}

// --- the list of files and of previous versions ---------------------------------------------
/** @type {Object<string, Uint8Array>} */
let shownFiles = {};
krsx.on('files', (/** @type {Object<string, Uint8Array>} */ files) => {
  shownFiles = files;
  const list = /** @type {HTMLTableElement} */ ($('krsx-file-list'));
  list.textContent = '';
  for (const [name, bytes] of Object.entries(files)) {
    const row = list.insertRow();
    rowButton(row, name, 'download ' + name, () => downloadBytes(name, bytes));
    row.insertCell().textContent = bytes.length + ' bytes';
    if (kFinishedSeries.test(name)) {
      rowButton(
          row, 'as KRSX.DAT', 'download ' + name + ' as KRSX.DAT, the name the game reads',
          () => downloadBytes('KRSX.DAT', bytes));
    }
  }
  showPrevious();
});

function showPrevious() {
  const kept = krsx.previous();
  const list = /** @type {HTMLTableElement} */ ($('krsx-previous-list'));
  list.textContent = '';
  $('krsx-previous-box').hidden = Object.keys(kept).length === 0;
  for (const [name, bytes] of Object.entries(kept)) {
    const row = list.insertRow();
    row.insertCell().textContent = name;
    row.insertCell().textContent = bytes.length + ' bytes';
    rowButton(row, 'restore', 'restore the previous version of ' + name, () => {
      if (refusedWhileRunning('restore ' + name)) return;
      quietly(krsx.restore(name), 'restore ' + name);
      say(name + ' is as it was before; the version it replaced is kept as the previous one');
    });
    rowButton(
        row, 'download', 'download the previous version of ' + name,
        () => downloadBytes(name, bytes));
  }
}

/**
 * A call's failure shown here, in words.
 * @param {Promise<any>|any} promise
 * @param {string} what
 */
function quietly(promise, what) {
  Promise.resolve(promise).catch((error) => say(what + ': ' + krsx.describe(error), true));
}

/** @param {string} what */
function refusedWhileRunning(what) {
  if (!krsx.running()) return false;
  say(what + ': not while a program runs; wait until it has ended (or Interrupt it)', true);
  return true;
}

// --- files put in: picked, dropped, or from the steps ----------------------------------------
/** @type {File[]} picked while a program ran: put in when it has ended */
let waiting = [];
/** @type {Array<{name: string, bytes: Uint8Array}>} game series waiting for their number */
const unnamed = [];

/**
 * The first series number no KRSX.LBn of the page has (any case), else 0.
 * @param {string[]} names
 */
function firstFreeSeries(names) {
  const taken = new Set();
  for (const name of names) {
    const match = kSeriesFile.exec(name);
    if (match) taken.add(Number(match[1]));
  }
  for (let digit = 0; digit < kSeriesDigits; digit++)
    if (!taken.has(digit)) return digit;
  return 0;
}

/**
 * Files given by the player: each put in, or refused with the reason, or (KRSX.DAT) asked for
 * its series number first.
 * @param {Iterable<File>} given
 */
async function addFiles(given) {
  const list = Array.from(given);
  if (!list.length) return;
  if (krsx.running()) {
    waiting.push(...list);
    say(list.map((file) => file.name).join(', ') +
        ': put in when the program has ended (the files must not change while it runs)');
    return;
  }
  /** @type {string[]} */
  const refusals = [];
  /** @type {string[]} */
  const taken = [];
  for (const file of list) {
    const bytes = new Uint8Array(await file.arrayBuffer());
    const problem = krsx.fileProblem(file.name, bytes);
    if (problem) {
      refusals.push(file.name + ': ' + problem);
    } else if (kGameSeries.test(file.name)) {
      unnamed.push({name: file.name, bytes});
    } else {
      const name = krsx.nameAmongFiles(file.name);
      await krsx.putFile(name, bytes);
      taken.push(
          name === file.name ? name :
                               file.name + ' (as ' + name + ', the name the page has for it)');
    }
  }
  const lines = [];
  if (taken.length) lines.push('Put in: ' + taken.join(', ') + '.');
  lines.push(...refusals);
  say(lines.join('\n'), refusals.length > 0);
  askSeriesNumber();
}

// The game's series file becomes KRSX.LBn, the name the library maker reads: which n is asked.
function askSeriesNumber() {
  const form = $('krsx-name-series');
  const next = unnamed[0];
  form.hidden = !next;
  if (!next) return;
  const names = Object.keys(shownFiles);
  const free = firstFreeSeries(names);
  const choice = /** @type {HTMLSelectElement} */ ($('krsx-series-number'));
  choice.textContent = '';
  for (let digit = 0; digit < kSeriesDigits; digit++) {
    const option = document.createElement('option');
    option.value = String(digit);
    const there = names.find((name) => kSeriesFile.exec(name)?.[1] === String(digit));
    option.textContent = 'KRSX.LB' + digit + (there ? ' (replaces ' + there + ')' : '');
    choice.appendChild(option);
  }
  choice.value = String(free);
  $('krsx-name-series-text').textContent = next.name + ' (' + next.bytes.length +
      ' bytes) is the game\'s series: the library maker reads it as KRSX.LBn.';
  choice.focus();
}
$('krsx-name-series').addEventListener('submit', (event) => {
  event.preventDefault();
  const next = unnamed.shift();
  if (!next) return;
  const digit = /** @type {HTMLSelectElement} */ ($('krsx-series-number')).value;
  const name = 'KRSX.LB' + digit;
  // A name differing only in case would be read in its place: the series takes that name.
  const same = krsx.nameAmongFiles(name);
  quietly(
      krsx.putFile(same, next.bytes).then(() => {
        say(next.name + ' is stored as ' + same + ': series ' + digit +
            ' for the library maker (its library files are KRSXLIB.M' +
            String(8 * Number(digit) + 1).padStart(2, '0') + ' to M' +
            String(8 * Number(digit) + 8).padStart(2, '0') + ')');
        askSeriesNumber();
        $('krsx-step-library-start').focus();
      }),
      'store ' + name);
});
// Enter on the number stores it, as in a text field.
$('krsx-series-number').addEventListener('keydown', (event) => {
  if (event.key !== 'Enter') return;
  event.preventDefault();
  /** @type {HTMLFormElement} */ ($('krsx-name-series')).requestSubmit();
});
$('krsx-name-series-cancel').addEventListener('click', () => {
  const next = unnamed.shift();
  if (next) say(next.name + ' was left out');
  askSeriesNumber();
});

const picker = /** @type {HTMLInputElement} */ ($('krsx-pick'));
picker.addEventListener('change', () => {
  const files = Array.from(picker.files || []);
  // The same file can be picked again at once: the input forgets it.
  picker.value = '';
  quietly(addFiles(files), 'put in');
});
function pick() {
  picker.click();
}
$('krsx-pick-button').addEventListener('click', pick);
const drop = $('krsx-drop');
drop.addEventListener('dragover', (event) => {
  event.preventDefault();
  drop.classList.add('krsx-over');
});
drop.addEventListener('dragleave', () => drop.classList.remove('krsx-over'));
drop.addEventListener('drop', (event) => {
  event.preventDefault();
  drop.classList.remove('krsx-over');
  quietly(addFiles(event.dataTransfer ? event.dataTransfer.files : []), 'put in');
});

// --- the buttons --------------------------------------------------------------------------------
$('krsx-clear').addEventListener('click', () => {
  if (refusedWhileRunning('clear the files')) return;
  quietly(
      krsx.clearFiles().then(
          () =>
              say('The files are cleared; each is kept below as its previous version until you ' +
                  'forget them')),
      'clear the files');
});
$('krsx-forget')
    .addEventListener(
        'click',
        () => quietly(krsx.forgetPrevious().then(showPrevious), 'forget the previous versions'));
$('krsx-zip')
    .addEventListener(
        'click',
        () => quietly(
            krsx.files().then(
                (/** @type {Object<string, Uint8Array>} */ files) =>
                    download('krsx-files.zip', krsxZip.make(files))),
            'download all'));

/**
 * The demo's files among the page's, after asking when they would replace any of the player's
 * (naming each; the replaced ones stay restorable). Whether they were put in.
 * @param {number} seed
 * @return {Promise<boolean>}
 */
async function putDemo(seed = 1) {
  await krsx.ready;
  if (refusedWhileRunning('the demo')) return false;
  const replaced = krsx.demoWouldReplace(seed);
  if (replaced.length &&
      !window.confirm(
          'The demo\'s files would replace these files of yours: ' + replaced.join(', ') +
          '.\nEach stays restorable from the list of previous versions.\nReplace them?')) {
    say('The demo was not put in: it would have replaced ' + replaced.join(', '));
    return false;
  }
  await krsx.demo(seed, {replace: true});
  say('The demo\'s files are put in' +
      (replaced.length ? '; your ' + replaced.join(', ') + ' are kept as previous versions' : ''));
  return true;
}

// --- a folder opened: read in, and what each run did written back ----------------------------
/** @type {any} the folder's handle, where the browser allows it */
let folder = null;
/** @type {Set<string>} the names the folder had when read, and has since the write-backs */
let folderNames = new Set();

const folderButton = $('krsx-folder');
if (!(/** @type {any} */ (window)).showDirectoryPicker) folderButton.hidden = true;
folderButton.addEventListener('click', () => quietly(openFolder(), 'open a folder'));

async function openFolder() {
  if (refusedWhileRunning('open a folder')) return;
  let handle;
  try {
    handle = await /** @type {any} */ (window).showDirectoryPicker({mode: 'readwrite'});
  } catch (error) {
    say('No folder was opened (' + krsx.describe(error) + ')');
    return;
  }
  /** @type {Object<string, Uint8Array>} */
  const read = {};
  const refusals = [];
  for await (const entry of handle.values()) {
    if (entry.kind !== 'file') continue;
    const bytes = new Uint8Array(await (await entry.getFile()).arrayBuffer());
    const problem = krsx.fileProblem(entry.name, bytes);
    if (problem)
      refusals.push(entry.name + ': ' + problem + ' (it stays in the folder as it is)');
    else
      read[entry.name] = bytes;
  }
  folder = null;
  await krsx.clearFiles();
  for (const [name, bytes] of Object.entries(read)) await krsx.putFile(name, bytes);
  folder = handle;
  folderNames = new Set(Object.keys(read));
  // The game's series in the folder is asked for its number too (stored on the page).
  for (const [name, bytes] of Object.entries(read))
    if (kGameSeries.test(name)) unnamed.push({name, bytes});
  askSeriesNumber();
  $('krsx-folder-name').textContent = 'folder: ' + handle.name;
  say(
      [
        'The folder ' + handle.name + ' is read in: what a run writes and deletes goes back ' +
            'into it, nothing else',
        ...refusals
      ].join('\n'),
      refusals.length > 0);
}

// Clearing the page's files lets go of an opened folder; its files on the disk stay.
krsx.on('files', (/** @type {Object<string, Uint8Array>} */ files) => {
  if (folder && Object.keys(files).length === 0) {
    folder = null;
    $('krsx-folder-name').textContent = '';
  }
});

/**
 * What a run or a restore did goes back into the folder: the files it wrote are written, the
 * files it deleted are deleted there too. Nothing else of the folder is touched.
 * @param {any} handle the folder opened when the change was made
 * @param {{written: string[], deleted: string[], after: Object<string, Uint8Array>}} run
 */
async function writeBack(handle, run) {
  for (const name of run.written) {
    const writable = await (await handle.getFileHandle(name, {create: true})).createWritable();
    await writable.write(run.after[name]);
    await writable.close();
    folderNames.add(name);
  }
  for (const name of run.deleted) {
    if (!folderNames.has(name)) continue;
    await handle.removeEntry(name);
    folderNames.delete(name);
  }
}

/** @type {Promise<void>} the write-backs one after the other, in the order of the changes */
let folderWrites = Promise.resolve();
/** @param {{written: string[], deleted: string[], after: Object<string, Uint8Array>}} change */
function toFolder(change) {
  const handle = folder;
  if (!handle) return;
  folderWrites =
      folderWrites.then(() => writeBack(handle, change))
          .catch((error) => say('The folder could not be written: ' + krsx.describe(error), true));
}
krsx.on('restored', toFolder);

krsx.on('run', (/** @type {RunReport} */ run) => {
  toFolder(run);
  const picked = waiting;
  waiting = [];
  if (picked.length) quietly(addFiles(picked), 'put in');
});

krsx.pageFiles = {
  pick,
  putDemo,
  downloadBytes,
  say,
  firstFreeSeries,
  refusedWhileRunning
};
})();
