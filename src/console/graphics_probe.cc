/*
 * Asks a terminal which graphics it can draw and settles on one from its replies. The query string
 * goes out, the bytes that come back are parsed into ProbeReplies, and choose_graphics decides
 * from those. The parser keeps nothing between calls, so a reply split over two reads is
 * recognised only when both pieces are passed together.
 */
#include "console/graphics_probe.h"

#include <vector>

namespace krsx {
namespace {

constexpr std::string_view kKittyQueryId = "31";

// Every non-digit ends a field and an empty field counts as 0, so "6;20;10" gives 6, 20, 10 and ""
// gives a single 0.
std::vector<int> numbers(std::string_view text) {
  std::vector<int> out;
  int value = 0;
  bool any = false;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
      any = true;
    } else {
      out.push_back(any ? value : 0);
      value = 0;
      any = false;
    }
  }
  out.push_back(any ? value : 0);
  return out;
}

// "\x1b_Gi=31;OK\x1b\\" -> "i=31;OK".
void take_kitty_reply(std::string_view body, ProbeReplies& replies) {
  auto semicolon = body.find(';');
  std::string_view keys = body.substr(0, semicolon);
  std::string_view message = semicolon == std::string_view::npos ? "" : body.substr(semicolon + 1);
  bool ours = keys.find(std::string("i=") + std::string(kKittyQueryId)) != std::string_view::npos;
  if (ours && message == "OK") replies.kitty = true;
}

// A CSI reply: its parameter bytes and final byte.
void take_csi_reply(std::string_view parameters, char final_byte, ProbeReplies& replies) {
  if (final_byte == 'c' && !parameters.empty() && parameters[0] == '?') {
    for (int attribute : numbers(parameters.substr(1)))
      if (attribute == 4) replies.sixel = true;
    replies.complete = true;
  } else if (final_byte == 't') {
    auto values = numbers(parameters);
    // Height comes before width in the reply: "6;20;10" becomes CellSize{10, 20}.
    if (values.size() == 3 && values[0] == 6 && values[1] > 0 && values[2] > 0)
      replies.cell = CellSize{values[2], values[1]};
  }
}

}  // namespace

std::string graphics_probe_query() {
  // The device attributes request goes last: terminals answer in order, so its reply, which sets
  // complete, shows that the earlier requests were answered or ignored.
  return "\x1b_Gi=" + std::string(kKittyQueryId) + ",s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\" +
         "\x1b[16t" + "\x1b[c";
}

ProbeReplies parse_probe_replies(std::string_view bytes) {
  ProbeReplies replies;
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::string_view rest = bytes.substr(i);
    if (rest.substr(0, 3) == "\x1b_G") {
      auto end = rest.find("\x1b\\");
      if (end == std::string_view::npos) break;
      take_kitty_reply(rest.substr(3, end - 3), replies);
      i += end + 2;
      continue;
    }
    if (rest.substr(0, 2) == "\x1b[") {
      std::size_t at = 2;
      while (at < rest.size() && ((rest[at] >= '0' && rest[at] <= '?'))) ++at;
      if (at == rest.size()) break;
      char final_byte = rest[at];
      if (final_byte == 'c' || final_byte == 't') {
        take_csi_reply(rest.substr(2, at - 2), final_byte, replies);
        i += at + 1;
        continue;
      }
    }
    // Whatever is no reply is kept in order, byte by byte: "\x1b[A" ends up whole in other.
    replies.other += bytes[i];
    ++i;
  }
  return replies;
}

GraphicsChoice choose_graphics(GraphicsChoice requested, const ProbeReplies& replies) {
  if (requested != GraphicsChoice::automatic) return requested;
  if (replies.kitty) return GraphicsChoice::kitty;
  // Sixel is chosen only when the cell size is known too; otherwise blocks are used.
  if (replies.sixel && replies.cell) return GraphicsChoice::sixel;
  return GraphicsChoice::blocks;
}

}  // namespace krsx
