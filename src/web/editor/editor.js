// The Editor tab: a series put together piece by piece from a library set. What may stand at a
// position, what is refused and why, the plan and the series' bytes all come from the course
// editor in the module (editor/editor_json.h); this script only shows them and passes on what
// the user does: clicks and touches on positions and pieces, keys, files picked or dropped.
// window.krsx.editor is its scripting interface (docs/web.md, docs/editor.md).
'use strict';

(function() {
/**
 * @template {HTMLElement} T
 * @param {string} id
 * @return {T}
 */
const $ = (id) => /** @type {T} */ (document.getElementById(id));
const kSlotScale = 2;    // the strips of the courses: 50 x 100 pixels a piece
const kOfferScale = 3;   // the pieces offered: 75 x 150 pixels
const kSeriesScale = 1;  // the whole series as krsxtool render draws it
const kPieceCells = 25;  // a piece's picture: a cell a pixel, 25 across
const kPieceRows = 50;   // and a row a pixel, 50 rows down (a course's last piece 60)
const kLastPieceRows = 60;
const kSeedRange = 4294967296;
const kPieceDrag = 'application/x-krsx-piece';  // what an offered piece carries when dragged
const kKept = 'krsx-editor';  // the browser's local storage: the work kept across reloads
// The series' shape, read from the module once it is there.
let kCourses = 0;
let kPositions = 0;

/**
 * @typedef {{label: string, entry: string, exit: string, dead_end: boolean}} Offer
 * @typedef {{label: string, state: string, reasons: string[]}} Position
 * @typedef {{positions: Position[][], can_undo: boolean, can_redo: boolean, libraries: string[]}}
 *     EditorState
 */
let selected = {course: 1, position: 1};
/** @type {Offer[]} */
let offers = [];
let current = 0;  // the offer marked for Enter
/** @type {EditorState|null} */
let state = null;
// The plan as last saved (downloaded) or opened: leaving with another asks first.
let savedPlan = '';

// --- calls into the module ------------------------------------------------------------------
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
 * @param {Array<string|Uint8Array>} strings
 * @param {function(...number): number} call
 */
function text(strings, call) {
  return answer(krsx.withHeap(strings, call));
}

/**
 * @param {string} message
 * @param {boolean} refused
 */
function say(message, refused) {
  const status = $('ked-status');
  status.textContent = message || '';
  status.classList.toggle('ked-refused', Boolean(refused));
}
/**
 * Refused: the reason shown, and thrown.
 * @param {string} reason
 * @return {never}
 */
function refuse(reason) {
  say(reason, true);
  throw new Error(reason);
}
/**
 * The editor's answer, or an Error with its reason, which the page shows as well.
 * @param {any} result
 */
function accepted(result) {
  if (!result.ok) refuse(result.error);
  return result;
}
/**
 * @param {any} course
 * @param {any} position
 * @return {[number, number]}
 */
function place(course, position) {
  return [Math.trunc(Number(course)), Math.trunc(Number(position))];
}

/**
 * A picture the module drew, on a canvas of its own.
 * @param {number} pointer
 */
function pictureCanvas(pointer) {
  const width = module()._krsx_editor_picture_width();
  const height = module()._krsx_editor_picture_height();
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  if (width > 0 && height > 0) {
    const pixels = krsx.bytesAt(pointer, width * height * 4);
    const context = /** @type {CanvasRenderingContext2D} */ (canvas.getContext('2d'));
    context.putImageData(new ImageData(new Uint8ClampedArray(pixels.buffer), width, height), 0, 0);
  }
  return canvas;
}
/**
 * @param {number} course
 * @param {number} position
 * @param {string} label
 * @param {number} scale
 */
function piecePicture(course, position, label, scale) {
  return pictureCanvas(krsx.withHeap(
      [label],
      (/** @type {number} */ l) =>
          module()._krsx_editor_piece_picture(course, position, l, scale)));
}

// The pictures of the strips, kept while the piece at a position stays: the picture of a piece
// at a position changes with the piece only (the chain's two images of tile 138 share a colour).
/** @type {Map<string, HTMLCanvasElement>} */
const slotPictures = new Map();
/**
 * @param {number} course
 * @param {number} position
 * @param {string} label
 * @return {HTMLCanvasElement}
 */
function slotPicture(course, position, label) {
  const key = course + ' ' + position + ' ' + label;
  let picture = slotPictures.get(key);
  if (!picture) {
    picture = piecePicture(course, position, label, kSlotScale);
    slotPictures.set(key, picture);
  }
  return picture;
}

// The offers' pictures are drawn as they come into view: a position may offer some hundred.
const offerView = new IntersectionObserver((entries) => {
  for (const entry of entries) {
    if (!entry.isIntersecting) continue;
    const card = /** @type {HTMLElement} */ (entry.target);
    offerView.unobserve(card);
    const picture = piecePicture(
        Number(card.dataset.course), Number(card.dataset.position), String(card.dataset.label),
        kOfferScale);
    /** @type {HTMLElement} */ (card.querySelector('canvas')).replaceWith(picture);
    card.dataset.drawn = 'yes';
  }
}, {root: null, rootMargin: '300px'});

/**
 * Runs a user's action; a refusal is on the page already (accepted() and refuse() said it), any
 * other failure is said here.
 * @param {function(): any} action
 */
function shown(action) {
  try {
    return action();
  } catch (error) {
    say(krsx.describe(error), true);
    return undefined;
  }
}

// --- what the tab shows ------------------------------------------------------------------------
/**
 * One position of a course's strip: its piece's picture and label, selected and dropped on.
 * @param {number} course
 * @param {number} position
 * @param {Position} at
 */
function drawSlot(course, position, at) {
  const slot = document.createElement('div');
  slot.className = 'ked-slot ked-' + at.state;
  slot.id = 'ked-slot-' + course + '-' + position;
  slot.dataset.course = String(course);
  slot.dataset.position = String(position);
  if (course === selected.course && position === selected.position)
    slot.classList.add('ked-selected');
  if (at.label) {
    slot.appendChild(slotPicture(course, position, at.label));
  } else {
    const empty = document.createElement('div');
    empty.className = 'ked-empty';
    slot.appendChild(empty);
  }
  const label = document.createElement('span');
  label.className = 'ked-label';
  label.textContent = at.label || String(position);
  slot.appendChild(label);
  slot.title = at.reasons.join('\n');
  slot.addEventListener('click', () => {
    shown(() => select(course, position));
    $('ked-courses').focus();
  });
  // An offered piece dragged onto a position is chosen there (or refused with the reason).
  slot.addEventListener('dragover', (event) => {
    if (event.dataTransfer && event.dataTransfer.types.includes(kPieceDrag)) event.preventDefault();
  });
  slot.addEventListener('drop', (event) => {
    const piece = event.dataTransfer ? event.dataTransfer.getData(kPieceDrag) : '';
    if (!piece) return;
    event.preventDefault();
    event.stopPropagation();
    shown(() => api.choose(course, position, piece));
    $('ked-courses').focus();
  });
  return slot;
}

function drawCourses() {
  const box = $('ked-courses');
  const positions = /** @type {EditorState} */ (state).positions;
  /** @type {Set<string>} */
  const shownPictures = new Set();
  box.textContent = '';
  for (let course = 1; course <= kCourses; course++) {
    const row = document.createElement('div');
    row.className = 'ked-course';
    const name = document.createElement('div');
    name.className = 'ked-course-name';
    name.textContent = 'Course ' + course;
    row.appendChild(name);
    for (let position = 1; position <= kPositions; position++) {
      const at = positions[course - 1][position - 1];
      if (at.label) shownPictures.add(course + ' ' + position + ' ' + at.label);
      row.appendChild(drawSlot(course, position, at));
    }
    box.appendChild(row);
  }
  for (const key of slotPictures.keys())
    if (!shownPictures.has(key)) slotPictures.delete(key);
}

/**
 * What is said of the selected position: how many pieces fit, or why none does; its reasons.
 * @param {any} result the editor's answer of the offers
 * @param {Position} at
 */
function drawWhere(result, at) {
  const {course, position} = selected;
  const count = offers.length;
  $('ked-where').textContent = 'Course ' + course + ', position ' + position + ': ' +
      (count ? count + (count === 1 ? ' piece fits' : ' pieces fit') + ' here' :
               (result.ok ? result.reason : result.error));
  const reasons = $('ked-reasons');
  reasons.textContent = '';
  for (const reason of at.reasons) {
    const item = document.createElement('li');
    item.textContent = reason;
    reasons.appendChild(item);
  }
}

/**
 * One offered piece: an option of the list, its picture drawn once it is seen.
 * @param {Offer} offer
 * @param {number} index
 * @param {Position} at
 */
function drawOffer(offer, index, at) {
  const {course, position} = selected;
  const card = document.createElement('div');
  card.className = 'ked-offer';
  card.id = 'ked-offer-' + index;
  card.setAttribute('role', 'option');
  card.setAttribute('aria-selected', String(index === current));
  card.setAttribute(
      'aria-label',
      offer.label + ', entry ' + offer.entry + ', exit ' + offer.exit +
          (offer.dead_end ? ', dead end' : '') + (offer.label === at.label ? ', taken' : ''));
  card.dataset.label = offer.label;
  card.dataset.course = String(course);
  card.dataset.position = String(position);
  card.classList.toggle('ked-current', index === current);
  card.classList.toggle('ked-taken', offer.label === at.label);
  card.classList.toggle('ked-dead-end', offer.dead_end);
  const placeholder = document.createElement('canvas');
  placeholder.width = kPieceCells * kOfferScale;
  placeholder.height = (position === kPositions ? kLastPieceRows : kPieceRows) * kOfferScale;
  card.appendChild(placeholder);
  offerView.observe(card);
  const label = document.createElement('b');
  label.textContent = offer.label;
  card.appendChild(label);
  const codes = document.createElement('span');
  codes.className = 'ked-codes';
  codes.textContent = offer.entry + ' \u2192 ' + offer.exit;
  codes.title = 'entry code ' + offer.entry + ', exit code ' + offer.exit + ' (as used)';
  card.appendChild(codes);
  if (offer.dead_end) {
    const dead = document.createElement('span');
    dead.className = 'ked-dead';
    dead.textContent = 'dead end';
    card.title = 'no course can be completed after ' + offer.label + ' here';
    card.appendChild(dead);
  }
  card.draggable = true;
  card.addEventListener('dragstart', (event) => {
    if (!event.dataTransfer) return;
    event.dataTransfer.setData(kPieceDrag, offer.label);
    event.dataTransfer.effectAllowed = 'copy';
  });
  card.addEventListener('click', () => {
    current = index;
    shown(take);
    $('ked-courses').focus();
  });
  return card;
}

function drawOffers() {
  const {course, position} = selected;
  const result = answer(module()._krsx_editor_offered(course, position));
  offers = result.ok ? result.offers : [];
  const at = /** @type {EditorState} */ (state).positions[course - 1][position - 1];
  const taken = offers.findIndex((offer) => offer.label === at.label);
  // Marked for Enter: the piece there, else the first after which the course can be completed.
  if (current >= offers.length || current < 0) {
    current = taken >= 0 ? taken : Math.max(0, offers.findIndex((offer) => !offer.dead_end));
  }
  drawWhere(result, at);
  const list = $('ked-offers');
  for (const card of list.children) offerView.unobserve(card);
  list.textContent = '';
  offers.forEach((offer, index) => list.appendChild(drawOffer(offer, index, at)));
  showMarked();
}

// The marked offer in view, and told to assistive technology as the list's selected option.
function showMarked() {
  const list = $('ked-offers');
  const card = list.children[current];
  for (const other of $('ked-courses').querySelectorAll('[aria-activedescendant]'))
    other.removeAttribute('aria-activedescendant');
  if (!card) {
    list.removeAttribute('aria-activedescendant');
    return;
  }
  list.setAttribute('aria-activedescendant', card.id);
  $('ked-courses').setAttribute('aria-activedescendant', card.id);
  if (card.scrollIntoView) card.scrollIntoView({block: 'nearest'});
}

/**
 * Marks another offer for Enter.
 * @param {number} index
 */
function mark(index) {
  if (!offers.length) return;
  const list = $('ked-offers');
  const before = list.children[current];
  if (before) {
    before.classList.remove('ked-current');
    before.setAttribute('aria-selected', 'false');
  }
  current = Math.max(0, Math.min(offers.length - 1, index));
  const card = list.children[current];
  card.classList.add('ked-current');
  card.setAttribute('aria-selected', 'true');
  showMarked();
}

function drawSeries() {
  const picture = pictureCanvas(module()._krsx_editor_series_picture(kSeriesScale));
  picture.id = 'ked-series-picture';
  $('ked-series-picture').replaceWith(picture);
}

function refresh() {
  if (!module()) return;
  state = /** @type {EditorState} */ (answer(module()._krsx_editor_state()));
  /** @type {HTMLButtonElement} */ ($('ked-undo')).disabled = !state.can_undo;
  /** @type {HTMLButtonElement} */ ($('ked-redo')).disabled = !state.can_redo;
  drawCourses();
  drawOffers();
  drawSeries();
}

/**
 * @param {any} course
 * @param {any} position
 */
function select(course, position) {
  [course, position] = place(course, position);
  if (course < 1 || course > kCourses || position < 1 || position > kPositions) {
    refuse(
        'course ' + course + ', position ' + position + ': the courses are 1 to ' + kCourses +
        ', the positions 1 to ' + kPositions);
  }
  if (course !== selected.course || position !== selected.position) current = -1;
  const before = document.getElementById('ked-slot-' + selected.course + '-' + selected.position);
  if (before) before.classList.remove('ked-selected');
  selected = {course, position};
  const now = document.getElementById('ked-slot-' + course + '-' + position);
  if (now) now.classList.add('ked-selected');
  if (state) drawOffers();
  keepWork();
}

/**
 * The position after (step 1) or before (-1) the selected one, through the whole series.
 * @param {number} by
 */
function step(by) {
  let index = (selected.course - 1) * kPositions + (selected.position - 1) + by;
  index = Math.max(0, Math.min(kCourses * kPositions - 1, index));
  select(Math.floor(index / kPositions) + 1, (index % kPositions) + 1);
}

/**
 * After a change: what it did, and every position that no longer fits, with the reason.
 * @param {any} result
 * @param {string} message
 */
function changed(result, message = '') {
  accepted(result);
  refresh();
  const broken =
      /** @type {EditorState} */ (state).positions.flat().filter((at) => at.state === 'broken');
  const lines = message ? [message] : [];
  if (broken.length) {
    lines.push(
        broken.length +
        (broken.length === 1 ? ' position does not fit:' : ' positions do not fit:'));
    for (const at of broken) lines.push(...at.reasons);
  }
  say(lines.join('\n'), false);
  keepWork();
  return result;
}

// Takes the marked offer at the selected position and moves on to the next position.
function take() {
  const offer = offers[current];
  if (!offer) refuse($('ked-where').textContent || 'nothing fits here');
  api.choose(selected.course, selected.position, offer.label);
  if (selected.course < kCourses || selected.position < kPositions) {
    current = -1;
    step(1);
  }
}

// --- the work kept across reloads ----------------------------------------------------------------
// The plan being composed, the selected position and the library set's names, in the browser's
// local storage after every change; put back when the same library set is opened again.
function keepWork() {
  if (!state || !state.libraries.length) return;
  const work = {plan: api.plan(), selected, libraries: state.libraries, savedPlan};
  try {
    localStorage.setItem(kKept, JSON.stringify(work));
  } catch (error) {
    say('The plan could not be kept in the browser (' + krsx.describe(error) +
            '): save it before you leave',
        true);
  }
}

/**
 * @return {{plan: string, selected: {course: number, position: number}, libraries: string[],
 *     savedPlan: string}|null}
 */
function keptWork() {
  try {
    return JSON.parse(localStorage.getItem(kKept) || 'null');
  } catch (error) {
    say('The plan kept in the browser could not be read (' + krsx.describe(error) + ')', true);
    return null;
  }
}

// After a library set is opened: the work kept for the same set, if the editor has none.
function restoreWork() {
  const work = keptWork();
  if (!work || !state || state.can_undo || api.plan() === work.plan) return false;
  if (work.libraries.join(' ') !== state.libraries.join(' ')) return false;
  changed(
      text([work.plan], (t) => module()._krsx_editor_load_plan(t)),
      'The plan you were composing is back');
  savedPlan = work.savedPlan;
  shown(() => select(work.selected.course, work.selected.position));
  return true;
}

function unsaved() {
  return Boolean(state && state.can_undo && api.plan() !== savedPlan);
}
// Leaving with changes not saved asks first (the browser words the question).
window.addEventListener('beforeunload', (event) => {
  if (!unsaved()) return;
  event.preventDefault();
  event.returnValue = '';
});

// --- files ---------------------------------------------------------------------------------------
/**
 * @param {string} name
 * @param {Uint8Array|string} bytes
 * @param {string} type
 */
function download(name, bytes, type) {
  krsx.download(name, new Blob([/** @type {BlobPart} */ (bytes)], {type}));
}

const kLibraryName = /^KRSXLIB\.(HED|M[0-9][0-9])$/i;

/**
 * The library files among files as the programs find them: for each name, the one written as
 * the programs ask for it (in capitals), else the first of the names that differ only in case.
 * @param {Object<string, Uint8Array>} files
 * @return {{chosen: Object<string, string>, notes: string[]}} the programs' name -> the file's
 */
function libraryNames(files) {
  /** @type {Object<string, string[]>} */
  const byName = {};
  for (const name of Object.keys(files).sort()) {
    if (!kLibraryName.test(name)) continue;
    (byName[name.toUpperCase()] = byName[name.toUpperCase()] || []).push(name);
  }
  /** @type {Object<string, string>} */
  const chosen = {};
  const notes = [];
  for (const [wanted, names] of Object.entries(byName)) {
    const found = names.includes(wanted) ? wanted : names[0];
    chosen[wanted] = found;
    if (names.length > 1) {
      notes.push(
          names.join(' and ') + ' differ only in case: ' + found +
          ' is read, as KRSXMAK and krsxtool read it');
    }
  }
  return {chosen, notes};
}

/** @param {Object<string, Uint8Array>} files */
async function openFiles(files) {
  await krsx.ready;
  module()._krsx_editor_clear_files();
  const {chosen, notes} = libraryNames(files);
  for (const [wanted, found] of Object.entries(chosen)) {
    const bytes = files[found];
    krsx.withHeap(
        [wanted, bytes],
        (/** @type {number} */ n, /** @type {number} */ b) =>
            module()._krsx_editor_put_file(n, b, bytes.length));
  }
  const result = accepted(answer(module()._krsx_editor_open()));
  refresh();
  const restored = restoreWork();
  if (!restored)
    say(['Library set: ' + result.summary, ...notes].join('\n'), false);
  else if (notes.length)
    say(notes.join('\n'), false);
  if (krsx.tabs.current() === 'editor') $('ked-courses').focus();
  return result.summary;
}

/**
 * Library files picked or dropped: they join the page's files under their own names (or are
 * refused with the reason), and the set is opened again.
 * @param {Iterable<File>} fileList
 */
async function addPicked(fileList) {
  const refusals = [];
  /** @type {string[]} */
  const others = [];
  const files = Array.from(fileList);
  for (const file of files) {
    if (!kLibraryName.test(file.name)) {
      others.push(file.name);
      continue;
    }
    const bytes = new Uint8Array(await file.arrayBuffer());
    const problem = krsx.fileProblem(file.name, bytes);
    if (problem)
      refusals.push(file.name + ': ' + problem);
    else
      await krsx.putFile(krsx.nameAmongFiles(file.name), bytes);
  }
  if (others.length) refusals.push(leftOut(others));
  if (refusals.length && others.length === files.length) refuse(refusals.join('\n'));
  const summary = await api.open();
  if (refusals.length) say($('ked-status').textContent + '\n' + refusals.join('\n'), false);
  return summary;
}

/**
 * What was left out of a library set, in words (the first few names).
 * @param {string[]} names
 */
function leftOut(names) {
  const kNamesShown = 5;
  const shownNames = names.slice(0, kNamesShown).join(', ') +
      (names.length > kNamesShown ? ' and ' + (names.length - kNamesShown) + ' more' : '');
  return 'left out, not library files (KRSXLIB.HED, KRSXLIB.Mnn): ' + shownNames;
}

/**
 * A promise's failure: a refusal is on the page already; anything else is said.
 * @param {any} promise
 */
function quietly(promise) {
  Promise.resolve(promise).catch((error) => {
    if (!$('ked-status').classList.contains('ked-refused')) say(krsx.describe(error), true);
  });
}
/**
 * A button's action: a refusal is on the page already; the keys go back to the courses.
 * @param {function(): any} call
 */
function safely(call) {
  return () => {
    quietly(shown(call));
    $('ked-courses').focus();
  };
}

/**
 * The bytes of a file given by the player, or a refusal when it is larger than kind may be.
 * @param {File} file
 * @param {number} limit
 * @param {string} kind
 */
async function givenBytes(file, limit, kind) {
  if (file.size > limit) {
    refuse(
        file.name + ': it is ' + file.size + ' bytes, more than the ' + limit + ' bytes ' + kind +
        ' can hold: not read');
  }
  return new Uint8Array(await file.arrayBuffer());
}

// --- the scripting interface ---------------------------------------------------------------------
const api = {
  // The library set among the page's files (KRSXLIB.HED and KRSXLIB.Mnn).
  async open() {
    return openFiles(await krsx.files());
  },
  /**
   * The demo's files put among the page's files (refused, naming them, when they would replace
   * any of the page's files with other bytes), and their library set opened.
   * @param {number} seed
   */
  async openDemo(seed = 1) {
    await krsx.ready;
    await krsx.demo(seed);
    return api.open();
  },
  /**
   * The labels of the pieces that may stand at a position, as a plan writes them.
   * @param {number} course
   * @param {number} position
   */
  offered(course, position) {
    return api.offers(course, position).map((offer) => offer.label);
  },
  /**
   * The same with their codes as used and the dead-end mark.
   * @param {number} course
   * @param {number} position
   * @return {Offer[]}
   */
  offers(course, position) {
    return accepted(answer(module()._krsx_editor_offered(...place(course, position)))).offers;
  },
  /**
   * @param {number} course
   * @param {number} position
   * @param {string} label
   */
  choose(course, position, label) {
    const [c, p] = place(course, position);
    changed(text([String(label)], (l) => module()._krsx_editor_choose(c, p, l)));
  },
  /**
   * @param {number} course
   * @param {number} position
   */
  clear(course, position) {
    changed(answer(module()._krsx_editor_clear(...place(course, position))));
  },
  undo() {
    changed(answer(module()._krsx_editor_undo()));
  },
  redo() {
    changed(answer(module()._krsx_editor_redo()));
  },
  /**
   * Fills the empty positions from the seed (0 to 4294967295); gives what was done.
   * @param {number|string} seed
   */
  fill(seed) {
    const number = Number(seed);
    if (!Number.isInteger(number) || number < 0 || number >= kSeedRange)
      refuse('seed ' + seed + ': a seed is a whole number from 0 to ' + (kSeedRange - 1));
    const result = answer(module()._krsx_editor_fill(number >>> 0));
    return changed(result, result.report).report;
  },
  /** @return {string} */
  plan() {
    return module().UTF8ToString(module()._krsx_editor_plan());
  },
  /**
   * Replaces the plan being edited (refused when larger than a plan may be, as krsxtool's).
   * @param {string} planText
   */
  loadPlan(planText) {
    const plan = String(planText);
    const limit = module()._krsx_plan_limit();
    const size = new TextEncoder().encode(plan).length;
    if (size > limit)
      refuse(
          'the plan is ' + size + ' bytes, more than the ' + limit +
          ' bytes a plan may have: not read');
    changed(text([plan], (t) => module()._krsx_editor_load_plan(t)), 'Plan loaded');
  },
  /**
   * Recovers the plan of a series (KRSX.MAK or a renamed KRSX.DAT) made from the library set.
   * @param {Uint8Array|ArrayBuffer} bytes
   * @param {string} name
   */
  openSeries(bytes, name = 'KRSX.MAK') {
    const data = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
    const limit = module()._krsx_file_limit();
    if (data.length > limit) {
      refuse(
          name + ': it is ' + data.length + ' bytes, more than the ' + limit +
          ' bytes a series file can hold: not read');
    }
    const result = answer(krsx.withHeap(
        [data, String(name)],
        (/** @type {number} */ b, /** @type {number} */ n) =>
            module()._krsx_editor_open_series(b, data.length, n)));
    changed(result, name + ' opened' + (result.notes ? ': ' + result.notes : ''));
    savedPlan = api.plan();
    keepWork();
    return result.notes;
  },
  /**
   * A promise of the bytes of KRSX.MAK of the plan.
   * @return {Promise<Uint8Array>}
   */
  async build() {
    accepted(answer(module()._krsx_editor_build()));
    return krsx.bytesAt(module()._krsx_editor_series_data(), module()._krsx_editor_series_size());
  },
  /** @return {EditorState} */
  state() {
    return answer(module()._krsx_editor_state());
  },
  /**
   * @param {number} course
   * @param {number} position
   */
  select(course, position) {
    select(course, position);
  },
  selected() {
    return {...selected};
  },
  // Whether leaving now would lose changes not saved.
  unsaved,
  savePlan() {
    download('krsx.plan', api.plan(), 'text/plain');
    savedPlan = api.plan();
    keepWork();
  },
  async saveSeries() {
    download('KRSX.MAK', await api.build(), 'application/octet-stream');
    savedPlan = api.plan();
    keepWork();
  },
};
krsx.editor = api;

// --- the controls, the mouse and the keys --------------------------------------------------------
const seedField = /** @type {HTMLInputElement} */ ($('ked-seed'));
function newSeed() {
  seedField.value = String(Math.floor(Math.random() * kSeedRange));
}
newSeed();

/**
 * A picker: the button opens its hidden input (which Tab never reaches in every browser); the
 * files chosen go to take, and the input forgets them, so that the same file can be picked again.
 * @param {string} buttonId
 * @param {string} inputId
 * @param {function(File[]): any} takeFiles
 */
function picker(buttonId, inputId, takeFiles) {
  const input = /** @type {HTMLInputElement} */ ($(inputId));
  $(buttonId).addEventListener('click', () => input.click());
  input.addEventListener('change', safely(() => {
                           const files = Array.from(input.files || []);
                           input.value = '';
                           return takeFiles(files);
                         }));
}
picker('ked-pick-button', 'ked-pick', addPicked);
picker('ked-pick-folder-button', 'ked-pick-folder', addPicked);
picker('ked-series-button', 'ked-series', async (files) => {
  if (files[0])
    api.openSeries(
        await givenBytes(files[0], module()._krsx_file_limit(), 'a series file'), files[0].name);
});
picker('ked-plan-button', 'ked-plan-file', async (files) => {
  if (!files[0]) return;
  const bytes = await givenBytes(files[0], module()._krsx_plan_limit(), 'a plan');
  api.loadPlan(new TextDecoder().decode(bytes));
});

// The demo set: asks first when its files would replace any of the player's.
$('ked-demo').addEventListener('click', safely(async () => {
                                 if (await krsx.pageFiles.putDemo()) await api.open();
                               }));
$('ked-page-files').addEventListener('click', safely(() => api.open()));
$('ked-undo').addEventListener('click', safely(() => api.undo()));
$('ked-redo').addEventListener('click', safely(() => api.redo()));
$('ked-clear')
    .addEventListener('click', safely(() => api.clear(selected.course, selected.position)));
$('ked-fill').addEventListener('click', safely(() => {
                                 api.fill(seedField.value.trim());
                                 newSeed();
                               }));
$('ked-save-plan').addEventListener('click', safely(() => api.savePlan()));
$('ked-save-series').addEventListener('click', safely(() => api.saveSeries()));

/**
 * The editor's keys: the action of a key pressed on the courses or the offers, or null.
 * @param {KeyboardEvent} event
 * @return {(function(): void)|null}
 */
function keyAction(event) {
  const key = event.key;
  const control = event.ctrlKey || event.metaKey;
  /** @type {Object<string, function(): void>} */
  const keys = {
    ArrowRight: () => step(1),
    ArrowLeft: () => step(-1),
    PageDown: () => step(kPositions),
    PageUp: () => step(-kPositions),
    ArrowDown: () => mark(current + 1),
    ArrowUp: () => mark(current - 1),
    Home: () => mark(0),
    End: () => mark(offers.length - 1),
    Enter: () => take(),
    Delete: () => api.clear(selected.course, selected.position),
  };
  if (control && !event.shiftKey && (key === 'z' || key === 'Z')) return () => api.undo();
  if (control && (key === 'y' || key === 'Y' || (event.shiftKey && (key === 'z' || key === 'Z'))))
    return () => api.redo();
  if (!control && keys[key]) return keys[key];
  return null;
}

const section = $('editor');
section.addEventListener('keydown', (event) => {
  // Keys on a button or a field are theirs (Enter on a button presses it).
  const target = /** @type {HTMLElement} */ (event.target);
  if (target.closest('input, button, select, textarea, label, a, summary') || !module()) return;
  const action = keyAction(event);
  if (!action) return;
  event.preventDefault();
  shown(action);
});

/**
 * A file dropped on the tab: a plan is loaded; anything else is taken for a series.
 * @param {File} file
 */
async function openDropped(file) {
  if (/\.plan$|\.txt$/i.test(file.name)) {
    api.loadPlan(
        new TextDecoder().decode(await givenBytes(file, module()._krsx_plan_limit(), 'a plan')));
  } else {
    api.openSeries(await givenBytes(file, module()._krsx_file_limit(), 'a series file'), file.name);
  }
}

// Files dropped on the tab: library files join the page's files and the set is opened again; a
// plan is loaded; anything else is taken for a series.
section.addEventListener('dragover', (event) => event.preventDefault());
section.addEventListener('drop', (event) => {
  event.preventDefault();
  const files = Array.from(event.dataTransfer ? event.dataTransfer.files : []);
  if (!files.length) return;
  quietly((async () => {
    const libraries = files.filter((file) => kLibraryName.test(file.name));
    if (libraries.length) await addPicked(libraries);
    for (const file of files.filter((f) => !kLibraryName.test(f.name))) await openDropped(file);
  })());
});

// A library set among the page's files (kept since the last visit, or written by a run of
// KRSXLIB) is opened when the tab is shown while no set is open, not while another tab works.
async function openKept() {
  if (!state || state.libraries.length) return;
  const kept = await krsx.files();
  if (Object.keys(kept).some((name) => kLibraryName.test(name))) await openFiles(kept);
}
section.addEventListener('krsx-tab-shown', () => {
  if (state) $('ked-courses').focus();
  quietly(openKept());
});
krsx.ready.then(() => {
  kCourses = module()._krsx_series_courses();
  kPositions = module()._krsx_series_positions();
  refresh();
  say('Open a library set: the demo set, or the library files (KRSXLIB.HED and KRSXLIB.Mnn)',
      false);
  if (krsx.tabs.current() === 'editor') quietly(openKept());
}, (/** @type {any} */ error) => say('The editor could not start: ' + krsx.describe(error), true));
})();
