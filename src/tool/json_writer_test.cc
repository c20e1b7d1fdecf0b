/*
 * Compares whole output texts, so that commas, indentation, the final line end and each escape are
 * fixed to the byte.
 */
#include "tool/json_writer.h"

#include <gtest/gtest.h>

namespace krsx::tool {
namespace {

TEST(JsonWriter, NestsObjectsAndArraysWithCommasAndIndentation) {
  JsonWriter json;
  // value("x") relies on the const char* overload: without it the literal would convert to bool
  // and print true.
  json.begin_object()
      .key("a")
      .value(1)
      .key("list")
      .begin_array()
      .value("x")
      .value(true)
      .null()
      .end_array();
  json.key("empty").begin_array().end_array().key("inner").begin_object().end_object().end_object();
  EXPECT_EQ(json.text(),
            "{\n"
            "  \"a\": 1,\n"
            "  \"list\": [\n"
            "    \"x\",\n"
            "    true,\n"
            "    null\n"
            "  ],\n"
            "  \"empty\": [],\n"
            "  \"inner\": {}\n"
            "}\n");
}

TEST(JsonWriter, EscapesWhatWouldBreakTheTextOrItsEncoding) {
  EXPECT_EQ(json_string("a\"b\\c"), "\"a\\\"b\\\\c\"");
  // The length is given because the null byte would otherwise end the string early.
  EXPECT_EQ(json_string(std::string("\r\n\0", 3)), "\"\\u000d\\u000a\\u0000\"");
  // Shift-JIS or other bytes above 127 become code points 128..255, so the text stays UTF-8.
  EXPECT_EQ(json_string("\x83\x41"), "\"\\u0083A\"");
  EXPECT_EQ(json_string("\x7f"), "\"\\u007f\"");
}

}  // namespace
}  // namespace krsx::tool
