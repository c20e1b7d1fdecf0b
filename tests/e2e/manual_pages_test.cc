// The manual pages in docs/man against what the programs say of themselves: every usage line of
// a program's --help is a line of its page's SYNOPSIS and the other way round, and every option
// that the help names is described on the page, and every option on the page is one the help
// names. So a new option or command cannot ship without its page, nor a page keep a dropped one.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "testing/process.h"

#if defined(KRSXTOOL_PATH) && defined(KRSX_SOURCE_DIR)

namespace krsx::test {
namespace {

// The words of a request line's arguments: blanks separate them, double quotes keep blanks.
std::vector<std::string> roff_arguments(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false;
  bool any = false;
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if (c == ' ' && !quoted) {
      if (any) words.push_back(word);
      word.clear();
      any = false;
    } else {
      word += c;
      any = true;
    }
  }
  if (any) words.push_back(word);
  return words;
}

// The text of one roff escape-laden piece: font changes dropped, \- as a minus.
std::string roff_plain(const std::string& text) {
  std::string plain = std::regex_replace(text, std::regex(R"(\\f[BIRP])"), "");
  plain = std::regex_replace(plain, std::regex(R"(\\-)"), "-");
  return std::regex_replace(plain, std::regex(R"(\\\(..)"), "~");
}

// A manual page read as the lines of text it shows: .B and .I join their words with blanks, the
// two-font requests (.BR, .RB, .IR, ...) without; .br ends an output line, and so do .SH, .TP,
// .PP and the other requests; the tag of a .TP paragraph is a line of its own.
struct ManualPage {
  std::vector<std::string> synopsis;  // one entry per output line of the SYNOPSIS section
  std::string text;                   // everything shown, for the options

  explicit ManualPage(const std::string& source) {
    std::string section;
    std::string line;
    auto end_line = [&] {
      std::string collapsed = std::regex_replace(line, std::regex(" +"), " ");
      collapsed = std::regex_replace(collapsed, std::regex("^ | $"), "");
      if (!collapsed.empty() && section == "SYNOPSIS") synopsis.push_back(collapsed);
      text += collapsed + "\n";
      line.clear();
    };
    bool tag = false;
    for (const std::string& raw : lines_of(source)) {
      const bool tag_line = tag;
      tag = false;
      if (!raw.starts_with(".")) {
        line += " " + roff_plain(raw);
        if (tag_line) end_line();
        continue;
      }
      const std::size_t blank = raw.find(' ');
      const std::string request =
          raw.substr(1, blank == std::string::npos ? std::string::npos : blank - 1);
      const std::vector<std::string> words =
          roff_arguments(blank == std::string::npos ? "" : raw.substr(blank + 1));
      if (request == "B" || request == "I") {
        for (const std::string& word : words) line += " " + roff_plain(word);
      } else if (request == "BR" || request == "RB" || request == "BI" || request == "IB" ||
                 request == "IR" || request == "RI") {
        line += " ";
        for (const std::string& word : words) line += roff_plain(word);
      } else {
        end_line();
        if (request == "SH") section = words.empty() ? "" : words.front();
        tag = request == "TP";
      }
      if (tag_line) end_line();
    }
    end_line();
  }
};

// The usage lines at the top of a help text, without "usage: ", each with single blanks: the
// first line, and the lines below it that begin with blanks and the program's name.
std::vector<std::string> usage_lines(const std::string& help) {
  std::vector<std::string> lines;
  std::string program;
  for (const std::string& line : lines_of(help)) {
    std::string text;
    if (lines.empty() && (line.starts_with("usage: ") || line.starts_with("Usage: "))) {
      text = line.substr(7);
      program = text.substr(0, text.find(' ') + 1);
    } else if (!lines.empty() && line.starts_with("       " + program)) {
      text = line.substr(7);
    } else {
      break;
    }
    lines.push_back(std::regex_replace(text, std::regex(" +"), " "));
  }
  return lines;
}

// The options a text names: --word and -x, not the hyphens inside words (KRSXSHOT-nnn, M05-0).
std::set<std::string> options_in(const std::string& text) {
  std::set<std::string> options;
  static const std::regex option(R"((^|[^A-Za-z0-9-])(--[a-z][a-z0-9-]*|-[a-z])(?![A-Za-z0-9]))");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), option);
       it != std::sregex_iterator(); ++it) {
    options.insert((*it)[2]);
  }
  return options;
}

std::string help_of(const std::string& program, const std::vector<std::string>& args) {
  TempDir dir;
  const RunResult run = run_in(dir.path(), program, "", args);
  EXPECT_EQ(run.status, 0) << program << " " << ::testing::PrintToString(args) << run.err;
  return run.out;
}

ManualPage page_of(const std::string& name) {
  return ManualPage(
      read_file(std::filesystem::path(KRSX_SOURCE_DIR) / "docs" / "man" / (name + ".1")));
}

void expect_same_options(const std::string& page_name, const std::string& helps,
                         const ManualPage& page) {
  const std::set<std::string> in_help = options_in(helps);
  const std::set<std::string> on_page = options_in(page.text);
  for (const std::string& option : in_help) {
    EXPECT_TRUE(on_page.count(option))
        << page_name << ".1 does not describe " << option << ", which --help names";
  }
  for (const std::string& option : on_page) {
    EXPECT_TRUE(in_help.count(option))
        << page_name << ".1 describes " << option << ", which --help does not name";
  }
}

TEST(ManualPages, TheProgramsPagesShowTheirUsageAndEveryOption) {
  for (const char* program : {KRSXMAK_PATH, KRSXLIB_PATH}) {
    const std::string name = std::filesystem::path(program).filename().string();
    SCOPED_TRACE(name);
    const std::string help = help_of(program, {"--help"});
    const ManualPage page = page_of(name);
    EXPECT_EQ(page.synopsis, usage_lines(help));
    expect_same_options(name, help, page);
  }
}

// krsxtool's overview lists its commands, each command's --help its usage lines.
TEST(ManualPages, TheToolsPageShowsEveryCommandsUsageAndEveryOption) {
  const std::string overview = help_of(KRSXTOOL_PATH, {"--help"});
  std::vector<std::string> commands;
  bool listed = false;
  for (const std::string& line : lines_of(overview)) {
    if (line == "Commands:") {
      listed = true;
    } else if (!line.starts_with("  ")) {
      listed = false;
    } else if (listed && line[2] != ' ') {  // not the continuation of a description
      commands.push_back(line.substr(2, line.find(' ', 2) - 2));
    }
  }
  ASSERT_GE(commands.size(), 6u) << overview;
  const ManualPage page = page_of("krsxtool");
  std::string helps = overview;
  std::set<std::string> on_page;
  for (const std::string& line : page.synopsis) {
    const std::string word = line.substr(9, line.find(' ', 9) - 9);
    if (line.starts_with("krsxtool ") && std::islower(static_cast<unsigned char>(word[0])))
      on_page.insert(word);
  }
  for (const std::string& command : commands) {
    SCOPED_TRACE(command);
    const std::string help = help_of(KRSXTOOL_PATH, {command, "--help"});
    helps += help;
    std::vector<std::string> shown;
    for (const std::string& line : page.synopsis) {
      if (line.starts_with("krsxtool " + command + " ")) shown.push_back(line);
    }
    EXPECT_EQ(shown, usage_lines(help));
    EXPECT_NE(page.text.find("\n" + command + "\n"), std::string::npos)
        << "no paragraph on " << command;
    on_page.erase(command);
  }
  EXPECT_THAT(on_page, ::testing::IsEmpty())
      << "commands on the page that krsxtool --help does not list";
  expect_same_options("krsxtool", helps, page);
}

// docs/krsxtool.md opens with the same synopsis as the manual page (which the test above holds
// to the help texts): its first block, one usage line a line.
TEST(ManualPages, TheToolsGuideOpensWithThePagesSynopsis) {
  const std::string guide =
      read_file(std::filesystem::path(KRSX_SOURCE_DIR) / "docs" / "krsxtool.md");
  const std::size_t from = guide.find("```\n");
  ASSERT_NE(from, std::string::npos) << "docs/krsxtool.md has no synopsis block";
  const std::size_t start = from + 4;
  const std::vector<std::string> synopsis =
      lines_of(guide.substr(start, guide.find("```", start) - start));
  EXPECT_EQ(synopsis, page_of("krsxtool").synopsis);
}

}  // namespace
}  // namespace krsx::test

#endif
