// The Programs tab: the screen on a canvas, scaled by whole numbers to the window; the keys of
// the physical keyboard and an on-screen input for touch devices; the program and its options;
// the files (picked, dropped, a folder opened and written back, the demo's), each to download.
'use strict';

(function() {
const $ = (id) => document.getElementById(id);
const canvas = $('krsx-screen');
const context = canvas.getContext('2d');
const status = $('krsx-status');

// --- the screen -------------------------------------------------------------------------
// The largest whole scale that fits; a window narrower than the screen (a phone) gets it
// shrunk to its width instead.
function fitScreen() {
  const across = (window.innerWidth - 16) / krsx.width;
  const room = Math.min(Math.floor(across), Math.floor((window.innerHeight - 160) / krsx.height));
  const scale = room >= 1 ? room : Math.min(1, across);
  canvas.style.width = krsx.width * scale + 'px';
  canvas.style.height = krsx.height * scale + 'px';
}
window.addEventListener('resize', fitScreen);
fitScreen();
krsx.on('screen', (frame) => context.putImageData(frame, 0, 0));

const stateWords = {
  line: 'waits for an answer',
  key: 'waits for a key',
  running: 'working',
  ended: ''
};
krsx.on('state', (state) => {
  if (state !== 'ended')
    status.textContent =
        $('krsx-program').value + ' ' + stateWords[state] + (hint ? ' — ' + hint : '');
});

// --- keys ---------------------------------------------------------------------------------
canvas.addEventListener('keydown', (event) => {
  if (!krsx.running()) return;
  if (event.ctrlKey && (event.key === 'c' || event.key === 'C')) {
    krsx.interrupt();
  } else if (event.key === 'Enter') {
    krsx.type('\n');
  } else if (event.key === 'Backspace') {
    krsx.type('\b');
  } else if (event.key === 'ArrowDown') {
    krsx.downArrow();
  } else if (event.key.length === 1 && !event.ctrlKey && !event.metaKey && !event.altKey) {
    krsx.type(event.key);
  } else {
    return;
  }
  event.preventDefault();
});

// The answer line under the screen: for touch devices, and for an input method (Japanese
// typed as kana and converted), which needs a text field.
const answer = $('krsx-answer');
function sendAnswer() {
  if (!krsx.running()) return;
  krsx.type(answer.value + '\n');
  answer.value = '';
}
answer.addEventListener('keydown', (event) => {
  if (event.key === 'Enter') {
    sendAnswer();
    event.preventDefault();
  }
});
$('krsx-send').addEventListener('click', sendAnswer);
$('krsx-backspace').addEventListener('click', () => {
  if (krsx.running()) krsx.type('\b');
});
$('krsx-down').addEventListener('click', () => {
  if (krsx.running()) krsx.downArrow();
});

// --- a run ---------------------------------------------------------------------------------
function options() {
  const words = [];
  if ($('krsx-program').value === 'KRSXMAK') {
    const seed = $('krsx-seed').value.trim();
    const plan = $('krsx-plan').value.trim();
    if (seed) words.push('--seed', seed);
    if (plan) words.push('--plan', plan);
  }
  return words;
}
function updateOptions() {
  const courseMaker = $('krsx-program').value === 'KRSXMAK';
  $('krsx-seed').disabled = !courseMaker;
  $('krsx-plan').disabled = !courseMaker;
}
$('krsx-program').addEventListener('change', updateOptions);
updateOptions();

let hint = '';
async function startRun(withHint = '') {
  if (krsx.running()) return;
  hint = withHint;
  const program = $('krsx-program').value;
  canvas.focus();
  const ended = await krsx.start(program, options());
  hint = '';
  status.textContent =
      program + ' ended (status ' + ended + ')' + (krsx.lastMessage ? ': ' + krsx.lastMessage : '');
}
$('krsx-start').addEventListener('click', () => startRun());
$('krsx-stop').addEventListener('click', () => {
  krsx.interrupt();
  canvas.focus();
});

// --- files ----------------------------------------------------------------------------------
let folder = null;     // a folder opened where the browser allows it
let folderFiles = {};  // what the folder held when last read or written

function download(name, blob) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = name;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

krsx.on('files', (files) => {
  const list = $('krsx-file-list');
  list.textContent = '';
  for (const [name, bytes] of Object.entries(files)) {
    const row = list.insertRow();
    const link = document.createElement('a');
    link.href = '#';
    link.textContent = name;
    link.addEventListener('click', (event) => {
      event.preventDefault();
      download(name, new Blob([bytes], {type: 'application/octet-stream'}));
    });
    row.insertCell().appendChild(link);
    row.insertCell().textContent = bytes.length + ' bytes';
  }
});
krsx.on('run', (run) => {
  if (folder) writeBack(run.before, run.after);
});

async function addFiles(fileList) {
  for (const file of fileList)
    await krsx.putFile(file.name, new Uint8Array(await file.arrayBuffer()));
}
$('krsx-pick').addEventListener('change', (event) => addFiles(event.target.files));
const drop = $('krsx-drop');
drop.addEventListener('dragover', (event) => {
  event.preventDefault();
  drop.classList.add('krsx-over');
});
drop.addEventListener('dragleave', () => drop.classList.remove('krsx-over'));
drop.addEventListener('drop', (event) => {
  event.preventDefault();
  drop.classList.remove('krsx-over');
  addFiles(event.dataTransfer.files);
});
// The demo in one click: its files, and the course maker started on them with a hint.
$('krsx-demo').addEventListener('click', async () => {
  if (krsx.running()) return;
  await krsx.demo();
  $('krsx-program').value = 'KRSXMAK';
  updateOptions();
  await startRun(
      'the demo: answer 16, then Y, then A at each SELECT (or Y to take a piece, N for the next)');
});
$('krsx-clear').addEventListener('click', () => {
  if (!krsx.running()) krsx.clearFiles();
});
// Clearing the page's files lets go of an opened folder; its files on the disk stay.
krsx.on('files', (files) => {
  if (folder && Object.keys(files).length === 0) {
    folder = null;
    $('krsx-folder-name').textContent = '';
  }
});
$('krsx-zip')
    .addEventListener(
        'click', async () => download('krsx-files.zip', krsxZip.make(await krsx.files())));

// A whole folder, read in and written back in place after every run (Chromium's folder
// access; elsewhere the button is hidden and files are picked and downloaded).
const folderButton = $('krsx-folder');
if (!window.showDirectoryPicker) folderButton.hidden = true;
folderButton.addEventListener('click', async () => {
  if (krsx.running()) return;
  let handle;
  try {
    handle = await window.showDirectoryPicker({mode: 'readwrite'});
  } catch (error) {
    return;
  }
  folder = null;
  folderFiles = {};
  const read = {};
  for await (const entry of handle.values()) {
    if (entry.kind !== 'file') continue;
    read[entry.name] = new Uint8Array(await (await entry.getFile()).arrayBuffer());
  }
  await krsx.clearFiles();
  for (const [name, bytes] of Object.entries(read)) await krsx.putFile(name, bytes);
  folderFiles = read;
  folder = handle;
  $('krsx-folder-name').textContent = 'folder: ' + handle.name;
});

function sameBytes(a, b) {
  if (!a || !b || a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++)
    if (a[i] !== b[i]) return false;
  return true;
}
// What a run did goes back into the folder: the files it wrote (that the folder does not hold
// as they are now) are written, the files it deleted are deleted there too. Nothing else of the
// folder is touched.
async function writeBack(before, after) {
  const handle = folder;
  try {
    for (const [name, bytes] of Object.entries(after)) {
      if (sameBytes(folderFiles[name], bytes)) continue;
      const writable = await (await handle.getFileHandle(name, {create: true})).createWritable();
      await writable.write(bytes);
      await writable.close();
      folderFiles[name] = bytes;
    }
    for (const name of Object.keys(before)) {
      if (name in after || !(name in folderFiles)) continue;
      await handle.removeEntry(name);
      delete folderFiles[name];
    }
  } catch (error) {
    status.textContent = 'the folder could not be written: ' + error.message;
  }
}

krsx.ready.then(
    () => {
      status.textContent = 'ready';
    },
    (error) => {
      status.textContent = 'the page could not start: ' + error;
    });
})();
