/*
 * Builds indented JSON in one string, two blanks per nesting level. Keys, values and opening
 * brackets all go through before_value(), which alone decides on the comma and the line break,
 * from whether the level already has an entry and whether a key was just written. Nesting is not
 * checked: each end must match an earlier begin, since close() reads the innermost level without
 * asking whether there is one.
 */
#include "tool/json_writer.h"

#include <cstdio>

#include "console/utf8_split.h"

namespace krsx::tool {

namespace {

// One bad sequence anywhere makes the whole text count as not UTF-8; empty text counts as UTF-8.
bool is_utf8(std::string_view text) {
  while (!text.empty()) {
    const std::size_t length = utf8_sequence_length(text);
    if (length == 0) return false;
    text.remove_prefix(length);
  }
  return true;
}

}  // namespace

std::string json_string(std::string_view text) {
  std::string out = "\"";
  // A name in UTF-8 (café.plan) goes as it is; other bytes each as the character of their value.
  const bool utf8 = is_utf8(text);
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (utf8 && byte >= 128) {
      out += c;
    } else if (byte < 32 || byte >= 127) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

void JsonWriter::new_line() {
  out_ += '\n';
  out_.append(levels_.size() * 2, ' ');
}

void JsonWriter::before_value() {
  // The key already wrote the comma and line break, so its value stays on the same line.
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (levels_.empty()) return;
  if (!levels_.back().empty) out_ += ',';
  levels_.back().empty = false;
  new_line();
}

void JsonWriter::open(char bracket) {
  before_value();
  out_ += bracket;
  levels_.push_back({});
}

void JsonWriter::close(char bracket) {
  bool empty = levels_.back().empty;
  levels_.pop_back();
  // After the pop, so that the bracket takes the outer level's indentation; an empty container
  // closes at once, as [].
  if (!empty) new_line();
  out_ += bracket;
  if (levels_.empty()) out_ += '\n';
}

JsonWriter& JsonWriter::begin_object() {
  open('{');
  return *this;
}
JsonWriter& JsonWriter::end_object() {
  close('}');
  return *this;
}
JsonWriter& JsonWriter::begin_array() {
  open('[');
  return *this;
}
JsonWriter& JsonWriter::end_array() {
  close(']');
  return *this;
}

JsonWriter& JsonWriter::key(std::string_view name) {
  before_value();
  out_ += json_string(name);
  out_ += ": ";
  after_key_ = true;
  return *this;
}

JsonWriter& JsonWriter::value(std::string_view text) {
  before_value();
  out_ += json_string(text);
  return *this;
}

JsonWriter& JsonWriter::value(std::int64_t number) {
  before_value();
  out_ += std::to_string(number);
  return *this;
}

JsonWriter& JsonWriter::value(bool flag) {
  before_value();
  out_ += flag ? "true" : "false";
  return *this;
}

JsonWriter& JsonWriter::null() {
  before_value();
  out_ += "null";
  return *this;
}

}  // namespace krsx::tool
