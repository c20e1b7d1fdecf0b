// Where the page's files are: one folder of the module's file system in memory, which the
// page's script fills (picked, dropped, a folder opened, the demo, the browser's storage) and
// reads back after every run. The programs work in it through the same file code as natively;
// a part of the page (a tab's C++) reads and writes the page's files there too.
#pragma once

namespace krsx::web {

inline constexpr const char* kPageFolder = "/krsx";

}  // namespace krsx::web
