// The wasm module's entry points, called by the page's script (krsx.js): a run of one of the
// programs on it through the page's display and keyboard, typed keys, Ctrl-C and screenshots. The
// run is one ASYNCIFY call: the dialogue is suspended at every wait and every turn the display
// gives the browser, and the call's promise resolves with the run's exit status once the dialogue
// has ended.
#include <emscripten.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "console/clock_random.h"
#include "console/program_end.h"
#include "console/signals.h"
#include "console/run_dialogue.h"
#include "course_maker/course_maker.h"
#include "library_maker/library_maker.h"
#include "base/version.h"
#include "program/program_options.h"
#include "tool/demo_files.h"
#include "web/page_display.h"
#include "web/page_files.h"
#include "web/page_keyboard.h"

// The page's side of the hooks (krsx.js sets Module.krsxHooks before the first run).
EM_JS(void, page_draw, (const std::uint8_t* rgba),
      { Module.krsxHooks.draw(HEAPU8.subarray(rgba, rgba + 640 * 400 * 4)); });
EM_JS(void, page_beep, (), { Module.krsxHooks.beep(); });
EM_JS(void, page_waiting, (const char* what), { Module.krsxHooks.waiting(UTF8ToString(what)); });
// The dialogue suspended until the page types a key or Ctrl-C (or a while has passed, to look
// again), and for one turn of the browser's event loop while it works: a message to itself,
// which, unlike a timer, is not held back by the browser's minimum delay.
EM_ASYNC_JS(void, page_sleep_until_key, (int most_ms), {
  await new Promise((resolve) = > {
    Module.krsxWake = resolve;
    setTimeout(resolve, most_ms);
  });
  Module.krsxWake = null;
});
EM_ASYNC_JS(void, page_give_turn, (), {
  await new Promise((resolve) = > {
    const channel = new MessageChannel();
    channel.port1.onmessage = resolve;
    channel.port2.postMessage(0);
  });
});

namespace krsx::web {
namespace {

// The longest a wait for a key sleeps before it looks at the queue again (the page wakes it).
constexpr int kKeyPollMs = 250;

constexpr const char* kFolder = kPageFolder;

std::uint64_t now_ms() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

PageDisplay& display() {
  static PageDisplay page_display(PageHooks{
      .draw = [](const std::uint8_t* rgba) { page_draw(rgba); },
      .beep = [] { page_beep(); },
      .give_turn = [] { page_give_turn(); },
      .now_ms = now_ms,
  });
  return page_display;
}

PageKeyboard& keyboard() {
  static PageKeyboard page_keyboard([](const char* what) { page_waiting(what); },
                                    [] { page_sleep_until_key(kKeyPollMs); });
  return page_keyboard;
}

// What the last run left to say: the usage text, a usage error, or the reason of an abnormal end.
std::string& last_message() {
  static std::string message;
  return message;
}

std::vector<std::string> lines_of(const char* text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

int run(const std::string& program, const std::vector<std::string>& arguments) {
  const bool course_maker = program == "KRSXMAK";
  if (!course_maker && program != "KRSXLIB") {
    last_message() = "no program named '" + program + "' (KRSXLIB or KRSXMAK)";
    return kStatusUsage;
  }
  const OptionSet set = course_maker ? OptionSet::course_maker : OptionSet::common;
  std::vector<const char*> argv{program.c_str()};
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  Result<ProgramOptions> parsed =
      parse_command_line(static_cast<int>(argv.size()), argv.data(), set);
  if (!parsed) {
    last_message() = program + ": " + parsed.message();
    return kStatusUsage;
  }
  const ProgramOptions& options = *parsed;
  if (options.help || options.version) {
    last_message() = options.help ? usage_text(program.c_str(), set) : program + " " + kVersion;
    return kStatusDone;
  }

  // Keys and a Ctrl-C left over from an earlier run belong to it.
  keyboard().clear();
  if (signal_pending()) {
    try {
      throw_if_signalled();
    } catch (const ProgramEnd&) {}
  }
  std::filesystem::create_directories(kFolder);
  FileTable files(kFolder);
  RunSources sources(options.seed);
  Dialogue dialogue = [&](Console& console) {
    if (course_maker) {
      CourseMaker(console, CourseMakerOptions{options.plan_file, options.seed}).run();
    } else {
      LibraryMaker(console).run();
    }
  };
  ProgramEnd end = run_dialogue(
      Machine{display(), keyboard(), sources.clock(), sources.random(), files}, dialogue);
  last_message() = end.reason.empty() ? std::string() : program + ": " + end.reason;
  return end.status;
}

std::string& scratch() {
  static std::string text;
  return text;
}

}  // namespace
}  // namespace krsx::web

using namespace krsx;
using namespace krsx::web;

extern "C" {

// The demo's files (krsxtool demo --libraries): two series and the library set they give.
EMSCRIPTEN_KEEPALIVE void krsx_put_demo(int seed) {
  std::filesystem::create_directories(kFolder);
  for (const auto& [name, bytes] : tool::demo_files(static_cast<std::uint32_t>(seed), true))
    std::ofstream(std::filesystem::path(kFolder) / name, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Runs a program (its name and its options one a line) to its end; the exit status.
EMSCRIPTEN_KEEPALIVE int krsx_run(const char* program, const char* arguments) {
  return run(program, lines_of(arguments));
}

EMSCRIPTEN_KEEPALIVE const char* krsx_last_message() { return last_message().c_str(); }

EMSCRIPTEN_KEEPALIVE void krsx_type(const char* utf8) { keyboard().push(keys_of_text(utf8)); }

EMSCRIPTEN_KEEPALIVE void krsx_down_arrow() { keyboard().push({Key{Key::Kind::down_arrow, {}}}); }

EMSCRIPTEN_KEEPALIVE void krsx_interrupt() { note_interrupt(); }

// Keys the program has not taken yet (typed while it works).
EMSCRIPTEN_KEEPALIVE int krsx_keys_queued() { return keyboard().has_keys() ? 1 : 0; }

// The text screen as UTF-8, its 25 rows one a line, trailing blanks dropped.
EMSCRIPTEN_KEEPALIVE const char* krsx_screen_text() {
  scratch() = display().screen_text();
  return scratch().c_str();
}

// The English captions of the screen now, one a line (the page's captions panel).
EMSCRIPTEN_KEEPALIVE const char* krsx_captions() {
  scratch() = display().captions_text();
  return scratch().c_str();
}

// The screen without the cursor, 640x400 RGBA.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* krsx_screenshot() { return display().screenshot().data(); }

}  // extern "C"
