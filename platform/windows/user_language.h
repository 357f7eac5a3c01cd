// The language the saver speaks to its user: the system's own Japanese texts where Windows' user
// interface language is Japanese, the English ones of the shared list everywhere else.
#pragma once

#include "settings/system_texts.h"

namespace poromeki {

// True where the user's interface language (GetUserDefaultUILanguage) is Japanese.
bool UserReadsJapanese();

// The text in the user's language (code page 932; the English texts are ASCII).
inline const char* UserText(const SystemText& text) {
  return UserReadsJapanese() ? text.japanese : text.english;
}

// A message of the dialog (the shared rules' rejections and the failed save, code page 932
// Japanese) in the user's language: its English text where the user does not read Japanese, else
// the message itself.
const char* UserMessage(const char* japanese);

}  // namespace poromeki
