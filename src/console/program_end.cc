/*
 * Both functions throw a ProgramEnd by value; fail fixes its status at kStatusFailure.
 */
#include "console/program_end.h"

#include <utility>

namespace krsx {

void end_program(int status, std::string reason) { throw ProgramEnd{status, std::move(reason)}; }

void fail(std::string reason) { throw ProgramEnd{kStatusFailure, std::move(reason)}; }

}  // namespace krsx
