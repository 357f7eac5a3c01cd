// The Linux programs' texts in the user's language: gettext's catalogue "poromeki" (po/), English
// where the locale asks for a language it has no catalogue for, the system's own Japanese texts
// where it asks for Japanese. LANG, LANGUAGE, LC_ALL and LC_MESSAGES are read as gettext reads
// them.
#pragma once

// Marks an English text for the catalogue where it is not translated at once (a table's entry).
#define N_(english) english

namespace poromeki {

// Takes the locale from the environment (setlocale(LC_ALL, "")) and binds the catalogue: the one
// of the build tree when this program runs from there, else the installed one, read as UTF-8.
// Called once, early in main.
void InitTranslation();

// The text in the user's language: the catalogue's translation of the English text (UTF-8), or
// the English text itself.
const char* Tr(const char* english);

// The same for a text that takes the plural form of the number `n` (gettext's plural forms: the
// English singular for 1, the plural otherwise).
const char* TrN(const char* singular, const char* plural, unsigned long n);

}  // namespace poromeki
