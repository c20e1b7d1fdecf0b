// The page's own script: the wasm module, the files of the page, runs of the programs, and the
// scripting interface window.krsx that the page's tabs, the tests and users build on.
//
// A run is one call of the module that resolves when the dialogue ends; while it runs the
// module tells, through Module.krsxHooks, when the screen changes, when it beeps and when the
// program waits for the user ("line", "key") or works on ("running").
//
// Nothing of the player's is lost: every file a run or a call replaces or deletes is kept as its
// previous version (in the browser's storage too) until forgetPrevious(), and restore() puts it
// back. After a run only the files it wrote or deleted are stored again, and the 'run' listeners
// learn exactly which those are (an opened folder gets those and nothing else).
'use strict';

/** @typedef {Object<string, Uint8Array>} Files name -> bytes */
/**
 * @typedef {Object} FilesChange the page's files one call wrote and deleted
 * @property {string[]} written
 * @property {string[]} deleted
 * @property {Files} after the page's files after it (their bytes are the page's own)
 */
/**
 * @typedef {Object} RunReport what a run did, for the 'run' listeners
 * @property {string} program
 * @property {number} status
 * @property {Files} before the page's files before the run (their bytes are the page's own: read,
 *     never changed)
 * @property {Files} after the page's files after it (likewise)
 * @property {string[]} written the files the run wrote (created, changed or renamed into place)
 * @property {string[]} deleted the files it deleted
 */

window.krsx =
    (function() {
      const kWidth = 640;
      const kHeight = 400;
      const kBytesPerPixel = 4;
      const kDatabase = 'krsx-files';
      const kDatabaseVersion = 2;
      const kStore = 'files';
      const kPreviousStore = 'previous';
      const kFolder = '/krsx';
      const kDemoFolder = '/krsx-demo';
      // The longest name a file system folder takes (NAME_MAX), in UTF-8 bytes.
      const kLongestName = 255;
      const kDelete = '\x7f';
      const kLinkLifeMs = 10000;  // a download's link outlives its click by this much
      // A modification time no write makes: set on every page file before a run, so that each file
      // the run writes shows a later one.
      const kUnwritten = 0;

      /** @type {any} the emscripten module */
      let module = null;
      /** @type {Promise<number>|null} the promise of the running (or last) run's exit status */
      let run = null;
      let runningNow = false;
      let waitState = 'ended';  // "line", "key", "running" or "ended"
      /** @type {Array<function(string): void>} */
      let waiters = [];
      /** @type {ImageData|null} the screen as last drawn */
      let lastFrame = null;
      /** @type {Object<string, Array<function(any, any=): void>>} */
      const listeners = {screen: [], files: [], state: [], run: [], restored: [], problem: []};
      /** @type {Files} the previous version of each file a run or a call replaced or deleted */
      const previous = {};
      /**
       * The page's files as the folder kFolder of the module's file system holds them, a copy
       * kept beside it: every change of the folder is the page's own (writeFile, removeFiles) or
       * a run's, whose written files alone are read after it. So nothing reads every file
       * around a run.
       * @type {Files}
       */
      const held = {};

      /**
       * @param {string} kind
       * @param {any} value
       * @param {any=} detail
       */
      function emit(kind, value, detail) {
        for (const listener of listeners[kind]) {
          try {
            listener(value, detail);
          } catch (error) {
            // A listener's fault must not stop the others or the run; it is told where it shows.
            console.error(error);
            if (kind !== 'problem') emit('problem', 'the page: ' + describe(error));
          }
        }
      }

      /** @param {any} error */
      function describe(error) {
        return error && error.message ? error.message : String(error);
      }

      // --- calls into the module -------------------------------------------------------------

      /**
       * Strings and bytes go into the module's heap (not its stack: a suspended run still owns
       * the stack) for the length of one call.
       * @template T
       * @param {Array<string|Uint8Array>} values
       * @param {function(...number): T} call
       * @return {T}
       */
      function withHeap(values, call) {
        /** @type {number[]} */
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

      /**
       * A string in the heap that the caller frees.
       * @param {string} text
       * @return {number}
       */
      function heapString(text) {
        const size = module.lengthBytesUTF8(text) + 1;
        const pointer = module._malloc(size);
        module.stringToUTF8(text, pointer, size);
        return pointer;
      }

      /**
       * @param {number} pointer
       * @param {number} size
       * @return {Uint8Array}
       */
      function bytesAt(pointer, size) {
        return module.HEAPU8.slice(pointer, pointer + size);
      }

      // --- the browser's storage ----------------------------------------------------------------

      /**
       * The database, or null with the reason told (a private window may have none): the page then
       * works on, and keeps nothing past a reload.
       * @return {Promise<IDBDatabase|null>}
       */
      function openDatabase() {
        return new Promise((resolve) => {
          const unavailable = (/** @type {any} */ why) => {
            storageProblem = 'the browser keeps no files for this page (' + describe(why) +
                '): download what you want to keep';
            resolve(null);
          };
          if (!window.indexedDB) {
            unavailable('no IndexedDB');
            return;
          }
          let request;
          try {
            request = indexedDB.open(kDatabase, kDatabaseVersion);
          } catch (error) {
            unavailable(error);
            return;
          }
          request.onupgradeneeded = () => {
            const db = request.result;
            for (const name of [kStore, kPreviousStore])
              if (!db.objectStoreNames.contains(name)) db.createObjectStore(name);
          };
          request.onsuccess = () => resolve(request.result);
          request.onerror = () => unavailable(request.error);
        });
      }
      let storageProblem = '';
      const database = openDatabase();

      /**
       * Every entry of one store.
       * @param {string} storeName
       * @return {Promise<Files>}
       */
      async function storedEntries(storeName) {
        const db = await database;
        if (!db) return {};
        return new Promise((resolve, reject) => {
          /** @type {Files} */
          const result = {};
          const cursor = db.transaction(storeName, 'readonly').objectStore(storeName).openCursor();
          cursor.onsuccess = () => {
            const at = cursor.result;
            if (!at) {
              resolve(result);
              return;
            }
            result[String(at.key)] = new Uint8Array(at.value);
            at.continue();
          };
          cursor.onerror = () => reject(cursor.error);
        });
      }

      /**
       * Puts and deletes entries of one store in one transaction; a failure is told.
       * @param {string} storeName
       * @param {Files} puts
       * @param {string[]} deletes
       * @param {boolean} clearFirst
       */
      async function updateStore(storeName, puts, deletes, clearFirst = false) {
        const db = await database;
        if (!db) return;
        await new Promise((resolve) => {
          const transaction = db.transaction(storeName, 'readwrite');
          const objects = transaction.objectStore(storeName);
          if (clearFirst) objects.clear();
          for (const name of deletes) objects.delete(name);
          for (const [name, bytes] of Object.entries(puts)) objects.put(bytes, name);
          const failed = () => {
            emit(
                'problem',
                'the browser did not keep the files (' + describe(transaction.error) +
                    '): they are on the page until it is closed; download what you want to keep');
            resolve(undefined);
          };
          transaction.oncomplete = () => resolve(undefined);
          transaction.onerror = failed;
          transaction.onabort = failed;
        });
      }

      /**
       * Stores the named page files as they are now (a name no file has is deleted from the
       * storage), and the previous versions, then tells the 'files' listeners.
       * @param {string[]} names
       * @param {string[]} previousNames previous versions that changed
       */
      async function store(names, previousNames = []) {
        const files = currentFiles();
        emit('files', files);
        /** @type {Files} */
        const puts = {};
        /** @type {string[]} */
        const deletes = [];
        for (const name of names) {
          if (name in files)
            puts[name] = files[name];
          else
            deletes.push(name);
        }
        /** @type {Files} */
        const previousPuts = {};
        /** @type {string[]} */
        const previousDeletes = [];
        for (const name of previousNames) {
          if (name in previous)
            previousPuts[name] = previous[name];
          else
            previousDeletes.push(name);
        }
        await Promise.all([
          updateStore(kStore, puts, deletes),
          updateStore(kPreviousStore, previousPuts, previousDeletes),
        ]);
      }

      // --- the page's files: the folder kFolder of the module's file system in memory, where the
      // programs read and write them
      // ---------------------------------------------------------------

      /** @param {string} folder */
      function ensureFolder(folder = kFolder) {
        if (!module.FS.analyzePath(folder).exists) module.FS.mkdir(folder);
      }

      /**
       * @param {string} folder
       * @return {Files}
       */
      function filesIn(folder) {
        ensureFolder(folder);
        /** @type {Files} */
        const files = {};
        for (const name of module.FS.readdir(folder).sort()) {
          const path = folder + '/' + name;
          if (module.FS.isFile(module.FS.stat(path).mode)) files[name] = module.FS.readFile(path);
        }
        return files;
      }

      /**
       * The page's files now, by name in order: a new object, the bytes the page's own (read,
       * never changed).
       * @return {Files}
       */
      function currentFiles() {
        return Object.fromEntries(Object.keys(held).sort().map((name) => [name, held[name]]));
      }

      /** @param {string} name */
      function pathOf(name) {
        return kFolder + '/' + name;
      }

      /**
       * Why a name cannot be a page file (the programs could never open it), or ''.
       * @param {string} name
       * @return {string}
       */
      function nameProblem(name) {
        if (name === '' || name === '.' || name === '..') return 'not a file name';
        if (name.includes('/')) return 'a name with a "/" in it is not one of the page\'s files';
        if (name.includes('\0')) return 'a name with a NUL character in it cannot be opened';
        if ([...name].some((character) => character < ' ' || character === kDelete))
          return 'a name with a control character in it';
        if (new TextEncoder().encode(name).length > kLongestName)
          return 'a name longer than ' + kLongestName + ' bytes';
        return '';
      }

      /**
       * Why these bytes cannot be a page file, or ''.
       * @param {string} name
       * @param {Uint8Array} bytes
       * @return {string}
       */
      function fileProblem(name, bytes) {
        const problem = nameProblem(name);
        if (problem) return problem;
        const limit = module._krsx_file_limit();
        if (bytes.length > limit) {
          return 'it is ' + bytes.length + ' bytes, more than the ' + limit +
              ' bytes the largest of the programs\' files can hold: not put in';
        }
        return '';
      }

      /**
       * Writes a page file, or refuses it with the reason.
       * @param {string} name
       * @param {Uint8Array} bytes
       */
      function writeFile(name, bytes) {
        const problem = fileProblem(name, bytes);
        if (problem) throw new Error(JSON.stringify(name) + ': ' + problem);
        ensureFolder();
        module.FS.writeFile(pathOf(name), bytes);
        // A copy: the caller may change its bytes afterwards.
        held[name] = bytes.slice();
      }

      /**
       * Keeps the file's bytes now as its previous version (nothing when there is no such file).
       * @param {string} name
       * @param {Files} files the page's files as they are before the change
       * @return {boolean} whether a previous version was kept
       */
      function keepPrevious(name, files) {
        if (!(name in files)) return false;
        previous[name] = files[name];
        return true;
      }

      /** @param {string} what */
      function refuseWhileRunning(what) {
        if (runningNow) throw new Error(what + ': a program is running; wait until it has ended');
      }

      /**
       * @param {string|ArrayBuffer|ArrayBufferView} bytes
       * @return {Uint8Array}
       */
      function toBytes(bytes) {
        if (typeof bytes === 'string') return new TextEncoder().encode(bytes);
        if (bytes instanceof ArrayBuffer) return new Uint8Array(bytes);
        return new Uint8Array(
            bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength));
      }

      /**
       * @param {Uint8Array|undefined} a
       * @param {Uint8Array|undefined} b
       */
      function sameBytes(a, b) {
        if (!a || !b || a.length !== b.length) return false;
        for (let i = 0; i < a.length; i++)
          if (a[i] !== b[i]) return false;
        return true;
      }

      /**
       * Puts files among the page's, each replaced one kept as its previous version.
       * @param {Files} files
       */
      function putFiles(files) {
        const before = currentFiles();
        const changed = Object.keys(files).filter((name) => !sameBytes(before[name], files[name]));
        for (const name of changed) {
          const problem = fileProblem(name, files[name]);
          if (problem) throw new Error(JSON.stringify(name) + ': ' + problem);
        }
        const kept = changed.filter((name) => keepPrevious(name, before));
        for (const name of changed) writeFile(name, files[name]);
        return store(changed, kept);
      }

      /**
       * Removes page files, each kept as its previous version.
       * @param {string[]} names
       */
      function removeFiles(names) {
        const before = currentFiles();
        const removed = names.filter((name) => name in before);
        for (const name of removed) {
          keepPrevious(name, before);
          module.FS.unlink(pathOf(name));
          delete held[name];
        }
        return store(removed, removed);
      }

      // --- what a run wrote and deleted
      // ------------------------------------------------------------

      /**
       * Marks every page file as not written, so that a run's writes show in their times, and
       * tells which file (inode) each name is, so that a file renamed over it shows too.
       * @return {Object<string, number>} name -> inode
       */
      function markUnwritten() {
        /** @type {Object<string, number>} */
        const inodes = {};
        for (const name of Object.keys(held)) {
          module.FS.utime(pathOf(name), kUnwritten, kUnwritten);
          inodes[name] = module.FS.stat(pathOf(name)).ino;
        }
        return inodes;
      }

      /**
       * What a run wrote and deleted, from the names, inodes and times of the folder's files: a
       * file is written when its name is new, another file has it now (renamed over it or made
       * again), or it was written to; only those are read.
       * @param {Object<string, number>} inodes as markUnwritten() gave them before the run
       * @return {{written: string[], deleted: string[]}}
       */
      function changesOfRun(inodes) {
        ensureFolder();
        /** @type {string[]} */
        const written = [];
        const there = new Set();
        for (const name of module.FS.readdir(kFolder).sort()) {
          const info = module.FS.stat(pathOf(name));
          if (!module.FS.isFile(info.mode)) continue;
          there.add(name);
          if (!(name in inodes) || info.ino !== inodes[name] || info.mtime.getTime() !== kUnwritten)
            written.push(name);
        }
        const deleted = Object.keys(held).filter((name) => !there.has(name));
        return {written, deleted};
      }

      /**
       * After a run: what it wrote read in, the files it replaced or deleted kept as previous
       * versions, what it changed stored, the listeners told.
       * @param {string} program
       * @param {number} status
       * @param {Object<string, number>} inodes as markUnwritten() gave them before the run
       */
      async function finishRun(program, status, inodes) {
        const before = currentFiles();
        const {written, deleted} = changesOfRun(inodes);
        for (const name of written) held[name] = module.FS.readFile(pathOf(name));
        for (const name of deleted) delete held[name];
        const after = currentFiles();
        const kept = [...written, ...deleted].filter(
            (name) => name in before && !sameBytes(before[name], after[name]) &&
                keepPrevious(name, before));
        await store([...written, ...deleted], kept);
        /** @type {RunReport} */
        const report = {program, status, before, after, written, deleted};
        emit('run', report);
      }

      // --- the module's hooks ----------------------------------------------------------------

      /** @param {string} what */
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
        /**
         * The screen, of which only pixel rows top to top + height - 1 changed: only those are
         * copied, and the listeners are told which.
         * @param {Uint8Array} rgba
         * @param {number} top
         * @param {number} height
         */
        draw(rgba, top, height) {
          if (!lastFrame) lastFrame = new ImageData(kWidth, kHeight);
          const from = top * kWidth * kBytesPerPixel;
          lastFrame.data.set(rgba.subarray(from, from + height * kWidth * kBytesPerPixel), from);
          emit('screen', lastFrame, {top, height});
        },
        beep() {
          beep();
        },
        /** @param {string} what */
        waiting(what) {
          setWait(what);
        },
      };

      // The beep: a short tone, one at a time (beeps that come while one sounds are part of it).
      // Browsers let a page sound only after the user has pressed or clicked something, so the
      // audio is set up then; before that a beep is silent.
      /** @type {AudioContext|null} */
      let audio = null;
      let soundingUntil = 0;
      const kBeepSeconds = 0.12;  // as the window's: 120 ms of a 2 kHz square wave
      const kBeepHertz = 2000;
      const kBeepVolume = 0.08;
      const kMillisecondsPerSecond = 1000;
      function allowSound() {
        if (audio) return;
        const Context = window.AudioContext || /** @type {any} */ (window).webkitAudioContext;
        if (Context) audio = new Context();
      }
      for (const kind of ['pointerdown', 'keydown'])
        window.addEventListener(kind, allowSound, {capture: true});
      function beep() {
        if (!audio || performance.now() < soundingUntil) return;
        soundingUntil = performance.now() + kBeepSeconds * kMillisecondsPerSecond;
        const tone = audio.createOscillator();
        const gain = audio.createGain();
        tone.type = 'square';
        tone.frequency.value = kBeepHertz;
        gain.gain.value = kBeepVolume;
        tone.connect(gain).connect(audio.destination);
        tone.start();
        tone.stop(audio.currentTime + kBeepSeconds);
      }

      const ready = (async () => {
        module = await /** @type {any} */ (window).createKrsxModule(
            {krsxHooks : hooks, print : console.log, printErr : console.warn});
        const [stored, kept] =
            await Promise.all([storedEntries(kStore), storedEntries(kPreviousStore)]);
        for (const [name, bytes] of Object.entries(stored)) {
          if (!fileProblem(name, bytes)) writeFile(name, bytes);
        }
        Object.assign(previous, kept);
        emit('files', currentFiles());
        if (storageProblem) emit('problem', storageProblem);
      })();

      // --- the scripting interface -------------------------------------------------------------

      const api = {
        ready,
        width: kWidth,
        height: kHeight,

        /**
         * @param {string} name
         * @param {string|ArrayBuffer|ArrayBufferView} bytes
         */
        putFile(name, bytes) {
          refuseWhileRunning('putFile');
          return putFiles({[String(name)]: toBytes(bytes)});
        },
        /** @param {string} name */
        removeFile(name) {
          refuseWhileRunning('removeFile');
          name = String(name);
          if (!(name in currentFiles())) throw new Error('removeFile: no file named ' + name);
          return removeFiles([name]);
        },
        // The names of the page's files, in order (nothing is read).
        names() {
          return Object.keys(held).sort();
        },
        // The page's files: name -> bytes, a copy of each the caller may change.
        async files() {
          await ready;
          return Object.fromEntries(
              Object.entries(currentFiles()).map(([name, bytes]) => [name, bytes.slice()]));
        },
        /**
         * The name a file given as name takes among the page's files: that of a page file whose
         * name differs from it only in case (the programs take such names alike, so the new file
         * replaces that one), else name itself.
         * @param {string} name
         * @return {string}
         */
        nameAmongFiles(name) {
          const upper = String(name).toUpperCase();
          const same = Object.keys(currentFiles()).filter((n) => n.toUpperCase() === upper);
          return same.includes(name) || !same.length ? String(name) : same[0];
        },
        /** Why a file cannot be put in ('' when it can). */
        fileProblem(/** @type {string} */ name, /** @type {Uint8Array} */ bytes) {
          return fileProblem(String(name), bytes);
        },
        clearFiles() {
          refuseWhileRunning('clearFiles');
          return removeFiles(Object.keys(currentFiles()));
        },
        /**
         * The demo's files: two series and the library file set they give (krsxtool demo
         * --libraries). They never replace a file of the page with other bytes unless replace is
         * set (the replaced ones are kept as previous versions); else the call is refused, naming
         * the files (see demoWouldReplace).
         * @param {number} seed
         * @param {{replace?: boolean}} how
         */
        demo(seed = 1, how = {}) {
          refuseWhileRunning('demo');
          const replaced = api.demoWouldReplace(seed);
          if (replaced.length && !how.replace) {
            throw new Error(
                'demo: the demo\'s files would replace ' + replaced.join(', ') +
                ' of the page\'s files (call demo(seed, {replace: true}) to replace them)');
          }
          return putFiles(demoFiles(seed));
        },
        /**
         * The page's files that the demo's would replace with other bytes.
         * @param {number} seed
         */
        demoWouldReplace(seed = 1) {
          const demo = demoFiles(seed);
          const files = currentFiles();
          return Object.keys(demo).filter(
              (name) => name in files && !sameBytes(files[name], demo[name]));
        },
        // The previous versions: name -> bytes.
        previous() {
          return {...previous};
        },
        /**
         * Puts the previous version of a file back; the version it replaces becomes the previous
         * one (so a restore is undone by another).
         * @param {string} name
         */
        restore(name) {
          refuseWhileRunning('restore');
          name = String(name);
          if (!(name in previous)) throw new Error('restore: no previous version of ' + name);
          const files = currentFiles();
          const bytes = previous[name];
          if (!keepPrevious(name, files)) delete previous[name];
          writeFile(name, bytes);
          return store([name], [name]).then(() => {
            /** @type {FilesChange} */
            const change = {written: [name], deleted: [], after: currentFiles()};
            emit('restored', change);
          });
        },
        // Lets go of every previous version.
        forgetPrevious() {
          const names = Object.keys(previous);
          for (const name of names) delete previous[name];
          return store([], names);
        },

        /**
         * Starts "KRSXLIB" or "KRSXMAK" with its options as on the command line.
         * @param {string} program
         * @param {Array<string|number>} args
         * @return {Promise<number>} the exit status
         */
        start(program, args = []) {
          if (!module) throw new Error('start: the page is not ready yet (await krsx.ready)');
          refuseWhileRunning('start');
          const words = args.map(String);
          for (const word of words) {
            if (word.includes('\n'))
              throw new Error('start: an option holds a line end: ' + JSON.stringify(word));
          }
          const inodes = markUnwritten();
          const programPointer = heapString(String(program));
          const argsPointer = heapString(words.join('\n'));
          runningNow = true;
          setWait('running');
          run = module
                    .ccall(
                        'krsx_run', 'number', ['number', 'number'], [programPointer, argsPointer],
                        {async: true})
                    .then(async (/** @type {number} */ status) => {
                      module._free(programPointer);
                      module._free(argsPointer);
                      runningNow = false;
                      api.lastMessage = module.UTF8ToString(module._krsx_last_message());
                      await finishRun(String(program), status, inodes);
                      setWait('ended');
                      return status;
                    });
          return /** @type {Promise<number>} */ (run);
        },
        /**
         * "line" or "key" once the program waits for the user (with no typed keys left), or
         * "ended".
         * @return {Promise<string>}
         */
        waiting() {
          if (waitState === 'ended' ||
              ((waitState === 'line' || waitState === 'key') && !module._krsx_keys_queued()))
            return Promise.resolve(waitState);
          return new Promise((resolve) => waiters.push(resolve));
        },
        /** @param {string} text */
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
          const pixels = bytesAt(module._krsx_screenshot(), kWidth * kHeight * kBytesPerPixel);
          const canvas = document.createElement('canvas');
          canvas.width = kWidth;
          canvas.height = kHeight;
          const context = /** @type {CanvasRenderingContext2D} */ (canvas.getContext('2d'));
          context.putImageData(
              new ImageData(
                  new Uint8ClampedArray(/** @type {ArrayBuffer} */ (pixels.buffer)), kWidth,
                  kHeight),
              0, 0);
          return canvas.toDataURL('image/png');
        },
        frame() {
          return lastFrame;
        },
        /**
         * The text screen now (or as the last run left it): 25 lines of UTF-8.
         * @return {string}
         */
        screenText() {
          return module.UTF8ToString(module._krsx_screen_text());
        },
        /**
         * Listeners: 'screen' (an ImageData, and {top, height}: the pixel rows that changed),
         * 'files' (name -> bytes), 'state' (as waiting()), 'run' (after a run: a RunReport),
         * 'restored' (after restore(): a FilesChange, the one file written), 'problem' (a failure
         * of the page to show, in words).
         * @param {string} kind
         * @param {function(any, any=): void} listener
         */
        on(kind, listener) {
          listeners[kind].push(listener);
        },
        /**
         * Calls update after the screen or the program's wait changed, for what follows the
         * screen as text (its mirror, the captions): taking the text from the module costs about
         * as much as drawing a frame, and a run draws one every 30 ms. While the program works,
         * at most every everyMs (at once when the last call was longer ago than that, else once
         * at the end of that time). When it begins to wait or ends, once the page has had its
         * turn: a program that waits shows it then, as ever; one that has its answer by then
         * (typed ahead, or given by a script at once) works on, and the wait costs nothing.
         * @param {function(): void} update
         * @param {number} everyMs
         */
        followScreen(update, everyMs) {
          let last = -Infinity;
          let timer = 0;  // the call at the end of everyMs, while the program works
          let settling = false;
          const call = () => {
            clearTimeout(timer);
            timer = 0;
            last = performance.now();
            update();
          };
          const changed = () => {
            if (timer) return;
            const wait = last + everyMs - performance.now();
            if (wait <= 0)
              call();
            else
              timer = setTimeout(call, wait);
          };
          const settled = () => {
            if (settling) return;
            settling = true;
            setTimeout(() => {
              settling = false;
              if (waitState === 'running')
                changed();
              else
                call();
            });
          };
          listeners.screen.push(() => waitState === 'running' ? changed() : settled());
          // Going on from a wait changes nothing yet: the screen's next change tells.
          listeners.state.push(
              (/** @type {string} */ state) => state === 'running' ? undefined : settled());
        },

        /**
         * Tells the 'problem' listeners (the page shows it).
         * @param {string} message
         */
        tell(message) {
          emit('problem', message);
        },

        // For the page's parts: the module and calls into it with strings and bytes.
        get module() {
          return module;
        },
        withHeap,
        bytesAt,
        sameBytes,
        describe,
        download,
        /** @type {{show: function(string): void, current: function(): (string|null)}} */
        tabs: {show() {}, current: () => null},
      };

      /**
       * Gives the browser a file to download.
       * @param {string} name
       * @param {Blob} blob
       */
      function download(name, blob) {
        const link = document.createElement('a');
        link.href = URL.createObjectURL(blob);
        link.download = name;
        document.body.appendChild(link);
        link.click();
        link.remove();
        setTimeout(() => URL.revokeObjectURL(link.href), kLinkLifeMs);
      }

      /**
       * The demo's files, made in a folder of their own.
       * @param {number} seed
       * @return {Files}
       */
      function demoFiles(seed) {
        const made = demoSets.get(seed);
        if (made) return made;
        for (const name of Object.keys(filesIn(kDemoFolder)))
          module.FS.unlink(kDemoFolder + '/' + name);
        withHeap([kDemoFolder], (folder) => module._krsx_put_demo(seed, folder));
        const files = filesIn(kDemoFolder);
        demoSets.set(seed, files);
        return files;
      }
      /** @type {Map<number, Files>} the demo's files of each seed asked for, made once */
      const demoSets = new Map();

      // --- tabs: every <section class="krsx-tab" data-title="..."> of the page is one -----------
      api.tabs = {
        show(id) {
          for (const section of document.querySelectorAll('.krsx-tab')) {
            const shown = section.id === id;
            section.classList.toggle('krsx-shown', shown);
            const button = document.getElementById('krsx-tab-button-' + section.id);
            if (button) {
              button.setAttribute('aria-selected', String(shown));
              button.tabIndex = shown ? 0 : -1;
            }
            if (shown) section.dispatchEvent(new CustomEvent('krsx-tab-shown'));
          }
        },
        current() {
          const shown = document.querySelector('.krsx-tab.krsx-shown');
          return shown ? shown.id : null;
        },
      };
      // The tab bar as a tab list: Tab reaches the shown tab, the arrows, Home and End move along.
      function buildTabs() {
        const bar = /** @type {HTMLElement} */ (document.getElementById('krsx-tabs'));
        /** @type {HTMLButtonElement[]} */
        const buttons = [];
        for (const section of document.querySelectorAll('.krsx-tab')) {
          const button = document.createElement('button');
          button.id = 'krsx-tab-button-' + section.id;
          button.setAttribute('role', 'tab');
          button.setAttribute('aria-controls', section.id);
          section.setAttribute('role', 'tabpanel');
          section.setAttribute('aria-labelledby', button.id);
          button.textContent = /** @type {HTMLElement} */ (section).dataset.title || section.id;
          button.addEventListener('click', () => api.tabs.show(section.id));
          bar.appendChild(button);
          buttons.push(button);
        }
        bar
            .addEventListener(
                'keydown', (event) => {
                  const at = buttons.indexOf(/** @type {HTMLButtonElement} */ (event.target));
                  const moves =
                      {ArrowRight: at + 1, ArrowLeft: at - 1, Home: 0, End: buttons.length - 1};
                  if (at < 0 || !(event.key in moves)) return;
                  const to = buttons[(moves[/** @type {keyof moves} */ (event.key)] + buttons.length) % buttons.length];
                  event.preventDefault();
                  to.click();
                  to.focus();
                });
        if (buttons.length)
          api.tabs.show(/** @type {string} */ (buttons[0].getAttribute('aria-controls')));
      }
      if (document.readyState === 'loading')
        document.addEventListener('DOMContentLoaded', buildTabs);
      else
        buildTabs();

      return api;
    })();
