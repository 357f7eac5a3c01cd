// The system's own texts that a user reads (the settings dialog's caption, labels and choices, the
// about area's name and copyright, every message of the dialog and the saver), each with its
// English text and its Japanese one (code page 932). The one list of both front-ends: the Linux
// settings window shows the English text through gettext's catalogue (msgid English, ja.po
// Japanese), and the Windows saver shows the Japanese text on a Japanese system and the English
// one everywhere else. The rejection messages come from the shared rules in Japanese and are found
// here by their Japanese text.
#pragma once

#include <cstring>
#include <string_view>

#include "settings/about_texts.h"
#include "settings/dialog_texts.h"
#include "settings/validation.h"

// Marks an English text for the catalogue (xgettext's keyword) where it is not translated at once.
#ifndef N_
#define N_(english) english
#endif

namespace poromeki {

struct SystemText {
  const char* english;
  const char* japanese;  // code page 932
};

inline constexpr SystemText kTextCaption{N_("Poromeki Settings"), POROMEKI_DIALOG_CAPTION};
inline constexpr SystemText kTextName{N_("Poromeki"), POROMEKI_DIALOG_NAME};
inline constexpr SystemText kTextCopyright{N_("Copyright (C) 2026 Poromeki"),
                                           POROMEKI_ABOUT_COPYRIGHT};
static_assert(std::string_view(POROMEKI_ENGLISH_NAME) == kTextName.english &&
                  std::string_view(POROMEKI_ENGLISH_COPYRIGHT) == kTextCopyright.english,
              "the resource script's English texts are the list's");
inline constexpr SystemText kTextCancel{N_("Cancel"), POROMEKI_DIALOG_CANCEL};
inline constexpr SystemText kTextLayout{N_("Time display"), POROMEKI_DIALOG_LAYOUT};
inline constexpr SystemText kTextLayout12Hour{N_("12 hours"), POROMEKI_DIALOG_LAYOUT_12_HOUR};
inline constexpr SystemText kTextLayout24Hour{N_("24 hours"), POROMEKI_DIALOG_LAYOUT_24_HOUR};
inline constexpr SystemText kTextLayout24HourHM{N_("24 hours (h:m)"),
                                                POROMEKI_DIALOG_LAYOUT_24_HOUR_HM};
inline constexpr SystemText kTextInterval{N_("Interval"), POROMEKI_DIALOG_INTERVAL};
inline constexpr SystemText kTextStep{N_("Step (across)"), POROMEKI_DIALOG_STEP};
inline constexpr SystemText kTextBgm{N_("Play BGM"), POROMEKI_DIALOG_BGM};
inline constexpr SystemText kTextDance{N_("Dance"), POROMEKI_DIALOG_DANCE};
inline constexpr SystemText kTextFire{N_("Breathe fire on the hour"), POROMEKI_DIALOG_FIRE};
inline constexpr SystemText kTextMessageCaption{N_("Error"), POROMEKI_MESSAGE_CAPTION};
inline constexpr SystemText kTextResolutionMessage{N_("Resolution error (1024x768 or more)"),
                                                   kResolutionMessage};
inline constexpr SystemText kTextIntervalMessage{N_("Interval out of range (5 to 100)"),
                                                 kIntervalMessage};
inline constexpr SystemText kTextSecondsStepMessage{N_("Step out of range (0 to 5)"),
                                                    kSecondsStepMessage};
inline constexpr SystemText kTextBounceStepMessage{N_("Step out of range (0 to 1)"),
                                                   kBounceStepMessage};
// The dialog's OK when the settings file cannot be written (it is read-only, is one the store
// leaves alone, or the disk is full): the dialog stays open.
inline constexpr SystemText kTextSaveFailedMessage{
    N_("The settings could not be saved. Cancel closes the dialog without saving."),
    "設定を保存できませんでした。キャンセルで保存せずに閉じます。"};
// Why (after kTextSaveFailedMessage and the file's name).
inline constexpr SystemText kTextSaveReadOnly{N_("The file is read-only."),
                                              "ファイルが読み取り専用です。"};
inline constexpr SystemText kTextSaveByteOrderMark{
    N_("The file starts with a byte-order mark, which this program does not write: it is left as "
       "it is."),
    "ファイルがバイト順マークで始まるため、変更しません。"};
inline constexpr SystemText kTextSaveUnreadable{N_("The file cannot be read: it is left as it is."),
                                                "ファイルを読み込めないため、変更しません。"};
inline constexpr SystemText kTextSaveNotWritten{
    N_("The file could not be written whole (the disk may be full): it is left as it was."),
    "ファイルを書き込めませんでした（ディスクがいっぱいかもしれません）。ファイルは元のままです。"};
// The saver's message for each sprite bitmap it cannot load (its caption is kTextName).
inline constexpr SystemText kTextBitmapMessage{N_("Could not load a bitmap!"),
                                               "ピットマップのロードに失敗しました！"};

// The monitor choice (the settings forms' group and its three choices), and the Linux settings
// window's note that one clock cannot span Wayland's outputs.
inline constexpr SystemText kTextMonitors{N_("Monitors"), POROMEKI_DIALOG_MONITORS};
inline constexpr SystemText kTextMonitorsOneAcross{N_("One clock across all monitors"),
                                                   POROMEKI_DIALOG_MONITORS_ONE_ACROSS};
inline constexpr SystemText kTextMonitorsEach{N_("A clock on each monitor"),
                                              POROMEKI_DIALOG_MONITORS_EACH};
inline constexpr SystemText kTextMonitorsMainOnly{N_("Main monitor only"),
                                                  POROMEKI_DIALOG_MONITORS_MAIN_ONLY};
inline constexpr SystemText kTextMonitorsWaylandNote{
    N_("On Wayland each monitor shows its own clock."), "Waylandでは各モニタに時計を表示します。"};

inline constexpr const SystemText* kSystemTexts[] = {&kTextCaption,
                                                     &kTextName,
                                                     &kTextCopyright,
                                                     &kTextCancel,
                                                     &kTextLayout,
                                                     &kTextLayout12Hour,
                                                     &kTextLayout24Hour,
                                                     &kTextLayout24HourHM,
                                                     &kTextInterval,
                                                     &kTextStep,
                                                     &kTextBgm,
                                                     &kTextDance,
                                                     &kTextFire,
                                                     &kTextMessageCaption,
                                                     &kTextResolutionMessage,
                                                     &kTextIntervalMessage,
                                                     &kTextSecondsStepMessage,
                                                     &kTextBounceStepMessage,
                                                     &kTextSaveFailedMessage,
                                                     &kTextBitmapMessage,
                                                     &kTextMonitors,
                                                     &kTextMonitorsOneAcross,
                                                     &kTextMonitorsEach,
                                                     &kTextMonitorsMainOnly,
                                                     &kTextMonitorsWaylandNote,
                                                     &kTextSaveReadOnly,
                                                     &kTextSaveByteOrderMark,
                                                     &kTextSaveUnreadable,
                                                     &kTextSaveNotWritten};

// The system text whose Japanese is this code page 932 text, or null.
inline const SystemText* FindSystemText(const char* japanese) {
  for (const SystemText* text : kSystemTexts) {
    if (std::strcmp(text->japanese, japanese) == 0) {
      return text;
    }
  }
  return nullptr;
}

}  // namespace poromeki
