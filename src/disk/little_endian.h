// Little-endian numbers at byte offsets of a disk image's bytes: every header and table of the
// containers and of FAT stores its numbers low byte first. Readers take a string_view and an
// offset that the caller has checked lies within it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace krsx::disk {

inline std::uint8_t byte_at(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint8_t>(bytes[at]);
}

inline std::uint16_t le16(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint16_t>(byte_at(bytes, at) | byte_at(bytes, at + 1) << 8);
}

inline std::uint32_t le32(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint32_t>(le16(bytes, at)) |
         static_cast<std::uint32_t>(le16(bytes, at + 2)) << 16;
}

inline void put_le16(std::string& bytes, std::size_t at, std::uint32_t value) {
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

inline void put_le32(std::string& bytes, std::size_t at, std::uint32_t value) {
  put_le16(bytes, at, value & 0xFFFF);
  put_le16(bytes, at + 2, value >> 16);
}

}  // namespace krsx::disk
