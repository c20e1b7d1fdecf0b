// A small writer of indented JSON text for the --json reports. Calls must nest properly: key()
// before every value inside an object, none inside an array. Strings are taken as bytes: control
// characters, quotes, backslashes and bytes above 127 are escaped, so the output is always
// valid UTF-8 whatever the file names hold.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace krsx::tool {

class JsonWriter {
 public:
  JsonWriter& begin_object();
  JsonWriter& end_object();
  JsonWriter& begin_array();
  JsonWriter& end_array();
  JsonWriter& key(std::string_view name);
  JsonWriter& value(std::string_view text);
  JsonWriter& value(const char* text) { return value(std::string_view(text)); }
  JsonWriter& value(std::int64_t number);
  JsonWriter& value(int number) { return value(static_cast<std::int64_t>(number)); }
  JsonWriter& value(std::size_t number) { return value(static_cast<std::int64_t>(number)); }
  JsonWriter& value(bool flag);
  JsonWriter& null();

  // The text so far, with a final line end once the outermost value is closed.
  const std::string& text() const { return out_; }

 private:
  void before_value();
  void open(char bracket);
  void close(char bracket);
  void new_line();

  std::string out_;
  struct Level {
    bool empty = true;
  };
  std::vector<Level> levels_;
  bool after_key_ = false;
};

std::string json_string(std::string_view text);

}  // namespace krsx::tool
