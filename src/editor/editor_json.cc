/*
 * Turns each editor call into a JSON reply: a failed Result becomes ok false with its message, a
 * success ok true with whatever keys the call adds. Calls that change the course go straight to
 * editor_ and come back through done or done_with, while offered, build and state write their own
 * objects. Bytes and pixels stay out of the JSON: build leaves its bytes in built_, and both
 * picture calls return a reference to the one picture_, so a caller must use or copy a picture
 * before asking for the next.
 */
#include "editor/editor_json.h"

#include "tool/json_writer.h"

namespace krsx::editor {

namespace {

using tool::JsonWriter;

std::string refused(const std::string& reason) {
  JsonWriter json;
  json.begin_object().key("ok").value(false).key("error").value(reason).end_object();
  return json.text();
}

std::string done(Result<void> result) {
  if (!result) return refused(result.message());
  JsonWriter json;
  json.begin_object().key("ok").value(true).end_object();
  return json.text();
}

std::string done_with(const Result<std::string>& result, std::string_view key) {
  if (!result) return refused(result.message());
  JsonWriter json;
  json.begin_object().key("ok").value(true).key(key).value(*result).end_object();
  return json.text();
}

// These words are part of the reply that state() gives, so changing one changes what the page's
// script has to match. The switch has no default, which lets a compiler warn when Kind gains a
// value; the return after it covers a value outside the enumerators.
const char* kind_name(PositionState::Kind kind) {
  switch (kind) {
    case PositionState::Kind::empty: return "empty";
    case PositionState::Kind::fits: return "fits";
    case PositionState::Kind::broken: return "broken";
    case PositionState::Kind::unchecked: return "unchecked";
  }
  return "empty";
}

}  // namespace

// Nothing here clears files_, so files put for an earlier open are passed again unless
// clear_files() runs or a file of the same name replaces them.
std::string EditorJson::open() { return done_with(editor_.open(files_), "summary"); }

std::string EditorJson::offered(int course, int position) const {
  Result<std::vector<Offer>> offers = editor_.offered(course, position);
  if (!offers) return refused(offers.message());
  JsonWriter json;
  json.begin_object().key("ok").value(true).key("offers").begin_array();
  for (const Offer& offer : *offers) {
    json.begin_object()
        .key("label")
        .value(plan::label(offer.piece))
        .key("entry")
        .value(offer.codes.entry);
    json.key("exit").value(offer.codes.exit).key("dead_end").value(offer.dead_end).end_object();
  }
  // An empty list of offers is still ok true; the script has to read the reason to learn why.
  json.end_array()
      .key("reason")
      .value(editor_.nothing_offered_reason(course, position))
      .end_object();
  return json.text();
}

std::string EditorJson::choose(int course, int position, std::string_view label) {
  return done(editor_.choose(course, position, label));
}
std::string EditorJson::clear(int course, int position) {
  return done(editor_.clear(course, position));
}
std::string EditorJson::undo() { return done(editor_.undo()); }
std::string EditorJson::redo() { return done(editor_.redo()); }
std::string EditorJson::fill(std::uint32_t seed) { return done_with(editor_.fill(seed), "report"); }
std::string EditorJson::load_plan(std::string_view text) { return done(editor_.load_plan(text)); }
std::string EditorJson::open_series(std::string_view bytes, const std::string& name) {
  return done_with(editor_.open_series(bytes, name), "notes");
}

std::string EditorJson::build() {
  Result<std::string> bytes = editor_.build();
  // Set before the refusal is returned, so that a failed build empties built_ and series_bytes()
  // cannot hand out the bytes of an earlier build.
  built_ = bytes ? *bytes : std::string();
  if (!bytes) return refused(bytes.message());
  JsonWriter json;
  json.begin_object().key("ok").value(true).key("size").value(built_.size()).end_object();
  return json.text();
}

std::string EditorJson::state() const {
  JsonWriter json;
  json.begin_object().key("ok").value(true).key("positions").begin_array();
  for (int course = 1; course <= plan::kCourses; ++course) {
    json.begin_array();
    for (int position = 1; position <= plan::kPositions; ++position) {
      // Courses and positions count from 1 but the draft's arrays from 0: course 1, position 10 is
      // [0][9]. The editor's state() takes the numbers as they are.
      const Slot& slot = editor_.draft()[static_cast<std::size_t>(course - 1)]
                                        [static_cast<std::size_t>(position - 1)];
      const PositionState& state = editor_.state(course, position);
      json.begin_object().key("label");
      if (slot) {
        json.value(plan::label(*slot));
      } else {
        // An empty slot still gets its object, so a position's place in the array stays its number
        // less one.
        json.null();
      }
      json.key("state").value(kind_name(state.kind)).key("reasons").begin_array();
      for (const std::string& reason : state.reasons) json.value(reason);
      json.end_array().end_object();
    }
    json.end_array();
  }
  json.end_array()
      .key("can_undo")
      .value(editor_.can_undo())
      .key("can_redo")
      .value(editor_.can_redo());
  json.key("sound").value(editor_.sound()).key("libraries").begin_array();
  for (int number : editor_.libraries()) json.value(number);
  json.end_array().end_object();
  return json.text();
}

const Image& EditorJson::piece_picture(int course, int position, std::string_view label,
                                       int scale) {
  // A label that does not parse gives a default Image instead of an error, and it still replaces
  // the picture held before.
  std::optional<plan::Piece> piece = plan::parse_piece(label);
  picture_ = piece ? editor_.piece_picture(course, position, *piece, scale) : Image();
  return picture_;
}

const Image& EditorJson::series_picture(int scale) {
  picture_ = editor_.series_picture(scale);
  return picture_;
}

std::string rgba_of(const Image& image) {
  std::string rgba;
  // Each side is widened before multiplying, so the product is not computed in int.
  rgba.reserve(static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(image.height()) *
               4);
  const std::vector<std::uint8_t>& rgb = image.bytes();
  // Adding to at, rather than subtracting from size(), keeps an empty image from wrapping round to
  // a huge bound. Six bytes give at = 0 and 3, so eight bytes out.
  for (std::size_t at = 0; at + 2 < rgb.size(); at += 3) {
    rgba.push_back(static_cast<char>(rgb[at]));
    rgba.push_back(static_cast<char>(rgb[at + 1]));
    rgba.push_back(static_cast<char>(rgb[at + 2]));
    rgba.push_back(static_cast<char>(0xFF));
  }
  return rgba;
}

}  // namespace krsx::editor
