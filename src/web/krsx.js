// The page's own script: the wasm module, the files of the page, runs of the programs, and the
// scripting interface window.krsx that the page's tabs, the tests and users build on.
//
// A run is one call of the module that resolves when the dialogue ends; while it runs the
// module tells, through Module.krsxHooks, when the screen changes, when it beeps and when the
// program waits for the user ("line", "key") or works on ("running").
'use strict';

window.krsx = (function() {
  const kWidth = 640;
  const kHeight = 400;
  const kDatabase = 'krsx-files';
  const kStore = 'files';
  const kFolder = '/krsx';

  let module = null;
  let run = null;  // the promise of the running (or last) run's exit status
  let runningNow = false;
  let waitState = 'ended';  // "line", "key", "running" or "ended"
  let waiters = [];
  let lastFrame = null;  // ImageData of the screen as last drawn
  const listeners = {screen: [], files: [], state: [], run: []};

  function emit(kind, value) {
    for (const listener of listeners[kind]) {
      try {
        listener(value);
      } catch (error) {
        console.error(error);
      }
    }
  }

  // --- calls into the module -------------------------------------------------------------

  // Strings and bytes go into the module's heap (not its stack: a suspended run still owns
  // the stack) for the length of one call.
  function withHeap(values, call) {
    const pointers = [];
    try {
      for (const value of values) {
        if (typeof value === 'string') {
          pointers.push(heapString(value));
        } else {
          const pointer = module._malloc(Math.max(1, value.length));
          module.HEAPU8.set(value, pointer);
          pointers.push(pointer);
        }
      }
      return call(...pointers);
    } finally {
      for (const pointer of pointers) module._free(pointer);
    }
  }

  // A string in the heap that the caller frees.
  function heapString(text) {
    const size = module.lengthBytesUTF8(text) + 1;
    const pointer = module._malloc(size);
    module.stringToUTF8(text, pointer, size);
    return pointer;
  }

  function bytesAt(pointer, size) {
    return module.HEAPU8.slice(pointer, pointer + size);
  }

  // --- the files: the module's folder in memory, kept in the browser's storage too ---------

  function openDatabase() {
    return new Promise((resolve) => {
      if (!window.indexedDB) {
        resolve(null);
        return;
      }
      let request;
      try {
        request = indexedDB.open(kDatabase, 1);
      } catch (error) {
        resolve(null);
        return;
      }
      request.onupgradeneeded = () => request.result.createObjectStore(kStore);
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => resolve(null);
    });
  }
  const database = openDatabase();

  async function storedFiles() {
    const db = await database;
    if (!db) return {};
    return new Promise((resolve) => {
      const result = {};
      const cursor = db.transaction(kStore, 'readonly').objectStore(kStore).openCursor();
      cursor.onsuccess = () => {
        const at = cursor.result;
        if (!at) {
          resolve(result);
          return;
        }
        result[at.key] = new Uint8Array(at.value);
        at.continue();
      };
      cursor.onerror = () => resolve(result);
    });
  }

  // The storage is made to hold exactly the page's files.
  async function store() {
    const db = await database;
    const files = currentFiles();
    emit('files', files);
    if (!db) return;
    await new Promise((resolve) => {
      const transaction = db.transaction(kStore, 'readwrite');
      const objects = transaction.objectStore(kStore);
      objects.clear();
      for (const [name, bytes] of Object.entries(files)) objects.put(bytes, name);
      transaction.oncomplete = resolve;
      transaction.onerror = resolve;
      transaction.onabort = resolve;
    });
  }

  // The page's files are the folder kFolder of the module's file system in memory, where the
  // programs read and write them.
  function ensureFolder() {
    if (!module.FS.analyzePath(kFolder).exists) module.FS.mkdir(kFolder);
  }

  function currentFiles() {
    ensureFolder();
    const files = {};
    for (const name of module.FS.readdir(kFolder).sort()) {
      const path = kFolder + '/' + name;
      if (module.FS.isFile(module.FS.stat(path).mode)) files[name] = module.FS.readFile(path);
    }
    return files;
  }

  function writeFile(name, bytes) {
    ensureFolder();
    if (!name || name.includes('/') || name === '.' || name === '..')
      throw new Error('not a file name: ' + JSON.stringify(name));
    module.FS.writeFile(kFolder + '/' + name, bytes);
  }

  function refuseWhileRunning(what) {
    if (runningNow) throw new Error(what + ': a program is running; wait until it has ended');
  }

  function toBytes(bytes) {
    if (typeof bytes === 'string') return new TextEncoder().encode(bytes);
    if (bytes instanceof ArrayBuffer) return new Uint8Array(bytes);
    return new Uint8Array(
        bytes.buffer ? bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) :
                       bytes);
  }

  // --- the module's hooks ----------------------------------------------------------------

  function setWait(what) {
    waitState = what;
    emit('state', what);
    if (what === 'running') return;
    const waiting = waiters;
    waiters = [];
    for (const resolve of waiting) resolve(what);
  }

  // The module wakes from a wait for a key when a key or Ctrl-C comes.
  function wake() {
    if (module && module.krsxWake) module.krsxWake();
  }

  const hooks = {
    draw(rgba) {
      if (!lastFrame) lastFrame = new ImageData(kWidth, kHeight);
      lastFrame.data.set(rgba);
      emit('screen', lastFrame);
    },
    beep() {
      beep();
    },
    waiting(what) {
      setWait(what);
    },
  };

  // The beep: a short tone, one at a time (beeps that come while one sounds are part of it).
  // Browsers let a page sound only after the user has pressed or clicked something, so the
  // audio is set up then; before that a beep is silent.
  let audio = null;
  let soundingUntil = 0;
  const kBeepSeconds = 0.12;  // as the window's: 120 ms of a 2 kHz square wave
  const kBeepHertz = 2000;
  function allowSound() {
    if (audio) return;
    try {
      audio = new (window.AudioContext || window.webkitAudioContext)();
    } catch (error) {
      audio = null;
    }
  }
  for (const kind of ['pointerdown', 'keydown'])
    window.addEventListener(kind, allowSound, {capture: true});
  function beep() {
    if (!audio || performance.now() < soundingUntil) return;
    soundingUntil = performance.now() + kBeepSeconds * 1000;
    try {
      const tone = audio.createOscillator();
      const gain = audio.createGain();
      tone.type = 'square';
      tone.frequency.value = kBeepHertz;
      gain.gain.value = 0.08;
      tone.connect(gain).connect(audio.destination);
      tone.start();
      tone.stop(audio.currentTime + kBeepSeconds);
    } catch (error) { /* no sound here */
    }
  }

  const ready = (async () => {
    module =
        await createKrsxModule({krsxHooks : hooks, print : console.log, printErr : console.warn});
    const stored = await storedFiles();
    for (const [name, bytes] of Object.entries(stored)) writeFile(name, bytes);
    emit('files', currentFiles());
  })();

  // --- the scripting interface -------------------------------------------------------------

  const api = {
    ready,
    width: kWidth,
    height: kHeight,

    putFile(name, bytes) {
      refuseWhileRunning('putFile');
      writeFile(String(name), toBytes(bytes));
      return store();
    },
    removeFile(name) {
      refuseWhileRunning('removeFile');
      ensureFolder();
      module.FS.unlink(kFolder + '/' + String(name));
      return store();
    },
    async files() {
      await ready;
      return currentFiles();
    },
    clearFiles() {
      refuseWhileRunning('clearFiles');
      for (const name of Object.keys(currentFiles())) module.FS.unlink(kFolder + '/' + name);
      return store();
    },
    // The demo's files: two series and the library file set they give (krsxtool demo --libraries).
    demo(seed = 1) {
      refuseWhileRunning('demo');
      module._krsx_put_demo(seed);
      return store();
    },

    start(program, args = []) {
      if (!module) throw new Error('start: the page is not ready yet (await krsx.ready)');
      refuseWhileRunning('start');
      const words = args.map(String);
      for (const word of words) {
        if (word.includes('\n'))
          throw new Error('start: an option holds a line end: ' + JSON.stringify(word));
      }
      const before = currentFiles();
      const programPointer = heapString(String(program));
      const argsPointer = heapString(words.join('\n'));
      runningNow = true;
      setWait('running');
      run = module
                .ccall(
                    'krsx_run', 'number', ['number', 'number'], [programPointer, argsPointer],
                    {async: true})
                .then(async (status) => {
                  module._free(programPointer);
                  module._free(argsPointer);
                  runningNow = false;
                  api.lastMessage = module.UTF8ToString(module._krsx_last_message());
                  await store();
                  emit('run', {program: String(program), status, before, after: currentFiles()});
                  setWait('ended');
                  return status;
                });
      return run;
    },
    // "line" or "key" once the program waits for the user (with no typed keys left), or "ended".
    waiting() {
      if (waitState === 'ended' ||
          ((waitState === 'line' || waitState === 'key') && !module._krsx_keys_queued()))
        return Promise.resolve(waitState);
      return new Promise((resolve) => waiters.push(resolve));
    },
    type(text) {
      if (!runningNow) throw new Error('type: no program is running');
      text = String(text);
      if (text === '') return;
      withHeap([text], (t) => module._krsx_type(t));
      if (waitState !== 'ended') setWait('running');
      wake();
    },
    downArrow() {
      if (!runningNow) throw new Error('downArrow: no program is running');
      module._krsx_down_arrow();
      setWait('running');
      wake();
    },
    interrupt() {
      if (!runningNow) return;
      module._krsx_interrupt();
      wake();
    },
    ended() {
      if (!run) return Promise.reject(new Error('ended: no program has been started'));
      return run;
    },
    state() {
      return waitState;
    },
    running() {
      return runningNow;
    },
    lastMessage: '',
    // The screen without the cursor as a PNG data URL, as the window's screenshots show it.
    screenshot() {
      const pixels = bytesAt(module._krsx_screenshot(), kWidth * kHeight * 4);
      const canvas = document.createElement('canvas');
      canvas.width = kWidth;
      canvas.height = kHeight;
      canvas.getContext('2d').putImageData(
          new ImageData(new Uint8ClampedArray(pixels.buffer), kWidth, kHeight), 0, 0);
      return canvas.toDataURL('image/png');
    },
    frame() {
      return lastFrame;
    },
    // The text screen now (or as the last run left it): 25 lines of UTF-8.
    screenText() {
      return module.UTF8ToString(module._krsx_screen_text());
    },
    // Listeners: 'screen' (an ImageData), 'files' (name -> bytes), 'state' (as waiting()), 'run'
    // (after a run: { program, status, before, after }, the files before and after it).
    on(kind, listener) {
      listeners[kind].push(listener);
    },

    // For the page's parts: the module and calls into it with strings and bytes.
    get module() {
      return module;
    },
    withHeap,
    bytesAt,
  };

  // --- tabs: every <section class="krsx-tab" data-title="..."> of the page is one -----------
  api.tabs = {
    show(id) {
      for (const section of document.querySelectorAll('.krsx-tab')) {
        const shown = section.id === id;
        section.classList.toggle('krsx-shown', shown);
        const button = document.getElementById('krsx-tab-button-' + section.id);
        if (button) button.setAttribute('aria-selected', String(shown));
        if (shown) section.dispatchEvent(new CustomEvent('krsx-tab-shown'));
      }
    },
    current() {
      const shown = document.querySelector('.krsx-tab.krsx-shown');
      return shown ? shown.id : null;
    },
  };
  function buildTabs() {
    const bar = document.getElementById('krsx-tabs');
    const sections = document.querySelectorAll('.krsx-tab');
    for (const section of sections) {
      const button = document.createElement('button');
      button.id = 'krsx-tab-button-' + section.id;
      button.setAttribute('role', 'tab');
      button.textContent = section.dataset.title || section.id;
      button.addEventListener('click', () => api.tabs.show(section.id));
      bar.appendChild(button);
    }
    if (sections.length) api.tabs.show(sections[0].id);
  }
  if (document.readyState === 'loading')
    document.addEventListener('DOMContentLoaded', buildTabs);
  else
    buildTabs();

  return api;
})();
