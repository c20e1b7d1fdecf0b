// The course editor's entry points in the page's module, called by editor.js: every call hands
// its text to the editor (editor/editor_json.h) and gives back the editor's JSON answer, kept
// until the next call; bytes and pictures are read from the module's memory beside it.
#include <emscripten.h>

#include <cstdint>
#include <string>

#include "editor/editor_json.h"

namespace {

// Built at the first call and kept from then on, so what one export changes is there for the next.
krsx::editor::EditorJson& editor() {
  static krsx::editor::EditorJson session;
  return session;
}

// The answer of the last call, alive until the next one.
const char* answer(std::string text) {
  // The text moves into static storage before its pointer goes out, since a pointer into the
  // parameter would dangle on return. The page must copy the text before another export answers.
  static std::string kept;
  kept = std::move(text);
  return kept.c_str();
}

std::string& picture() {
  static std::string rgba;
  return rgba;
}
// Set together with each picture kept and 0 until the first: a picture call can return only the
// pixels, so the page asks for these after it.
int picture_width = 0;
int picture_height = 0;

// Both picture exports share this one buffer, so a second picture replaces the first along with
// its size. Text answers live in a string of their own and leave the pixels alone.
const std::uint8_t* keep_picture(const krsx::Image& image) {
  picture() = krsx::editor::rgba_of(image);
  picture_width = image.width();
  picture_height = image.height();
  return reinterpret_cast<const std::uint8_t*>(picture().data());
}

}  // namespace

extern "C" {

// The size is passed because a file's bytes may hold zeros; the name comes without one and must
// end in a zero.
EMSCRIPTEN_KEEPALIVE void krsx_editor_put_file(const char* name, const char* bytes, int size) {
  editor().put_file(name, std::string(bytes, static_cast<std::size_t>(size)));
}
EMSCRIPTEN_KEEPALIVE void krsx_editor_clear_files() { editor().clear_files(); }
EMSCRIPTEN_KEEPALIVE const char* krsx_editor_open() { return answer(editor().open()); }
EMSCRIPTEN_KEEPALIVE const char* krsx_editor_offered(int course, int position) {
  return answer(editor().offered(course, position));
}
EMSCRIPTEN_KEEPALIVE const char* krsx_editor_choose(int course, int position, const char* label) {
  return answer(editor().choose(course, position, label));
}
EMSCRIPTEN_KEEPALIVE const char* krsx_editor_clear(int course, int position) {
  return answer(editor().clear(course, position));
}
EMSCRIPTEN_KEEPALIVE const char* krsx_editor_undo() { return answer(editor().undo()); }
EMSCRIPTEN_KEEPALIVE const char* krsx_editor_redo() { return answer(editor().redo()); }
EMSCRIPTEN_KEEPALIVE const char* krsx_editor_fill(unsigned seed) {
  return answer(editor().fill(seed));
}
EMSCRIPTEN_KEEPALIVE const char* krsx_editor_load_plan(const char* text) {
  return answer(editor().load_plan(text));
}
// The bytes are handed on as a view, not copied here, so they must stay in place until the call
// returns.
EMSCRIPTEN_KEEPALIVE const char* krsx_editor_open_series(const char* bytes, int size,
                                                         const char* name) {
  return answer(
      editor().open_series(std::string_view(bytes, static_cast<std::size_t>(size)), name));
}
EMSCRIPTEN_KEEPALIVE const char* krsx_editor_build() { return answer(editor().build()); }
// The pointer tells nothing of the length, so the page also asks krsx_editor_series_size, with no
// change to the series in between.
EMSCRIPTEN_KEEPALIVE const char* krsx_editor_series_data() {
  return editor().series_bytes().data();
}
EMSCRIPTEN_KEEPALIVE int krsx_editor_series_size() {
  return static_cast<int>(editor().series_bytes().size());
}
EMSCRIPTEN_KEEPALIVE const char* krsx_editor_state() { return answer(editor().state()); }
EMSCRIPTEN_KEEPALIVE const char* krsx_editor_plan() { return answer(editor().plan()); }

EMSCRIPTEN_KEEPALIVE const std::uint8_t* krsx_editor_piece_picture(int course, int position,
                                                                   const char* label, int scale) {
  return keep_picture(editor().piece_picture(course, position, label, scale));
}
EMSCRIPTEN_KEEPALIVE const std::uint8_t* krsx_editor_series_picture(int scale) {
  return keep_picture(editor().series_picture(scale));
}
EMSCRIPTEN_KEEPALIVE int krsx_editor_picture_width() { return picture_width; }
EMSCRIPTEN_KEEPALIVE int krsx_editor_picture_height() { return picture_height; }

}  // extern "C"
