// The words for a system error number in the failure messages the dialogues show, the same on
// every C library: the page's library words several errors otherwise than glibc does ("I/O
// error" for "Input/output error"), and a message must read alike in every build. The errors a
// file operation can meet have glibc's wording here; any other number gets the C library's own.
#pragma once

#include <string>

namespace krsx {

std::string error_text(int error);

}  // namespace krsx
