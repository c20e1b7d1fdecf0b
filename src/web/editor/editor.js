// The Editor tab: a series put together piece by piece from a library set. What may stand at a
// position, what is refused and why, the plan and the series' bytes all come from the course
// editor in the module (editor/editor_json.h); this script only shows them and passes on what
// the user does: clicks and touches on positions and pieces, keys, files picked or dropped.
// window.krsx.editor is its scripting interface (docs/web.md, docs/editor.md).
'use strict';

(function() {
const $ = (id) => document.getElementById(id);
const kCourses = 8;
const kPositions = 10;
const kSlotScale = 2;    // the strips of the courses: 50 x 100 pixels a piece
const kOfferScale = 3;   // the pieces offered: 75 x 150 pixels
const kSeriesScale = 1;  // the whole series as krsxtool render draws it
const kSeedRange = 4294967296;
const kPieceDrag = 'application/x-krsx-piece';  // what an offered piece carries when dragged

let selected = {course: 1, position: 1};
let offers = [];
let current = 0;  // the offer marked for Enter
let state = null;

// --- calls into the module ------------------------------------------------------------------
function module() {
  return krsx.module;
}
function answer(pointer) {
  return JSON.parse(module().UTF8ToString(pointer));
}
function text(strings, call) {
  return answer(krsx.withHeap(strings, call));
}

function say(message, refused) {
  const status = $('ked-status');
  status.textContent = message || '';
  status.classList.toggle('ked-refused', Boolean(refused));
}
// The editor's answer, or an Error with its reason, which the page shows as well.
function accepted(result) {
  if (!result.ok) {
    say(result.error, true);
    throw new Error(result.error);
  }
  return result;
}
function place(course, position) {
  return [Math.trunc(Number(course)), Math.trunc(Number(position))];
}

function pictureCanvas(pointer) {
  const width = module()._krsx_editor_picture_width();
  const height = module()._krsx_editor_picture_height();
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  if (width > 0 && height > 0) {
    const pixels = krsx.bytesAt(pointer, width * height * 4);
    canvas.getContext('2d').putImageData(
        new ImageData(new Uint8ClampedArray(pixels.buffer), width, height), 0, 0);
  }
  return canvas;
}
function piecePicture(course, position, label, scale) {
  return pictureCanvas(krsx.withHeap(
      [label], (l) => module()._krsx_editor_piece_picture(course, position, l, scale)));
}

// The pictures of the strips, kept while the piece at a position stays: the picture of a piece
// at a position changes with the piece only (the chain's two images of tile 138 share a colour).
const slotPictures = new Map();
function slotPicture(course, position, label) {
  const key = course + ' ' + position + ' ' + label;
  if (!slotPictures.has(key))
    slotPictures.set(key, piecePicture(course, position, label, kSlotScale));
  return slotPictures.get(key);
}

// The offers' pictures are drawn as they come into view: a position may offer some hundred.
const offerView = new IntersectionObserver((entries) => {
  for (const entry of entries) {
    if (!entry.isIntersecting) continue;
    const card = entry.target;
    offerView.unobserve(card);
    const picture = piecePicture(
        Number(card.dataset.course), Number(card.dataset.position), card.dataset.label,
        kOfferScale);
    card.querySelector('canvas').replaceWith(picture);
    card.dataset.drawn = 'yes';
  }
}, {root: null, rootMargin: '300px'});

// --- what the tab shows ------------------------------------------------------------------------
function drawCourses() {
  const box = $('ked-courses');
  const shown = new Set();
  box.textContent = '';
  for (let course = 1; course <= kCourses; course++) {
    const row = document.createElement('div');
    row.className = 'ked-course';
    const name = document.createElement('div');
    name.className = 'ked-course-name';
    name.textContent = 'Course ' + course;
    row.appendChild(name);
    for (let position = 1; position <= kPositions; position++) {
      const at = state.positions[course - 1][position - 1];
      const slot = document.createElement('div');
      slot.className = 'ked-slot ked-' + at.state;
      slot.id = 'ked-slot-' + course + '-' + position;
      slot.dataset.course = course;
      slot.dataset.position = position;
      if (course === selected.course && position === selected.position)
        slot.classList.add('ked-selected');
      if (at.label) {
        shown.add(course + ' ' + position + ' ' + at.label);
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
        select(course, position);
        $('ked-courses').focus();
      });
      // An offered piece dragged onto a position is chosen there (or refused with the reason).
      slot.addEventListener('dragover', (event) => {
        if (event.dataTransfer.types.includes(kPieceDrag)) event.preventDefault();
      });
      slot.addEventListener('drop', (event) => {
        const label = event.dataTransfer.getData(kPieceDrag);
        if (!label) return;
        event.preventDefault();
        event.stopPropagation();
        try {
          api.choose(course, position, label);
        } catch (error) { /* shown by accepted() */
        }
        $('ked-courses').focus();
      });
      row.appendChild(slot);
    }
    box.appendChild(row);
  }
  for (const key of slotPictures.keys())
    if (!shown.has(key)) slotPictures.delete(key);
}

function drawOffers() {
  const {course, position} = selected;
  const result = answer(module()._krsx_editor_offered(course, position));
  offers = result.ok ? result.offers : [];
  const at = state.positions[course - 1][position - 1];
  const taken = offers.findIndex((offer) => offer.label === at.label);
  // Marked for Enter: the piece there, else the first after which the course can be completed.
  if (current >= offers.length || current < 0) {
    current = taken >= 0 ? taken : Math.max(0, offers.findIndex((offer) => !offer.dead_end));
  }
  $('ked-where').textContent = 'Course ' + course + ', position ' + position + ': ' +
      (offers.length ?
           offers.length + (offers.length === 1 ? ' piece fits' : ' pieces fit') + ' here' :
           (result.ok ? result.reason : result.error));
  const reasons = $('ked-reasons');
  reasons.textContent = '';
  for (const reason of at.reasons) {
    const item = document.createElement('li');
    item.textContent = reason;
    reasons.appendChild(item);
  }
  const list = $('ked-offers');
  for (const card of list.children) offerView.unobserve(card);
  list.textContent = '';
  offers.forEach((offer, index) => {
    const card = document.createElement('div');
    card.className = 'ked-offer';
    card.setAttribute('role', 'option');
    card.dataset.label = offer.label;
    if (index === current) card.classList.add('ked-current');
    if (offer.label === at.label) card.classList.add('ked-taken');
    if (offer.dead_end) card.classList.add('ked-dead-end');
    card.dataset.course = course;
    card.dataset.position = position;
    const placeholder = document.createElement('canvas');
    placeholder.width = 25 * kOfferScale;
    placeholder.height = (position === kPositions ? 60 : 50) * kOfferScale;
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
      event.dataTransfer.setData(kPieceDrag, offer.label);
      event.dataTransfer.effectAllowed = 'copy';
    });
    card.addEventListener('click', () => {
      current = index;
      try {
        take();
      } catch (error) { /* shown by accepted() */
      }
      $('ked-courses').focus();
    });
    list.appendChild(card);
  });
  const marked = list.children[current];
  if (marked && marked.scrollIntoView) marked.scrollIntoView({block: 'nearest'});
}

// Marks another offer for Enter.
function mark(index) {
  if (!offers.length) return;
  const list = $('ked-offers');
  if (list.children[current]) list.children[current].classList.remove('ked-current');
  current = Math.max(0, Math.min(offers.length - 1, index));
  const card = list.children[current];
  card.classList.add('ked-current');
  if (card.scrollIntoView) card.scrollIntoView({block: 'nearest'});
}

function drawSeries() {
  const picture = pictureCanvas(module()._krsx_editor_series_picture(kSeriesScale));
  picture.id = 'ked-series-picture';
  $('ked-series-picture').replaceWith(picture);
}

function refresh() {
  if (!module()) return;
  state = answer(module()._krsx_editor_state());
  $('ked-undo').disabled = !state.can_undo;
  $('ked-redo').disabled = !state.can_redo;
  drawCourses();
  drawOffers();
  drawSeries();
}

function select(course, position) {
  [course, position] = place(course, position);
  if (course < 1 || course > kCourses || position < 1 || position > kPositions) {
    const reason = 'course ' + course + ', position ' + position +
        ': the courses are 1 to 8, the positions 1 to 10';
    say(reason, true);
    throw new Error(reason);
  }
  if (course !== selected.course || position !== selected.position) current = -1;
  const before = document.getElementById('ked-slot-' + selected.course + '-' + selected.position);
  if (before) before.classList.remove('ked-selected');
  selected = {course, position};
  const now = document.getElementById('ked-slot-' + course + '-' + position);
  if (now) now.classList.add('ked-selected');
  if (state) drawOffers();
}

// The position after (step 1) or before (-1) the selected one, through the whole series.
function step(by) {
  let index = (selected.course - 1) * kPositions + (selected.position - 1) + by;
  index = Math.max(0, Math.min(kCourses * kPositions - 1, index));
  select(Math.floor(index / kPositions) + 1, (index % kPositions) + 1);
}

// After a change: what it did, and every position that no longer fits, with the reason.
function changed(result, message) {
  accepted(result);
  refresh();
  const broken = state.positions.flat().filter((at) => at.state === 'broken');
  const lines = message ? [message] : [];
  if (broken.length) {
    lines.push(
        broken.length +
        (broken.length === 1 ? ' position does not fit:' : ' positions do not fit:'));
    for (const at of broken) lines.push(...at.reasons);
  }
  say(lines.join('\n'), false);
  return result;
}

// Takes the marked offer at the selected position and moves on to the next position.
function take() {
  const offer = offers[current];
  if (!offer) {
    const reason = $('ked-where').textContent;
    say(reason, true);
    return;
  }
  api.choose(selected.course, selected.position, offer.label);
  if (selected.course < kCourses || selected.position < kPositions) {
    current = -1;
    step(1);
  }
}

// --- files ---------------------------------------------------------------------------------------
function download(name, bytes, type) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([bytes], {type}));
  link.download = name;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

const kLibraryName = /^KRSXLIB\.(HED|M[0-9][0-9])$/i;

async function openFiles(files) {
  await krsx.ready;
  module()._krsx_editor_clear_files();
  for (const [name, bytes] of Object.entries(files)) {
    if (!kLibraryName.test(name)) continue;
    krsx.withHeap(
        [name.toUpperCase(), bytes], (n, b) => module()._krsx_editor_put_file(n, b, bytes.length));
  }
  const result = accepted(answer(module()._krsx_editor_open()));
  say('Library set: ' + result.summary, false);
  refresh();
  if (krsx.tabs.current() === 'editor') $('ked-courses').focus();
  return result.summary;
}

async function addPicked(fileList) {
  for (const file of fileList) {
    if (kLibraryName.test(file.name))
      await krsx.putFile(file.name.toUpperCase(), new Uint8Array(await file.arrayBuffer()));
  }
  return api.open();
}

function quietly(promise) {
  Promise.resolve(promise).catch(() => {/* the reason is on the page already */});
}
// A button's action: a refusal is on the page already; the keys go back to the courses.
function safely(call) {
  return () => {
    try {
      quietly(call());
    } catch (error) { /* shown by accepted() */
    }
    $('ked-courses').focus();
  };
}

// --- the scripting interface ---------------------------------------------------------------------
const api = {
  // The library set among the page's files (KRSXLIB.HED and KRSXLIB.Mnn).
  async open() {
    return openFiles(await krsx.files());
  },
  // The demo's files put among the page's files, and their library set opened.
  async openDemo(seed = 1) {
    await krsx.ready;
    await krsx.demo(seed);
    return api.open();
  },
  // The labels of the pieces that may stand at a position, as a plan writes them.
  offered(course, position) {
    return api.offers(course, position).map((offer) => offer.label);
  },
  // The same with their codes as used and the dead-end mark.
  offers(course, position) {
    return accepted(answer(module()._krsx_editor_offered(...place(course, position)))).offers;
  },
  choose(course, position, label) {
    const [c, p] = place(course, position);
    changed(text([String(label)], (l) => module()._krsx_editor_choose(c, p, l)));
  },
  clear(course, position) {
    changed(answer(module()._krsx_editor_clear(...place(course, position))));
  },
  undo() {
    changed(answer(module()._krsx_editor_undo()));
  },
  redo() {
    changed(answer(module()._krsx_editor_redo()));
  },
  // Fills the empty positions from the seed (0 to 4294967295); gives what was done.
  fill(seed) {
    const number = Number(seed);
    if (!Number.isInteger(number) || number < 0 || number >= kSeedRange) {
      const reason = 'seed ' + seed + ': a seed is a whole number from 0 to 4294967295';
      say(reason, true);
      throw new Error(reason);
    }
    const result = answer(module()._krsx_editor_fill(number >>> 0));
    return changed(result, result.report).report;
  },
  plan() {
    return module().UTF8ToString(module()._krsx_editor_plan());
  },
  loadPlan(planText) {
    changed(text([String(planText)], (t) => module()._krsx_editor_load_plan(t)), 'Plan loaded');
  },
  // Recovers the plan of a series (KRSX.MAK or a renamed KRSX.DAT) made from the library set.
  openSeries(bytes, name = 'KRSX.MAK') {
    const data = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
    const result = answer(krsx.withHeap(
        [data, String(name)], (b, n) => module()._krsx_editor_open_series(b, data.length, n)));
    return changed(result, name + ' opened' + (result.notes ? ': ' + result.notes : '')).notes;
  },
  // A promise of the bytes of KRSX.MAK of the plan.
  async build() {
    accepted(answer(module()._krsx_editor_build()));
    return krsx.bytesAt(module()._krsx_editor_series_data(), module()._krsx_editor_series_size());
  },
  state() {
    return answer(module()._krsx_editor_state());
  },
  select(course, position) {
    select(course, position);
  },
  selected() {
    return {...selected};
  },
  savePlan() {
    download('krsx.plan', api.plan(), 'text/plain');
  },
  async saveSeries() {
    download('KRSX.MAK', await api.build(), 'application/octet-stream');
  },
};
krsx.editor = api;

// --- the controls, the mouse and the keys
// ---------------------------------------------------------
function newSeed() {
  $('ked-seed').value = String(Math.floor(Math.random() * kSeedRange));
}
newSeed();

$('ked-demo').addEventListener('click', safely(() => api.openDemo()));
$('ked-page-files').addEventListener('click', safely(() => api.open()));
$('ked-pick').addEventListener('change', safely(() => addPicked($('ked-pick').files)));
$('ked-pick-folder')
    .addEventListener('change', safely(() => addPicked($('ked-pick-folder').files)));
$('ked-series').addEventListener('change', safely(async () => {
                                   const file = $('ked-series').files[0];
                                   if (file)
                                     api.openSeries(
                                         new Uint8Array(await file.arrayBuffer()), file.name);
                                   $('ked-series').value = '';
                                 }));
$('ked-plan-file').addEventListener('change', safely(async () => {
                                      const file = $('ked-plan-file').files[0];
                                      if (file) api.loadPlan(await file.text());
                                      $('ked-plan-file').value = '';
                                    }));
$('ked-undo').addEventListener('click', safely(() => api.undo()));
$('ked-redo').addEventListener('click', safely(() => api.redo()));
$('ked-clear')
    .addEventListener('click', safely(() => api.clear(selected.course, selected.position)));
$('ked-fill').addEventListener('click', safely(() => {
                                 api.fill($('ked-seed').value.trim());
                                 newSeed();
                               }));
$('ked-save-plan').addEventListener('click', safely(() => api.savePlan()));
$('ked-save-series').addEventListener('click', safely(() => api.saveSeries()));

const section = $('editor');
section.addEventListener('keydown', (event) => {
  // Keys on a button or a field are theirs (Enter on a button presses it).
  if (event.target.closest('input, button, select, textarea, label, a') || !module()) return;
  const key = event.key;
  const control = event.ctrlKey || event.metaKey;
  const keys = {
    ArrowRight: () => step(1),
    ArrowLeft: () => step(-1),
    PageDown: () => step(kPositions),
    PageUp: () => step(-kPositions),
    ArrowDown: () => mark(current + 1),
    ArrowUp: () => mark(current - 1),
    Enter: () => take(),
    Delete: () => api.clear(selected.course, selected.position),
  };
  let action = null;
  if (control && !event.shiftKey && (key === 'z' || key === 'Z'))
    action = () => api.undo();
  else if (
      control && (key === 'y' || key === 'Y' || (event.shiftKey && (key === 'z' || key === 'Z'))))
    action = () => api.redo();
  else if (!control && keys[key])
    action = keys[key];
  if (!action) return;
  event.preventDefault();
  try {
    action();
  } catch (error) { /* shown by accepted() */
  }
});

// Files dropped on the tab: library files join the page's files and the set is opened again; a
// plan is loaded; anything else is taken for a series.
section.addEventListener('dragover', (event) => event.preventDefault());
section.addEventListener('drop', (event) => {
  event.preventDefault();
  const files = Array.from(event.dataTransfer.files);
  if (!files.length) return;
  quietly((async () => {
    const libraries = files.filter((file) => kLibraryName.test(file.name));
    if (libraries.length) await addPicked(libraries);
    for (const file of files.filter((f) => !kLibraryName.test(f.name))) {
      const bytes = new Uint8Array(await file.arrayBuffer());
      if (/\.plan$|\.txt$/i.test(file.name))
        api.loadPlan(new TextDecoder().decode(bytes));
      else
        api.openSeries(bytes, file.name);
    }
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
  refresh();
  say('Open a library set: the demo set, or the library files (KRSXLIB.HED and KRSXLIB.Mnn)',
      false);
  if (krsx.tabs.current() === 'editor') quietly(openKept());
});
})();
