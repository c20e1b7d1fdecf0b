// The main of the unpacking programs: each fuzz target built without libFuzzer, so that an input
// becomes a folder with its files, answers.txt and seed.txt instead of a run.
//   TARGET_unpack INPUT FOLDER
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/fuzz_run.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace krsx::fuzz {

void write_unpacked(const MemoryFileSystem& folder, const std::vector<std::string>& answers,
                    std::uint32_t seed) {
  const std::string& into = unpack_folder();
  for (const std::string& name : folder.names()) {
    std::ofstream(into + "/" + name, std::ios::binary) << *folder.contents(name);
  }
  std::ofstream lines(into + "/answers.txt", std::ios::binary);
  for (const std::string& answer : answers) lines << answer << '\n';
  std::ofstream(into + "/seed.txt") << seed << '\n';
}

}  // namespace krsx::fuzz

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s INPUT FOLDER\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::perror(argv[1]);
    return 1;
  }
  std::string input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  krsx::fuzz::unpack_folder() = argv[2];
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
  return 0;
}
