// The course maker's screen texts as Shift-JIS bytes, converted once from their UTF-8 form.
// Half-width katakana are one byte and one column, so the columns of the screen depend on these
// exact bytes.
#pragma once

#include <string>

namespace krsx::course_messages {

const std::string& banner();
const std::string& count_intro();
const std::string& count_prompt();
const std::string& output_exists();        // after "  KRSX.MAK"
const std::string& output_recreated_so();  // after "  KRSX.MAK"
const std::string& delete_first_open();    // before the output file name
const std::string& delete_first_close();   // after it
const std::string& output_created();       // after "  KRSX.MAK"
const std::string& answer_prompt();
const std::string& missing_file();  // after a file name
const std::string& damaged_file();  // after a file name; as wide as missing_file()
const std::string& press_any_key();
const std::string& legend_road();
const std::string& legend_grass();
const std::string& legend_water();
const std::string& legend_snow();
const std::string& legend_obstacle();
const std::string& legend_other();
const std::string& finished();
const std::string& menu_next();
const std::string& repeat_round();
const std::string& discard_course();
const std::string& will_end();
const std::string& dead_end();
const std::string& no_fitting_piece();

}  // namespace krsx::course_messages
