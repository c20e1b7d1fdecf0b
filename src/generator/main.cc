// krsxgen: writes one synthetic series file, sound or with the damages asked for.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "generator/damage.h"
#include "generator/series_file.h"
#include "generator/series_model.h"

namespace {

// Exit status for a bad command line; failures while making or writing the file return 1.
constexpr int kUsageError = 2;

void print_usage(std::ostream& out) {
  out << "usage: krsxgen [--seed N] [--damage NAME[=ARG]]... OUTPUT\n"
         "Writes a synthetic series file (for example KRSX.LB0) made from seed N (default 1).\n"
         "Without --damage the file is sound: every grid decodes to 510 rows of 27 bytes and\n"
         "every piece boundary row has an open lane. Damages (--damage may be repeated):\n"
      << krsx::generator::damage_help();
}

int usage_error(std::string_view message) {
  std::cerr << "krsxgen: " << message << "\n"
            << "usage: krsxgen [--seed N] [--damage NAME[=ARG]]... OUTPUT (see krsxgen --help)\n";
  return kUsageError;
}

bool parse_seed(std::string_view text, std::uint32_t& seed) {
  // At most ten digits, leading zeros included, so value stays below 10^10 and cannot overflow
  // before the range test. On a false return seed keeps its old value.
  if (text.empty() || text.size() > 10) return false;
  unsigned long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value > 0xFFFFFFFFull) return false;
  seed = static_cast<std::uint32_t>(value);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::uint32_t seed = 1;
  krsx::generator::Damage damage;
  std::string output;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      print_usage(std::cout);
      return 0;
    }
    if (arg == "--seed" || arg == "--damage") {
      if (i + 1 == argc) return usage_error(std::string(arg) + " needs a value");
      // Takes the next argument whatever it looks like, so a value may itself begin with "-".
      std::string_view value = argv[++i];
      if (arg == "--seed") {
        if (!parse_seed(value, seed)) return usage_error("--seed needs a number 0..4294967295");
      } else {
        krsx::Result<void> added = krsx::generator::add_damage(damage, value);
        if (!added) return usage_error(added.message());
      }
    } else if (arg.starts_with("-") && arg.size() > 1) {
      return usage_error("unknown option " + std::string(arg));
    } else if (!output.empty()) {
      return usage_error("only one OUTPUT file");
    } else {
      // A lone "-" also lands here and becomes the file name, because the option test wants a
      // second character.
      output = arg;
    }
  }
  if (output.empty()) return usage_error("no OUTPUT file given");
  // Runs after the loop, on the complete set of damages rather than on each one as it is added.
  if (krsx::Result<void> fits = krsx::generator::check_damage(damage); !fits)
    return usage_error(fits.message());

  // All bytes are made before the output is opened, so an exception here, such as the marker
  // check's logic_error, leaves an existing file as it was.
  std::string bytes;
  try {
    bytes = krsx::generator::to_bytes(krsx::generator::make_series(seed, damage), damage);
  } catch (const std::exception& error) {
    std::cerr << "krsxgen: " << error.what() << "\n";
    return 1;
  }
  std::ofstream file(output, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing writes out what is still buffered, so the test below also sees an error that appears
  // only then.
  file.close();
  if (!file) {
    std::cerr << "krsxgen: cannot write " << output << "\n";
    std::remove(output.c_str());
    return 1;
  }
  return 0;
}
