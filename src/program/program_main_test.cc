#include "program/program_main.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace krsx {
namespace {

Result<ProgramOptions> parse(std::vector<const char*> arguments,
                             OptionSet set = OptionSet::common) {
  arguments.insert(arguments.begin(), "KRSXMAK");
  return parse_command_line(static_cast<int>(arguments.size()), arguments.data(), set);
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
      {{"--graphics=auto", "--display=plain"},
       DisplayChoice::plain,
       GraphicsChoice::automatic,
       false,
       false},
      {{"--display=plain", "--display=window"},
       DisplayChoice::window,
       GraphicsChoice::automatic,
       false,
       false},
      {{"--help"}, DisplayChoice::automatic, GraphicsChoice::automatic, true, false},
      {{"--version"}, DisplayChoice::automatic, GraphicsChoice::automatic, false, true},
      {{"--display", "plain"}, DisplayChoice::plain, GraphicsChoice::automatic, false, false},
      {{"--graphics", "sixel", "--display", "window"},
       DisplayChoice::window,
       GraphicsChoice::sixel,
       false,
       false},
  };
  for (const auto& c : cases) {
    auto got = parse(c.arguments);
    ASSERT_TRUE(got) << c.arguments.size() << ": " << got.message();
    const auto& options = *got;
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
      {{"--display=fancy"}, "fancy"},    {{"--display="}, "''"},
      {{"--display"}, "--display"},      {{"--Display=plain"}, "--Display=plain"},
      {{"--graphics=pixels"}, "pixels"}, {{"--graphics=Kitty"}, "Kitty"},
      {{"--help", "-h"}, "-h"},          {{"KRSX.MAK"}, "KRSX.MAK"},
      {{"--verbose"}, "--verbose"},
  };
  for (const auto& c : cases) {
    auto got = parse(c.arguments);
    ASSERT_FALSE(got) << c.named;
    EXPECT_NE(got.message().find(c.named), std::string::npos) << got.message();
  }
}

TEST(CommandLineTest, TheCourseMakerTakesAPlanFileAndASeed) {
  struct Case {
    std::vector<const char*> arguments;
    std::optional<std::string> plan_file;
    std::optional<std::uint32_t> seed;
  } cases[] = {
      {{}, std::nullopt, std::nullopt},
      {{"--plan", "my.plan"}, "my.plan", std::nullopt},
      {{"--plan=my.plan", "--seed=0"}, "my.plan", 0u},
      {{"--seed", "4294967295", "--display", "plain"}, std::nullopt, 4294967295u},
      {{"--plan", "--seed"}, "--seed", std::nullopt},  // a value is taken as it comes
      {{"--seed", "00000000001"}, std::nullopt, 1u},   // leading zeros say nothing
      {{"--seed=0000000000004294967295"}, std::nullopt, 4294967295u},
      {{"--plan", "krsxlib.plan"}, "krsxlib.plan", std::nullopt},  // no name the programs use
      {{"--plan", "KRSX.LB.plan"}, "KRSX.LB.plan", std::nullopt},
  };
  for (const auto& c : cases) {
    auto got = parse(c.arguments, OptionSet::course_maker);
    ASSERT_TRUE(got) << got.message();
    EXPECT_EQ(got->plan_file, c.plan_file);
    EXPECT_EQ(got->seed, c.seed);
  }
  struct Refused {
    std::vector<const char*> arguments;
    OptionSet set;
    const char* message;
  } refused[] = {
      {{"--plan"}, OptionSet::course_maker, "--plan needs a file name"},
      {{"--plan="}, OptionSet::course_maker, "--plan needs a file name"},
      {{"--plan", "a", "--plan", "b"},
       OptionSet::course_maker,
       "--plan is given twice; a run writes one plan"},
      {{"--seed"},
       OptionSet::course_maker,
       "--seed needs a whole number from 0 to 4294967295, not ''"},
      {{"--seed=-1"},
       OptionSet::course_maker,
       "--seed needs a whole number from 0 to 4294967295, not '-1'"},
      {{"--seed", "4294967296"},
       OptionSet::course_maker,
       "--seed needs a whole number from 0 to 4294967295, not '4294967296'"},
      {{"--seed", "1.5"},
       OptionSet::course_maker,
       "--seed needs a whole number from 0 to 4294967295, not '1.5'"},
      {{"--planned=x"}, OptionSet::course_maker, "unknown option '--planned=x'"},
      {{"--plan", "krsx.mak"},
       OptionSet::course_maker,
       "--plan: 'krsx.mak' is a file of the series; name the plan otherwise"},
      {{"--plan=plans/KRSXLIB.M05"},
       OptionSet::course_maker,
       "--plan: 'plans/KRSXLIB.M05' is a file of the series; name the plan otherwise"},
      {{"--plan", "krsx.dat"},
       OptionSet::course_maker,
       "--plan: 'krsx.dat' is a file of the series; name the plan otherwise"},
      {{"--plan", "../KRSX.Lb3"},
       OptionSet::course_maker,
       "--plan: '../KRSX.Lb3' is a file of the series; name the plan otherwise"},
      {{"--plan", "KrsxLib.Hed"},
       OptionSet::course_maker,
       "--plan: 'KrsxLib.Hed' is a file of the series; name the plan otherwise"},
      {{"--seed", "5", "--seed", "6"},
       OptionSet::course_maker,
       "--seed is given twice; a run draws from one seed"},
      {{"--seed", "00000000004294967296"},
       OptionSet::course_maker,
       "--seed needs a whole number from 0 to 4294967295, not '00000000004294967296'"},
      {{"--plan", "x"}, OptionSet::common, "unknown option '--plan'"},
      {{"--seed=1"}, OptionSet::common, "unknown option '--seed=1'"},
      {{"--display"}, OptionSet::common, "--display needs a value"},
      {{"--display", "--help"}, OptionSet::common, "--display: unknown display '--help'"},
      {{"--graphics"}, OptionSet::course_maker, "--graphics needs a value"},
  };
  for (const auto& r : refused) {
    auto got = parse(r.arguments, r.set);
    ASSERT_FALSE(got) << r.message;
    EXPECT_EQ(got.message(), r.message);
  }
}

TEST(CommandLineTest, UsageNamesEveryOption) {
  std::string usage = usage_text("KRSXLIB");
  for (const char* option : {"KRSXLIB", "--display=terminal", "--display=plain", "--display=window",
                             "--graphics=", "--help", "--version"})
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  EXPECT_EQ(usage.find("--plan"), std::string::npos);
  const std::string course_maker = usage_text("KRSXMAK", OptionSet::course_maker);
  for (const char* option : {"--plan FILE", "--seed N", "--display=terminal"})
    EXPECT_NE(course_maker.find(option), std::string::npos) << option;
}

}  // namespace
}  // namespace krsx
