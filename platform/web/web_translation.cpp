// The shared code's messages in the page: the English texts as they stand. They only reach the
// browser's console (the page shows its own texts in the user's language).
#include "translation.h"

namespace poromeki {

void InitTranslation() {}

const char* Tr(const char* english) {
  return english;
}

const char* TrN(const char* singular, const char* plural, unsigned long n) {
  return n == 1 ? singular : plural;
}

}  // namespace poromeki
