// Bytes shown in a message: printable ASCII as it is, every other byte (and the backslash) as
// \xNN, so that a message about a damaged file or a stray byte in a plan stays one plain line.
#pragma once

#include <string>
#include <string_view>

namespace krsx {

std::string printable(std::string_view bytes);

}  // namespace krsx
