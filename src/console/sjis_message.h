// KRSX_MESSAGE(name, "UTF-8 text") defines `const std::string& name()`, which gives the text's
// Shift-JIS bytes, converted once at the first call: the programs' tables of screen texts are
// written with it (course_maker/messages.cc, library_maker/messages.cc).
#pragma once

#include <string>

#include "console/sjis.h"

#define KRSX_MESSAGE(function, utf8)            \
  const std::string& function() {               \
    static const std::string text = sjis(utf8); \
    return text;                                \
  }
