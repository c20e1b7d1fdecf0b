#include "program/program_main.h"

#include <unistd.h>

#include <cstdio>
#include <exception>
#include <string_view>

#include "console/program_end.h"
#include "terminal/terminal.h"

namespace krsx {
namespace {

constexpr const char* kVersion = "1.10";

std::optional<DisplayChoice> display_named(std::string_view name) {
  if (name == "terminal") return DisplayChoice::terminal;
  if (name == "plain") return DisplayChoice::plain;
  if (name == "window") return DisplayChoice::window;
  return std::nullopt;
}

std::optional<GraphicsChoice> graphics_named(std::string_view name) {
  if (name == "auto") return GraphicsChoice::automatic;
  if (name == "kitty") return GraphicsChoice::kitty;
  if (name == "sixel") return GraphicsChoice::sixel;
  if (name == "blocks") return GraphicsChoice::blocks;
  return std::nullopt;
}

std::optional<std::string_view> value_of(std::string_view argument, std::string_view option) {
  if (argument.substr(0, option.size()) != option) return std::nullopt;
  return argument.substr(option.size());
}

int usage_error(const char* program_name, const std::string& message) {
  std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", program_name, message.c_str(), program_name);
  return kStatusUsage;
}

// nullopt with the reason in error when the chosen front end cannot be had.
std::optional<FrontEnd> choose_front_end(const ProgramOptions& options, const char* program_name,
                                         const WindowFactory& window_factory, std::string& error) {
  switch (options.display) {
    case DisplayChoice::automatic: return make_front_end(0, 1, options.graphics);
    case DisplayChoice::terminal: {
      if (!::isatty(1)) {
        error = "--display=terminal: standard output is not a terminal";
        return std::nullopt;
      }
      return make_terminal_front_end(0, 1, options.graphics);
    }
    case DisplayChoice::plain: return make_plain_front_end(0, 1);
    case DisplayChoice::window:
      if (!window_factory) {
        error = "--display=window: this build has no window display (SDL2 was not found)";
        return std::nullopt;
      }
      return window_factory(program_name, error);
  }
  return std::nullopt;
}

int run_dialogue(FrontEnd& front_end, const char* program_name,
                 const std::function<void(Console&)>& dialogue) {
  FileTable files(".");
  SystemClock clock;
  SystemRandom random;
  Console console(Machine{*front_end.display, *front_end.keyboard, clock, random, files});

  ProgramEnd end;
  try {
    dialogue(console);
  } catch (const ProgramEnd& thrown) {
    end = thrown;
  } catch (const std::exception& error) {
    end = ProgramEnd{kStatusFailure, error.what()};
  }
  if (end.abnormal()) {
    files.abandon_unfinished();
  } else {
    files.close_all();
  }
  try {
    front_end.display->close(console.text(), console.graphics());
  } catch (...) {
  }
  if (!end.reason.empty())
    std::fprintf(stderr, "%s%s: %s\n", Terminal::instance().message_lead(end.status).c_str(),
                 program_name, end.reason.c_str());
  return end.status;
}

}  // namespace

std::variant<ProgramOptions, UsageError> parse_command_line(int argc, const char* const* argv) {
  ProgramOptions options;
  for (int i = 1; i < argc; ++i) {
    std::string_view argument = argv[i];
    if (argument == "--help") {
      options.help = true;
    } else if (argument == "--version") {
      options.version = true;
    } else if (auto name = value_of(argument, "--display=")) {
      auto choice = display_named(*name);
      if (!choice) return UsageError{"--display: unknown display '" + std::string(*name) + "'"};
      options.display = *choice;
    } else if (auto name = value_of(argument, "--graphics=")) {
      auto choice = graphics_named(*name);
      if (!choice) return UsageError{"--graphics: unknown kind '" + std::string(*name) + "'"};
      options.graphics = *choice;
    } else if (argument.substr(0, 2) == "--") {
      return UsageError{"unknown option '" + std::string(argument) + "'"};
    } else {
      return UsageError{"unexpected argument '" + std::string(argument) + "'"};
    }
  }
  return options;
}

std::string usage_text(const char* program_name) {
  std::string name = program_name;
  return "Usage: " + name + " [--display=terminal|plain|window]"
         " [--graphics=auto|kitty|sixel|blocks]\n" +
         "       " + name + " --help | --version\n\n" +
         "  --display=terminal  the screen in this terminal, typed keys one by one\n"
         "  --display=plain     a plain transcript, one answer per input line\n"
         "  --display=window    the 640x400 screen in a window (F12 writes KRSXSHOT-nnn.png)\n"
         "  --graphics=KIND     how the terminal shows the graphics: auto (ask the terminal),\n"
         "                      kitty, sixel or blocks\n\n"
         "Without options a terminal gets the terminal display and a pipe the transcript.\n" +
         "The files are read and written in the current folder.\n";
}

int run_program(int argc, char** argv, const char* program_name,
                const std::function<void(Console&)>& dialogue,
                const WindowFactory& window_factory) {
  auto parsed = parse_command_line(argc, argv);
  if (auto* error = std::get_if<UsageError>(&parsed)) return usage_error(program_name, error->message);
  const ProgramOptions& options = std::get<ProgramOptions>(parsed);
  if (options.help) {
    std::fputs(usage_text(program_name).c_str(), stdout);
    return kStatusDone;
  }
  if (options.version) {
    std::printf("%s %s\n", program_name, kVersion);
    return kStatusDone;
  }
  if (options.display == DisplayChoice::terminal && !::isatty(1))
    return usage_error(program_name, "--display=terminal: standard output is not a terminal");

  install_signal_handlers();
  std::string error;
  std::optional<FrontEnd> front_end = choose_front_end(options, program_name, window_factory, error);
  if (!front_end) {
    std::fprintf(stderr, "%s: %s\n", program_name, error.c_str());
    return options.display == DisplayChoice::window && window_factory ? kStatusFailure
                                                                       : kStatusUsage;
  }
  return run_dialogue(*front_end, program_name, dialogue);
}

}  // namespace krsx
