// The configuration dialog's own texts (its caption and the labels of its controls): one
// definition for the Windows resource script and the Linux settings window. Plain macros, so the
// resource compiler can read them too; in C++ they are code page 932 like every narrow literal.
#pragma once

#define POROMEKI_DIALOG_CAPTION "ポロメキ設定"
#define POROMEKI_DIALOG_NAME "ポロメキ"
#define POROMEKI_DIALOG_CANCEL "キャンセル"
#define POROMEKI_DIALOG_LAYOUT "時刻表示"
#define POROMEKI_DIALOG_LAYOUT_12_HOUR "１２時間"
#define POROMEKI_DIALOG_LAYOUT_24_HOUR "２４時間"
#define POROMEKI_DIALOG_LAYOUT_24_HOUR_HM "２４時間（時分）"
#define POROMEKI_DIALOG_INTERVAL "表示間隔"
#define POROMEKI_DIALOG_STEP "移動距離（横方向）"
#define POROMEKI_DIALOG_BGM "BGMあり"
#define POROMEKI_DIALOG_DANCE "踊り方"
#define POROMEKI_DIALOG_FIRE "毎時００分に火を噴く"
#define POROMEKI_DIALOG_MONITORS "マルチモニタ"
#define POROMEKI_DIALOG_MONITORS_ONE_ACROSS "全モニタに１つ"
#define POROMEKI_DIALOG_MONITORS_EACH "モニタごとに１つ"
#define POROMEKI_DIALOG_MONITORS_MAIN_ONLY "メインモニタのみ"
// The caption a message box without one of its own gets on a Japanese system.
#define POROMEKI_MESSAGE_CAPTION "エラー"
