// The captions panel of the Programs tab: the English captions of what the screen shows now
// (what the program waits for and its keys, the messages, the piece on show, the legend), as
// text, so that the browser can read it aloud or translate it. The checkbox hides and shows it.
'use strict';

(function() {
const panel = /** @type {HTMLElement} */ (document.getElementById('krsx-captions'));
const shown = /** @type {HTMLInputElement} */ (document.getElementById('krsx-captions-on'));
// The captions follow the screen at most this often (krsx.followScreen).
const kEveryMs = 200;

function update() {
  const module = krsx.module;
  if (!shown.checked || !module || !module._krsx_captions) {
    panel.textContent = '';
    return;
  }
  const text = module.UTF8ToString(module._krsx_captions());
  if (panel.textContent !== text) panel.textContent = text;
}
krsx.followScreen(update, kEveryMs);
shown.addEventListener('change', update);
})();
