// The library maker's messages, held as UTF-8 in the source and converted to Shift-JIS once.
#include "library_maker/messages.h"

#include "console/basic_text.h"
#include "console/sjis.h"
#include "console/sjis_message.h"

namespace krsx::library_messages {

// The tests compare the start of this text byte for byte, spelling included, and limit the whole
// to 80 bytes, so an edit here must keep both.
KRSX_MESSAGE(banner, " LIBLARY MAKER KRSXLIB.EXE V1.10 for KRSXMAK  (course library maker)")
KRSX_MESSAGE(rename_hint_1, "    ライブラリィルールに基づいたシリーズデータ(KRSX.DAT)を")
KRSX_MESSAGE(rename_hint_2, "    KRSX.LBn (n=0〜9)にﾘﾈｰﾑして下さい。 ")
KRSX_MESSAGE(series_prompt, "    どのシリーズ(KRSX.LBn)をライブラリィ化しますか (0-9,QUIT= Q)")
KRSX_MESSAGE(missing_file, "　がありません。")
KRSX_MESSAGE(press_any_key, " 　　　何かキーを押して下さい")
KRSX_MESSAGE(libraries_from, "    KRSXLIB.")
KRSX_MESSAGE(libraries_to, " 〜 KRSXLIB.")
KRSX_MESSAGE(libraries_end, " にﾗｲﾌﾞﾗﾘｨ化します。")
KRSX_MESSAGE(header_written, "を作成しました。")
KRSX_MESSAGE(course_word, "コース")
KRSX_MESSAGE(course_prompt, "をライブラリィ化しますか　(YES= ANY /Next= N/ QUIT= Q)")
KRSX_MESSAGE(searching, "     検索中")
KRSX_MESSAGE(map_progress, "マップ ﾗｲﾌﾞﾗﾘｨ 作成中")
KRSX_MESSAGE(direction_progress, "方 向  ﾗｲﾌﾞﾗﾘｨ 作成中")
KRSX_MESSAGE(map_error_prompt, "続けますか(YES= ANY/QUIT= Q)")
KRSX_MESSAGE(finished, "    終了しました。")
KRSX_MESSAGE(not_converted, " は変換できません: ")
KRSX_MESSAGE(section_missing, " がありません")

std::string full_width_number(int number) {
  std::string wide;
  // The number's text starts with a space, which is widened too, so a one-digit course takes four
  // bytes: 8 becomes 0x81 0x40 0x82 0x57.
  for (char c : number_to_text(static_cast<float>(number))) {
    if (c == ' ') {
      wide += "\x81\x40";
    } else if (c >= '0' && c <= '9') {
      wide += '\x82';
      // Shift-JIS places the full-width digits in one run from 0x82 0x4F to 0x82 0x58, so the
      // offset from '0' picks the second byte: for '8', 0x4F + 8 = 0x57.
      wide += static_cast<char>(0x4F + (c - '0'));
    } else {
      // Other characters pass through as single bytes.
      wide += c;
    }
  }
  return wide;
}

}  // namespace krsx::library_messages
