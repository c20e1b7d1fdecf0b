#include "program/program_main.h"

#include <gtest/gtest.h>

#include <vector>

namespace krsx {
namespace {

std::variant<ProgramOptions, UsageError> parse(std::vector<const char*> arguments) {
  arguments.insert(arguments.begin(), "KRSXMAK");
  return parse_command_line(static_cast<int>(arguments.size()), arguments.data());
}

TEST(CommandLineTest, ListedOptionsAreTaken) {
  struct Case {
    std::vector<const char*> arguments;
    DisplayChoice display;
    GraphicsChoice graphics;
    bool help;
    bool version;
  } cases[] = {
      {{}, DisplayChoice::automatic, GraphicsChoice::automatic, false, false},
      {{"--display=terminal"}, DisplayChoice::terminal, GraphicsChoice::automatic, false, false},
      {{"--display=plain"}, DisplayChoice::plain, GraphicsChoice::automatic, false, false},
      {{"--display=window"}, DisplayChoice::window, GraphicsChoice::automatic, false, false},
      {{"--graphics=blocks"}, DisplayChoice::automatic, GraphicsChoice::blocks, false, false},
      {{"--graphics=kitty"}, DisplayChoice::automatic, GraphicsChoice::kitty, false, false},
      {{"--graphics=sixel"}, DisplayChoice::automatic, GraphicsChoice::sixel, false, false},
      {{"--graphics=auto", "--display=plain"}, DisplayChoice::plain, GraphicsChoice::automatic,
       false, false},
      {{"--display=plain", "--display=window"}, DisplayChoice::window, GraphicsChoice::automatic,
       false, false},
      {{"--help"}, DisplayChoice::automatic, GraphicsChoice::automatic, true, false},
      {{"--version"}, DisplayChoice::automatic, GraphicsChoice::automatic, false, true},
  };
  for (const auto& c : cases) {
    auto got = parse(c.arguments);
    ASSERT_TRUE(std::holds_alternative<ProgramOptions>(got))
        << c.arguments.size() << ": " << std::get<UsageError>(got).message;
    const auto& options = std::get<ProgramOptions>(got);
    EXPECT_EQ(options.display, c.display);
    EXPECT_EQ(options.graphics, c.graphics);
    EXPECT_EQ(options.help, c.help);
    EXPECT_EQ(options.version, c.version);
  }
}

TEST(CommandLineTest, AnythingElseIsAUsageErrorThatNamesIt) {
  struct Case {
    std::vector<const char*> arguments;
    const char* named;
  } cases[] = {
      {{"--display=fancy"}, "fancy"},
      {{"--display="}, "''"},
      {{"--display"}, "--display"},
      {{"--Display=plain"}, "--Display=plain"},
      {{"--graphics=pixels"}, "pixels"},
      {{"--graphics=Kitty"}, "Kitty"},
      {{"--help", "-h"}, "-h"},
      {{"KRSX.MAK"}, "KRSX.MAK"},
      {{"--verbose"}, "--verbose"},
  };
  for (const auto& c : cases) {
    auto got = parse(c.arguments);
    ASSERT_TRUE(std::holds_alternative<UsageError>(got)) << c.named;
    EXPECT_NE(std::get<UsageError>(got).message.find(c.named), std::string::npos)
        << std::get<UsageError>(got).message;
  }
}

TEST(CommandLineTest, UsageNamesEveryOption) {
  std::string usage = usage_text("KRSXLIB");
  for (const char* option : {"KRSXLIB", "--display=terminal", "--display=plain", "--display=window",
                             "--graphics=", "--help", "--version"})
    EXPECT_NE(usage.find(option), std::string::npos) << option;
}

}  // namespace
}  // namespace krsx
