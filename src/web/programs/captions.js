// The captions panel of the Programs tab: the English captions of what the screen shows now
// (what the program waits for and its keys, the messages, the piece on show, the legend), as
// text, so that the browser can read it aloud or translate it. The checkbox hides and shows it.
'use strict';

(function() {
const panel = /** @type {HTMLElement} */ (document.getElementById('krsx-captions'));
const shown = /** @type {HTMLInputElement} */ (document.getElementById('krsx-captions-on'));

function update() {
  const module = krsx.module;
  if (!shown.checked || !module || !module._krsx_captions) {
    panel.textContent = '';
    return;
  }
  panel.textContent = module.UTF8ToString(module._krsx_captions());
}
krsx.on('screen', update);
krsx.on('state', update);
shown.addEventListener('change', update);
})();
