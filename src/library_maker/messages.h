// The library maker's screen texts as Shift-JIS bytes, converted once from their UTF-8 form.
// Half-width katakana are one byte and one column, so the columns of the screen depend on these
// exact bytes.
#pragma once

#include <string>

namespace krsx::library_messages {

const std::string& banner();
const std::string& rename_hint_1();
const std::string& rename_hint_2();
const std::string& series_prompt();
const std::string& missing_file();  // after "       KRSX.LB" and the answer
const std::string& press_any_key();
const std::string& libraries_from();  // "    KRSXLIB." before the first name
const std::string& libraries_to();    // " 〜 KRSXLIB." between the names
const std::string& libraries_end();
const std::string& header_written();  // after "KRSXLIB.HED"
const std::string& course_word();     // "コース"
const std::string& course_prompt();
const std::string& searching();  // "     検索中"
const std::string& map_progress();
const std::string& direction_progress();
const std::string& map_error_prompt();
const std::string& finished();
// "は変換できません", then the missing section's name and "がありません".
const std::string& not_converted();
const std::string& section_missing();

// The course number in full-width form: " 1" becomes 0x81 0x40 0x82 0x50.
std::string full_width_number(int number);

}  // namespace krsx::library_messages
