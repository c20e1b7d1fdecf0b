/*
 * Asks a terminal what it can draw and settles the graphics from its answers. settle_graphics
 * drives the rest: probe_terminal sends the query and collects bytes, parse_probe_replies sorts
 * them into replies and typed keys, and choose_graphics picks the kind. The terminal must already
 * be in raw mode, and whatever was typed meanwhile has to be handed on to the keyboard by the
 * caller.
 */
#include "terminal/graphics_probe.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <vector>

#include "console/program_end.h"
#include "console/signals.h"
#include "terminal/terminal.h"

namespace krsx {
namespace {

constexpr std::string_view kKittyQueryId = "31";

// Splits at each byte that is not a digit, and a missing number counts as 0: "6;16;8" gives 6, 16,
// 8, and "4;;1" gives 4, 0, 1.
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
  // The leading "?" marks a device attributes answer. Its numbers are compared whole, so 64 is not
  // taken for attribute 4.
  if (final_byte == 'c' && !parameters.empty() && parameters[0] == '?') {
    for (int attribute : numbers(parameters.substr(1)))
      if (attribute == 4) replies.sixel = true;
    replies.complete = true;
  } else if (final_byte == 't') {
    auto values = numbers(parameters);
    // The height comes before the width in this reply: "6;16;8" is a cell 8 wide and 16 high, so
    // the two are swapped for CellSize.
    if (values.size() == 3 && values[0] == 6 && values[1] > 0 && values[2] > 0)
      replies.cell = CellSize{values[2], values[1]};
  }
}

}  // namespace

std::string graphics_probe_query(bool ask_kitty) {
  const std::string sizes_and_attributes = "\x1b[16t\x1b[c";
  if (!ask_kitty) return sizes_and_attributes;
  // Some terminals (libvterm among them) print an APC they do not know as text: the query is
  // sent at column 1 with line wrapping off, so that on a narrow terminal too it stays on one
  // line, and that line is erased right after, so nothing of it stays on the screen.
  return "\r\x1b[?7l\x1b_Gi=" + std::string(kKittyQueryId) + ",s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\" +
         "\r\x1b[2K\x1b[?7h" + sizes_and_attributes;
}

ProbeReplies parse_probe_replies(std::string_view bytes) {
  ProbeReplies replies;
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::string_view rest = bytes.substr(i);
    if (rest.substr(0, 3) == "\x1b_G") {
      auto end = rest.find("\x1b\\");
      if (end == std::string_view::npos) {
        replies.pending = rest;
        break;
      }
      take_kitty_reply(rest.substr(3, end - 3), replies);
      i += end + 2;
      continue;
    }
    if (rest.substr(0, 2) == "\x1b[") {
      std::size_t at = 2;
      while (at < rest.size() && ((rest[at] >= '0' && rest[at] <= '?'))) ++at;
      // No final byte yet: the rest may be half a reply or half a key, so it is kept whole as
      // pending instead of being split into other.
      if (at == rest.size()) {
        replies.pending = rest;
        break;
      }
      char final_byte = rest[at];
      // Sequences with these final bytes are consumed even when they hold nothing usable; other
      // ones, such as an arrow key's "\x1b[A", fall through and reach other byte by byte.
      if (final_byte == 'c' || final_byte == 't') {
        take_csi_reply(rest.substr(2, at - 2), final_byte, replies);
        i += at + 1;
        continue;
      }
    }
    replies.other += bytes[i];
    ++i;
  }
  return replies;
}

ProbeReplies probe_terminal(int input_fd, int output_fd, int timeout_ms, bool ask_kitty) {
  std::string query = graphics_probe_query(ask_kitty);
  std::size_t sent = 0;
  while (sent < query.size()) {
    ssize_t n = ::write(output_fd, query.data() + sent, query.size() - sent);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return {};
    sent += static_cast<std::size_t>(n);
  }
  // Reads never block: a Ctrl-C between the wait and the read empties the terminal's input.
  int reader = open_nonblocking_copy(input_fd);
  if (reader < 0) return {};
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  std::string bytes;
  ProbeReplies replies;
  while (!replies.complete && !signal_pending()) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // The time left is rounded down to whole milliseconds, so less than one counts as expired.
    // Measuring against a fixed deadline keeps typed keys from extending the wait.
    if (left.count() <= 0) break;
    pollfd ready{reader, POLLIN, 0};
    int got = ::poll(&ready, 1, static_cast<int>(left.count()));
    if (got <= 0) break;  // time-out, or a signal: the caller's checks take over
    char chunk[512];
    ssize_t n = ::read(reader, chunk, sizeof chunk);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n <= 0) break;
    bytes.append(chunk, static_cast<std::size_t>(n));
    // Everything received is parsed afresh, because a reply can be split between two reads and
    // earlier pending bytes may now be complete.
    replies = parse_probe_replies(bytes);
  }
  ::close(reader);
  if (!replies.complete) replies = parse_probe_replies(bytes);
  return replies;
}

GraphicsChoice choose_graphics(GraphicsChoice requested, const ProbeReplies& replies) {
  if (requested != GraphicsChoice::automatic) return requested;
  if (replies.kitty) return GraphicsChoice::kitty;
  // Automatic choice passes over sixel when the cell size is unknown, even if the terminal lists
  // it.
  if (replies.sixel && replies.cell) return GraphicsChoice::sixel;
  return GraphicsChoice::blocks;
}

TerminalGraphics settle_graphics(GraphicsChoice requested, int input_fd, int output_fd,
                                 std::string& typed, int timeout_ms, bool ask_kitty) {
  TerminalGraphics settled;
  // Returns before anything is written, so a request for blocks sends no query and leaves typed
  // unchanged.
  if (requested == GraphicsChoice::blocks) return settled;
  ProbeReplies replies;
  if (input_fd >= 0) {
    replies = probe_terminal(input_fd, output_fd, timeout_ms, ask_kitty);
    typed += replies.other;
    // Pending is the tail of the input, so appending it after other keeps the order of typing.
    typed += replies.pending;
  }
  if (!replies.cell) {
    winsize size{};
    // At least one pixel per column and row is required, which rejects terminals reporting zero
    // pixels and keeps both quotients above 0: 640 pixels over 80 columns give a width of 8.
    if (::ioctl(output_fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0 &&
        size.ws_xpixel >= size.ws_col && size.ws_ypixel >= size.ws_row)
      replies.cell = CellSize{size.ws_xpixel / size.ws_col, size.ws_ypixel / size.ws_row};
  }
  // Must follow the size lookup above, since a cell size found there can still make sixel
  // eligible.
  settled.kind = choose_graphics(requested, replies);
  if (replies.cell) settled.cell = *replies.cell;
  return settled;
}

}  // namespace krsx
