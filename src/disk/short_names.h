// The 8.3 names of a FAT directory, in Shift-JIS. A name is 11 bytes in its entry: 8 of the base
// and 3 of the extension, padded with blanks. Case is folded for ASCII letters only: the second
// byte of a two-byte character may be 0x61 to 0x7A and is never touched, or the character would
// change. A first byte of 0xE5 (a lead byte) is stored as 0x05, since 0xE5 marks a deleted entry.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace krsx::disk {

inline constexpr std::size_t kShortNameBytes = 11;

// The name with its ASCII letters in upper case, second bytes of two-byte characters as they are.
std::string fold_case(std::string_view sjis_name);

// The 11 bytes of the entry for a name such as "KRSX.DAT", folded; or why it cannot be one
// ("has more than 8 bytes before the dot", "holds the character '*'", ...).
Result<std::string> entry_name(std::string_view sjis_name);

// The name an entry's 11 bytes show: "KRSX.DAT", "README" (0x05 back to 0xE5).
std::string shown_name(std::string_view entry_bytes);

}  // namespace krsx::disk
