// The course editor as the page's script sees it: each call gives one JSON object, {"ok": true,
// ...} with what the call gives, or {"ok": false, "error": "..."} with the editor's reason, the
// same text that the editor shows. The page's module exports these calls as they are, so that
// what the page offers and refuses is decided here, in the editor, and nowhere in the page.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "editor/course_editor.h"
#include "image/image.h"

namespace krsx::editor {

class EditorJson {
 public:
  // The files the next open() takes the library set from.
  void put_file(const std::string& name, std::string bytes) { files_[name] = std::move(bytes); }
  void clear_files() { files_.clear(); }

  std::string open();  // "summary"
  // "offers": [{"label": "M05-3R", "entry": "110", "exit": "011", "dead_end": false}], "reason":
  // why the list is empty, or "".
  std::string offered(int course, int position) const;
  std::string choose(int course, int position, std::string_view label);
  std::string clear(int course, int position);
  std::string undo();
  std::string redo();
  std::string fill(std::uint32_t seed);  // "report"
  std::string load_plan(std::string_view text);
  std::string open_series(std::string_view bytes, const std::string& name);  // "notes"
  // The bytes are left for series_bytes(); "size".
  std::string build();
  // "positions": 8 arrays of 10 {"label" (or null), "state": "empty", "fits", "broken" or
  // "unchecked", "reasons": [...]}, "can_undo", "can_redo", "sound", "libraries": [1, 2, ...].
  std::string state() const;
  std::string plan() const { return editor_.plan(); }

  const std::string& series_bytes() const { return built_; }
  // RGBA pictures (four bytes a pixel) for the canvas; width and height beside them.
  const Image& piece_picture(int course, int position, std::string_view label, int scale);
  const Image& series_picture(int scale);
  const CourseEditor& editor() const { return editor_; }

 private:
  CourseEditor editor_;
  std::map<std::string, std::string> files_;
  std::string built_;
  Image picture_;
};

// RGBA bytes of an RGB image, opaque.
std::string rgba_of(const Image& image);

}  // namespace krsx::editor
