// The arrows between the folders of src/: which folder's files may include which. The table
// below is the one the architecture describes (docs/architecture.md prints it, and this test
// checks that the page holds it as it is here). Every quoted #include in src/ is read; one
// that crosses an arrow the table does not allow fails the test, naming the file, the include
// and what the folder may use. A folder that the table does not know fails too: a new folder
// gets its row here first.
//
// A folder may always include itself and base/. A unit test (*_test.cc) may also include what
// tests share (testing/ and testing/fakes/). tests/, fuzz/ and bench/ may use everything and are
// not read.
//
// The link lists are held to the includes too: each folder's library links the library of every
// folder its files (tests aside) include, and no other of ours (base/, all headers, aside). The
// build writes what each library links in the end (link_lists.txt).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace krsx::test {
namespace {

namespace fs = std::filesystem;

struct Arrows {
  const char* folder;
  std::vector<std::string> may_include;
  const char* why;
};

// clang-format off
const std::vector<Arrows> kArrows = {
    {"base",            {}, "what every layer may use"},
    {"console",         {}, "the emulated machine knows no program, format or front end"},
    {"formats",         {}, "pure bytes in, bytes out"},
    {"course_maker",    {"console", "formats"}, "a dialogue uses the machine and the formats only"},
    {"library_maker",   {"console", "formats"}, "a dialogue uses the machine and the formats only"},
    {"image",           {}, "RGB images and PNG files"},
    {"render",          {"console", "image"}, "the 640x400 screen as pixels"},
    {"captions",        {"console"}, "English captions of both programs' texts, looked up from the screen"},
    {"terminal/pixels", {"console", "render", "image"}, "kitty, sixel and block pixels"},
    {"terminal/cells",  {"console", "render", "terminal/pixels"}, "the planes as terminal cells, pure"},
    {"terminal",        {"console", "render", "captions", "terminal/cells", "terminal/pixels"}, "the terminal driver, keyboard, probe, modes"},
    {"transcript",      {"console", "captions", "terminal", "terminal/cells"}, "the plain transcript and the pipe keyboard"},
    {"window",          {"console", "render", "image", "captions"}, "the SDL2 window"},
    {"web",             {"console", "formats", "course_maker", "library_maker", "program", "render", "image", "captions", "generator", "tool"}, "the page wires a dialogue to the canvas"},
    {"program",         {"console", "formats", "course_maker", "library_maker", "terminal", "terminal/cells", "terminal/pixels", "transcript", "window", "render"}, "the mains wire a dialogue to a front end"},
    {"generator",       {"formats"}, "synthetic series"},
    {"disk",            {"console"}, "disk images and their FAT volumes, bytes in and out (console/ for the CP932 table of names)"},
    {"tool",            {"console", "formats", "generator", "image", "disk"}, "krsxtool (its files through the machine's whole-file writer and folder lock)"},
    {"editor",          {"formats", "generator", "image", "tool"}, "the course editor"},
    {"web/editor",      {"editor"}, "the course editor's entry points in the page's module"},
    {"web/disk",        {"console", "disk", "tool"}, "the disk images' entry points in the page's module"},
    {"testing/fakes",   {"console"}, "the machine's test doubles, no GTest"},
    {"testing",         {"console", "formats", "course_maker", "library_maker", "image", "render", "terminal", "terminal/cells", "terminal/pixels", "transcript", "window", "program", "generator", "tool", "testing/fakes"}, "what tests share"},
};
// clang-format on

const fs::path kSource = KRSX_SOURCE_DIR;

std::string joined(const std::vector<std::string>& folders) {
  if (folders.empty()) return "nothing more";
  std::string text;
  for (const std::string& folder : folders) text += (text.empty() ? "" : ", ") + folder + "/";
  return text;
}

// The table as docs/architecture.md prints it.
std::string table_in_markdown() {
  std::string text = "| folder | may include (besides itself and base/) | why |\n|---|---|---|\n";
  for (const Arrows& row : kArrows)
    text += "| " + std::string(row.folder) + "/ | " + joined(row.may_include) + " | " + row.why +
            " |\n";
  return text;
}

const Arrows* row_of(const std::string& folder) {
  for (const Arrows& row : kArrows)
    if (folder == row.folder) return &row;
  return nullptr;
}

// Whether a file in `folder` may include a header of `target`.
bool allowed(const Arrows& row, const std::string& target, bool unit_test) {
  if (target == row.folder || target == "base") return true;
  if (unit_test && (target == "testing" || target == "testing/fakes")) return true;
  return std::find(row.may_include.begin(), row.may_include.end(), target) != row.may_include.end();
}

std::vector<std::string> quoted_includes(const fs::path& file) {
  static const std::regex include_line(R"re(^\s*#\s*include\s+"([^"]+)")re");
  std::ifstream in(file);
  std::vector<std::string> includes;
  std::smatch match;
  for (std::string line; std::getline(in, line);)
    if (std::regex_search(line, match, include_line)) includes.push_back(match[1]);
  return includes;
}

// What is wrong with the includes of src/: one line per include that crosses no allowed arrow,
// and per folder that the table does not know.
std::vector<std::string> crossings() {
  std::vector<std::string> problems;
  std::set<std::string> unknown;
  for (const auto& entry : fs::recursive_directory_iterator(kSource / "src")) {
    const fs::path& path = entry.path();
    if (!entry.is_regular_file() || (path.extension() != ".cc" && path.extension() != ".h"))
      continue;
    const std::string file = fs::relative(path, kSource).generic_string();
    const std::string folder = fs::relative(path.parent_path(), kSource / "src").generic_string();
    const Arrows* row = row_of(folder);
    if (!row) {
      unknown.insert(folder);
      continue;
    }
    const bool unit_test = path.stem().string().ends_with("_test");
    for (const std::string& include : quoted_includes(path)) {
      const std::string target = fs::path(include).parent_path().generic_string();
      if (target.empty()) {
        problems.push_back(file + " includes \"" + include + "\": name its folder (\"" + folder +
                           "/" + include + "\")");
      } else if (!allowed(*row, target, unit_test)) {
        problems.push_back(file + " includes \"" + include + "\": " + folder + "/ may include " +
                           joined(row->may_include));
      }
    }
  }
  for (const std::string& folder : unknown)
    problems.push_back("src/" + folder +
                       "/ is not in the table of include arrows "
                       "(tests/integration/include_arrows_test.cc)");
  return problems;
}

TEST(IncludeArrows, NoIncludeCrossesAnArrowTheTableDoesNotAllow) {
  for (const std::string& problem : crossings()) ADD_FAILURE() << problem;
}

struct LinkList {
  std::string folder;             // "terminal/cells"
  std::set<std::string> linked;   // what it links of ours, krsx_base aside
  std::vector<fs::path> sources;  // its .cc files
};

// Two lines per library: "krsx_terminal_cells src/terminal/cells krsx_console krsx_render ...",
// then its sources.
std::map<std::string, LinkList> link_lists() {
  std::map<std::string, LinkList> lists;
  std::ifstream in(KRSX_LINK_LISTS);
  for (std::string line, sources; std::getline(in, line) && std::getline(in, sources);) {
    std::istringstream words(line);
    std::string module, folder, linked;
    words >> module >> folder;
    LinkList& list = lists[module];
    list.folder = folder.substr(std::string("src/").size());
    while (words >> linked)
      if (linked.starts_with("krsx_") && linked != "krsx_base") list.linked.insert(linked);
    std::istringstream files(sources);
    for (std::string file; files >> file;) list.sources.emplace_back(file);
  }
  return lists;
}

// The folders whose headers a library includes: from its sources and from every header in its
// folder; base/ and the folder itself left out.
std::set<std::string> included_by(const LinkList& list) {
  std::vector<fs::path> files = list.sources;
  for (const auto& entry : fs::directory_iterator(kSource / "src" / list.folder))
    if (entry.path().extension() == ".h") files.push_back(entry.path());
  std::set<std::string> folders;
  for (const fs::path& file : files) {
    for (const std::string& include : quoted_includes(file)) {
      const std::string target = fs::path(include).parent_path().generic_string();
      if (!target.empty() && target != list.folder && target != "base") folders.insert(target);
    }
  }
  return folders;
}

TEST(IncludeArrows, EachLibraryLinksWhatItsFilesInclude) {
  const auto lists = link_lists();
  ASSERT_FALSE(lists.empty()) << "no link lists in " << KRSX_LINK_LISTS;
  std::map<std::string, std::string> module_of;  // folder -> library
  for (const auto& [module, list] : lists) module_of[list.folder] = module;
  for (const auto& [module, list] : lists) {
    std::set<std::string> wanted;
    for (const std::string& folder : included_by(list)) {
      // A folder this build leaves out (the window without SDL2) is included under #ifdef only.
      if (auto target = module_of.find(folder); target != module_of.end())
        wanted.insert(target->second);
    }
    for (const std::string& missing : wanted)
      if (!list.linked.contains(missing))
        ADD_FAILURE() << module << " (src/" << list.folder << "/) includes " << missing
                      << "'s headers but does not link it";
    for (const std::string& extra : list.linked)
      if (lists.contains(extra) && !wanted.contains(extra))
        ADD_FAILURE() << module << " (src/" << list.folder << "/) links " << extra
                      << ", whose headers none of its files include";
  }
}

TEST(IncludeArrows, TheRuleOfOneInclude) {
  struct Case {
    const char* folder;
    const char* target;
    bool unit_test;
    bool allowed;
  };
  for (const Case& c : {
           Case{"course_maker", "console", false, true},
           Case{"course_maker", "base", false, true},
           Case{"course_maker", "window", false, false},  // a dialogue never sees a front end
           Case{"course_maker", "library_maker", false, false},  // the programs share only files
           Case{"console", "testing/fakes", false, false},  // no product file includes test code
           Case{"console", "testing/fakes", true, true},
           Case{"terminal", "transcript", false, false},
       }) {
    const Arrows* row = row_of(c.folder);
    ASSERT_NE(row, nullptr) << c.folder;
    EXPECT_EQ(allowed(*row, c.target, c.unit_test), c.allowed) << c.folder << " -> " << c.target;
  }
}

TEST(IncludeArrows, TheDevelopersMapPrintsTheTable) {
  std::ifstream in(kSource / "docs" / "architecture.md");
  std::stringstream page;
  page << in.rdbuf();
  EXPECT_NE(page.str().find(table_in_markdown()), std::string::npos)
      << "docs/architecture.md should hold the table of include arrows as it is in the test:\n"
      << table_in_markdown();
}

}  // namespace
}  // namespace krsx::test
