// The Programs tab: the screen on a canvas, scaled by whole numbers to the window (to its width
// on a phone), and as text for screen readers; the keys of the physical keyboard and an on-screen
// input for touch devices; the program and its options, chosen to follow the files; the three
// steps beside the screen that lead a new player from their series to a new one.
'use strict';

(function() {
/**
 * @template {HTMLElement} T
 * @param {string} id
 * @return {T}
 */
const $ = (id) => /** @type {T} */ (document.getElementById(id));
const canvas = /** @type {HTMLCanvasElement} */ ($('krsx-screen'));
const context = /** @type {CanvasRenderingContext2D} */ (canvas.getContext('2d'));
const status = $('krsx-status');
const programChoice = /** @type {HTMLSelectElement} */ ($('krsx-program'));
const files = krsx.pageFiles;

// --- the screen -------------------------------------------------------------------------
const kMargin = 16;           // the page's margins beside the screen
const kControlsHeight = 160;  // the controls above and below the screen
const kStepsWidth = 300;      // the steps beside the screen, where the window is wide enough
const kStepsMargins = 48;     // the margins around the steps and between them and the screen
const kBesideScreen = kStepsWidth + kStepsMargins;
const kMirrorEveryMs = 200;  // the text mirror follows the screen this often while it changes

// The largest whole scale that fits beside the steps; a window narrower than the screen (a phone)
// gets the screen across its whole width instead (the width without a scroll bar). The height
// follows the width (the style sheet), also where a scroll bar that comes later narrows the
// screen.
function fitScreen() {
  const width = document.documentElement.clientWidth;
  const wide = width >= krsx.width + kBesideScreen;
  const across = (width - (wide ? kBesideScreen : kMargin)) / krsx.width;
  const room = Math.min(
      Math.floor(across), Math.floor((window.innerHeight - kControlsHeight) / krsx.height));
  const scale = room >= 1 ? room : Math.min(1, width / krsx.width);
  canvas.style.width = krsx.width * scale + 'px';
}
window.addEventListener('resize', fitScreen);
fitScreen();

/**
 * Sets an element's text only when it changes: the states come at every key and every wait,
 * and a text written again still costs the browser a new layout.
 * @param {HTMLElement} element
 * @param {string} text
 */
function setText(element, text) {
  if (element.textContent !== text) element.textContent = text;
}

// The text mirror: the screen's 25 rows as text, kept current (at most every kMirrorEveryMs).
const mirror = $('krsx-screen-text');
function updateMirror() {
  const text = krsx.screenText();
  if (mirror.textContent !== text) mirror.textContent = text;
}
// The mirror is always there for screen readers; the button shows it to the eye too.
const mirrorToggle = $('krsx-text-toggle');
mirrorToggle.addEventListener('click', () => {
  const shown = mirror.classList.toggle('krsx-screen-reader-only') === false;
  mirrorToggle.setAttribute('aria-expanded', String(shown));
  setText(mirrorToggle, shown ? 'Hide the screen as text' : 'Show the screen as text');
});
// Only the rows that changed are painted.
krsx.on(
    'screen',
    (/** @type {ImageData} */ frame, /** @type {{top: number, height: number}} */ rows) => {
      context.putImageData(frame, 0, 0, 0, rows.top, frame.width, rows.height);
    });
krsx.followScreen(updateMirror, kMirrorEveryMs);

/** @type {Object<string, string>} */
const stateWords = {
  line: 'waits for an answer',
  key: 'waits for a key',
  running: 'working',
  ended: ''
};
// The steps' buttons follow whether a program runs (the states between do not change them).
let stepsRunning = false;
krsx.on('state', (/** @type {string} */ state) => {
  if (state !== 'ended')
    setText(status, programChoice.value + ' ' + stateWords[state] + (hint ? ' — ' + hint : ''));
  if (krsx.running() !== stepsRunning) showSteps();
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
const answer = /** @type {HTMLInputElement} */ ($('krsx-answer'));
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

// After a click on any button of the tab, typed keys go to the program again while it runs (the
// on-screen keys keep the focus where the on-screen keyboard is).
const kKeepsFocus = new Set(['krsx-send', 'krsx-backspace', 'krsx-down']);
$('programs').addEventListener('click', (event) => {
  const button = /** @type {HTMLElement} */ (event.target).closest('button');
  if (!button || kKeepsFocus.has(button.id) || !krsx.running()) return;
  canvas.focus();
});

// Back on this tab while a program runs, the keys go to it.
$('programs').addEventListener('krsx-tab-shown', () => {
  if (krsx.running()) canvas.focus();
});

// --- a run ---------------------------------------------------------------------------------
const seedField = /** @type {HTMLInputElement} */ ($('krsx-seed'));
const planField = /** @type {HTMLInputElement} */ ($('krsx-plan'));
function options() {
  const words = [];
  if (programChoice.value === 'KRSXMAK') {
    const seed = seedField.value.trim();
    const plan = planField.value.trim();
    if (seed) words.push('--seed', seed);
    if (plan) words.push('--plan', plan);
  }
  return words;
}
function updateOptions() {
  const courseMaker = programChoice.value === 'KRSXMAK';
  seedField.disabled = !courseMaker;
  planField.disabled = !courseMaker;
}
programChoice.addEventListener('change', updateOptions);
updateOptions();

/** @param {string} program */
function choose(program) {
  if (programChoice.value === program) return;
  programChoice.value = program;
  updateOptions();
}

let hint = '';
/**
 * @param {string} withHint
 * @param {string} program
 */
async function startRun(withHint = '', program = programChoice.value) {
  if (files.refusedWhileRunning('Start')) return;
  choose(program);
  hint = withHint;
  canvas.focus();
  try {
    await krsx.start(program, options());
  } catch (error) {
    status.textContent = program + ' did not start: ' + krsx.describe(error);
  } finally {
    hint = '';
  }
}
// However a run was started (here, by a step, or through window.krsx), how it ended; and where
// the player typed to the program, the keys go on to the next step's button.
krsx.on('run', (/** @type {RunReport} */ run) => {
  status.textContent = run.program + ' ended (status ' + run.status + ')' +
      (krsx.lastMessage ? ': ' + krsx.lastMessage : '');
  if (document.activeElement !== canvas && document.activeElement !== answer) return;
  showSteps();
  nextStep(run).focus();
});
$('krsx-start').addEventListener('click', () => startRun());
$('krsx-stop').addEventListener('click', () => krsx.interrupt());

// --- the three steps ---------------------------------------------------------------------------
const kSeries = /^krsx\.lb[0-9]$/i;
const kHeader = /^krsxlib\.hed$/i;
const kLibrary = /^krsxlib\.m[0-9][0-9]$/i;
const kFinished = /^krsx\.mak$/i;
/** @type {string[]} */
let names = [];

/**
 * @param {string} id
 * @param {string} text
 * @param {boolean} done
 */
function stepNow(id, text, done) {
  const now = $(id);
  setText(now, text);
  now.classList.toggle('krsx-done', done);
}

function showSteps() {
  const series = names.filter((name) => kSeries.test(name));
  const header = names.some((name) => kHeader.test(name));
  const libraries = names.filter((name) => kLibrary.test(name));
  const finished = names.find((name) => kFinished.test(name));
  stepNow(
      'krsx-step-series-now',
      series.length ? 'Here: ' + series.join(', ') :
                      'None yet: add your KRSX.DAT, or try the demo.',
      series.length > 0 || libraries.length > 0);
  stepNow(
      'krsx-step-library-now',
      libraries.length ? 'Here: ' + (header ? 'KRSXLIB.HED and ' : 'no KRSXLIB.HED, ') +
              libraries.length + (libraries.length === 1 ? ' library file' : ' library files') :
                         'None yet.',
      header && libraries.length > 0);
  stepNow(
      'krsx-step-course-now', finished ? 'Finished: ' + finished : 'None yet.', Boolean(finished));
  $('krsx-step-download').hidden = !finished;
  const running = krsx.running();
  stepsRunning = running;
  for (const id of ['krsx-step-library-start', 'krsx-step-course-start', 'krsx-demo'])
    /** @type {HTMLButtonElement} */ ($(id)).disabled = running;
}

/**
 * The button of the step that comes after a run: the download of a series the course maker has
 * just finished, else the first step not done (the course maker's once there are library files).
 * @param {RunReport} run
 * @return {HTMLElement}
 */
function nextStep(run) {
  const finished = run.program === 'KRSXMAK' && run.status === 0 &&
      run.written.some((name) => kFinished.test(name));
  if (finished) return $('krsx-step-download');
  const made =
      names.some((name) => kHeader.test(name)) && names.some((name) => kLibrary.test(name));
  if (made) return $('krsx-step-course-start');
  if (names.some((name) => kSeries.test(name))) return $('krsx-step-library-start');
  return $('krsx-step-add');
}

// The program chosen follows the files: the library maker until there are library files.
krsx.on('files', (/** @type {Object<string, Uint8Array>} */ given) => {
  names = Object.keys(given);
  if (!krsx.running()) {
    const made =
        names.some((name) => kHeader.test(name)) && names.some((name) => kLibrary.test(name));
    choose(made ? 'KRSXMAK' : 'KRSXLIB');
  }
  showSteps();
});

$('krsx-step-add').addEventListener('click', () => files.pick());
$('krsx-step-library-start')
    .addEventListener(
        'click',
        () => startRun(
            'answer the number n of your KRSX.LBn, then Y or N for each course', 'KRSXLIB'));
$('krsx-step-course-start')
    .addEventListener(
        'click',
        () => startRun(
            'answer how many pieces a course has, Y, then A at each SELECT for AUTO', 'KRSXMAK'));
$('krsx-step-editor').addEventListener('click', () => {
  krsx.tabs.show('editor');
  const first = /** @type {HTMLElement|null} */ (document.querySelector('#editor button'));
  if (first) first.focus();
});
$('krsx-step-download').addEventListener('click', () => {
  const finished = names.find((name) => kFinished.test(name));
  if (!finished) return;
  krsx.files().then(
      (/** @type {Object<string, Uint8Array>} */ all) =>
          files.downloadBytes('KRSX.DAT', all[finished]),
      (/** @type {any} */ error) => files.say('download: ' + krsx.describe(error), true));
});

// The demo in one click: its files (asking first when they would replace any of the player's),
// and the course maker started on them with a hint.
$('krsx-demo').addEventListener('click', async () => {
  if (!(await files.putDemo())) return;
  await startRun(
      'the demo: answer 16, then Y, then A at each SELECT (or Y to take a piece, N for the next)',
      'KRSXMAK');
});

krsx.ready.then(
    () => {
      status.textContent = 'ready';
      showSteps();
    },
    (/** @type {any} */ error) => {
      status.textContent = 'the page could not start: ' + krsx.describe(error);
    });
})();
