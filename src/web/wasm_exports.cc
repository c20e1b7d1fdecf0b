// The wasm module's entry points, called by the page's script (krsx.js): a run of one of the
// programs on it through the page's display and keyboard, typed keys, Ctrl-C, screenshots and
// the formats' counts. The run is one ASYNCIFY call: the dialogue is suspended at every wait and
// every turn the display gives the browser, and the call's promise resolves with the run's exit
// status once the dialogue has ended.
#include <emscripten.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "console/clock_random.h"
#include "console/posix_file_system.h"
#include "console/program_end.h"
#include "console/signals.h"
#include "console/run_dialogue.h"
#include "course_maker/course_maker.h"
#include "formats/plan.h"
#include "library_maker/library_maker.h"
#include "base/version.h"
#include "program/plan_place.h"
#include "program/program_options.h"
#include "tool/demo_files.h"
#include "tool/input_files.h"
#include "web/page_display.h"
#include "web/page_file_system.h"
#include "web/page_files.h"
#include "web/page_keyboard.h"

// The JavaScript of these hooks is left as written: the formatter takes it for C++.
// clang-format off
// The page's side of the hooks (krsx.js sets Module.krsxHooks before the first run).
// Only pixel rows top to top + height - 1 of the screen changed: the page copies and paints those.
EM_JS(void, page_draw, (const std::uint8_t* rgba, int top, int height), {
  Module.krsxHooks.draw(HEAPU8.subarray(rgba, rgba + 640 * 400 * 4), top, height);
});
EM_JS(void, page_beep, (), { Module.krsxHooks.beep(); });
EM_JS(void, page_waiting, (const char* what), { Module.krsxHooks.waiting(UTF8ToString(what)); });
// The dialogue suspended until the page types a key or Ctrl-C (or a while has passed, to look
// again), and for one turn of the browser's event loop while it works: a message to itself,
// which, unlike a timer, is not held back by the browser's minimum delay.
// JavaScript, which clang-format would break (its arrows split into "= >").
// clang-format off
EM_ASYNC_JS(void, page_sleep_until_key, (int most_ms), {
  await new Promise((resolve) => {
    Module.krsxWake = resolve;
    setTimeout(resolve, most_ms);
  });
  Module.krsxWake = null;
});
EM_ASYNC_JS(void, page_give_turn, (), {
  await new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = resolve;
    channel.port2.postMessage(0);
  });
});
// clang-format on

namespace krsx::web {
namespace {

// The longest a wait for a key sleeps before it looks at the queue again (the page wakes it).
constexpr int kKeyPollMs = 250;

constexpr const char* kFolder = kPageFolder;

// The page's own clock in whole milliseconds (performance.now()), read straight: through
// std::chrono it goes through the C library's clock_gettime to the same call.
std::uint64_t now_ms() { return static_cast<std::uint64_t>(emscripten_get_now()); }

PageDisplay& display() {
  static PageDisplay page_display(PageHooks{
      .draw = [](const std::uint8_t* rgba, int top, int height) { page_draw(rgba, top, height); },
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

// Where the plan may go: first as natively (the same refusals), then only among the page's files:
// a name with a folder in it would put it elsewhere in the module's memory, where the page never
// looks and nothing keeps it.
Result<void> check_page_plan(const std::string& plan_file) {
  std::filesystem::create_directories(kFolder);
  const PosixFileSystem folder(kFolder);
  if (Result<void> place = check_plan_place(folder, plan_file); !place) return place;
  if (plan_file.find('/') != std::string::npos) {
    return Error{"--plan: '" + plan_file +
                 "': the page's files are one folder: name the plan without a '/'"};
  }
  return {};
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

  if (options.plan_file) {
    if (Result<void> place = check_page_plan(*options.plan_file); !place) {
      last_message() = program + ": " + place.message();
      return kStatusUsage;
    }
  }

  // Keys and a Ctrl-C left over from an earlier run belong to it.
  keyboard().clear();
  if (signal_pending()) {
    try {
      throw_if_signalled();
    } catch (const ProgramEnd&) {}
  }
  std::filesystem::create_directories(kFolder);
  PageFileSystem folder(kFolder);
  FileTable files(folder);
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

// The demo's files (krsxtool demo --libraries): two series and the library set they give, in a
// folder of the module's memory (the page compares them with its own files before it takes them).
EMSCRIPTEN_KEEPALIVE void krsx_put_demo(int seed, const char* folder) {
  std::filesystem::create_directories(folder);
  for (const auto& [name, bytes] : tool::demo_files(static_cast<std::uint32_t>(seed), true))
    std::ofstream(std::filesystem::path(folder) / name, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The series' shape (courses, and positions of a course), so that the page's scripts declare
// neither count again.
EMSCRIPTEN_KEEPALIVE int krsx_series_courses() { return plan::kCourses; }
EMSCRIPTEN_KEEPALIVE int krsx_series_positions() { return plan::kPositions; }

// The most bytes a page file may have: what the largest of the programs' files can hold, as
// krsxtool reads them; and the most a plan may have.
EMSCRIPTEN_KEEPALIVE double krsx_file_limit() {
  return static_cast<double>(tool::input_limit(tool::InputKind::any));
}
EMSCRIPTEN_KEEPALIVE double krsx_plan_limit() {
  return static_cast<double>(tool::input_limit(tool::InputKind::plan));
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
