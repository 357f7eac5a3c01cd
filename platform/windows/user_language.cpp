// The user's language from Windows' user interface language.
#include "user_language.h"

#include <windows.h>

namespace poromeki {

bool UserReadsJapanese() {
  return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE;
}

const char* UserMessage(const char* japanese) {
  // The dialog's messages (the saver's own are shown with UserText).
  static constexpr const SystemText* kMessages[] = {
      &kTextResolutionMessage, &kTextIntervalMessage, &kTextSecondsStepMessage,
      &kTextBounceStepMessage, &kTextSaveFailedMessage};
  if (!UserReadsJapanese()) {
    for (const SystemText* text : kMessages) {
      if (lstrcmpA(text->japanese, japanese) == 0)
        return text->english;
    }
  }
  return japanese;
}

}  // namespace poromeki
