// The course maker's messages, held as UTF-8 in the source and converted to Shift-JIS once.
#include "course_maker/messages.h"

#include "console/sjis.h"
#include "console/sjis_message.h"

namespace krsx::course_messages {

KRSX_MESSAGE(banner, " COURSE MAKER KRSXMAK.EXE V1.10 for KRSX  (series course maker)")
KRSX_MESSAGE(count_intro, " １シリーズにつきﾗｲﾌﾞﾗﾘｨの数は８コです。")
KRSX_MESSAGE(count_prompt, " ﾗｲﾌﾞﾗﾘｨ(KRSXLIB.M*)はいくつまでありますか(8〜80)")
KRSX_MESSAGE(output_exists, "が存在します。")
KRSX_MESSAGE(output_recreated_so, "を新規作成しますので")
KRSX_MESSAGE(delete_first_open, "  まず、現行ファイル(")
KRSX_MESSAGE(delete_first_close, ")を削除します。よろしいですか？")
KRSX_MESSAGE(output_created, "を新規作成します。よろしいですか？")
KRSX_MESSAGE(answer_prompt, "  YES= Y  NO= N  QUIT= Q")
KRSX_MESSAGE(missing_file, "がありません。")
KRSX_MESSAGE(damaged_file, "が壊れてます。")
KRSX_MESSAGE(press_any_key, " 　　　何かキーを押して下さい")
KRSX_MESSAGE(legend_road, "道 ")
KRSX_MESSAGE(legend_grass, "草 ")
KRSX_MESSAGE(legend_water, "水 ")
KRSX_MESSAGE(legend_snow, "雪 ")
KRSX_MESSAGE(legend_obstacle, "障害 ")
KRSX_MESSAGE(legend_other, "ｵｲﾙ,ﾀﾞ-ﾄ他 ")
KRSX_MESSAGE(finished, "終了しました")
KRSX_MESSAGE(menu_next, "NEXT = N or↓")
KRSX_MESSAGE(repeat_round, "ﾘﾋﾟｰﾄ")
KRSX_MESSAGE(discard_course, "ｺｰｽを破棄し")
KRSX_MESSAGE(will_end, " 終了します")
KRSX_MESSAGE(dead_end, "SERCH 手詰まり")
// Fits row 24 in 79 columns, so that printing it never scrolls the screen.
KRSX_MESSAGE(no_fitting_piece,
             "つながるﾋﾟｰｽがありません。KRSX.MAKを削除して終了します。 何かキーを押して下さい")

}  // namespace krsx::course_messages
