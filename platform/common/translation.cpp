// Binding gettext's catalogue: beside the program in the build tree (build/<preset>/locale, the
// programs being in build/<preset>/bin), else where it is installed.
#include "translation.h"

#include "own_program.h"

#include <libintl.h>
#include <unistd.h>

#include <climits>
#include <clocale>
#include <string>

#ifndef POROMEKI_LOCALEDIR
#define POROMEKI_LOCALEDIR "/usr/local/share/locale"
#endif

namespace poromeki {
namespace {

constexpr const char* kDomain = "poromeki";

// The catalogues' directory: <program's directory>/../locale when it holds ours, else the
// installed one.
std::string CatalogueDirectory() {
  std::string beside = OwnProgramDirectory();
  if (!beside.empty()) {
    beside += "../locale";
    if (access((beside + "/ja/LC_MESSAGES/poromeki.mo").c_str(), R_OK) == 0) {
      return beside;
    }
  }
  return POROMEKI_LOCALEDIR;
}

}  // namespace

void InitTranslation() {
  std::setlocale(LC_ALL, "");
  bindtextdomain(kDomain, CatalogueDirectory().c_str());
  bind_textdomain_codeset(kDomain, "UTF-8");
}

const char* Tr(const char* english) {
  return dgettext(kDomain, english);
}

const char* TrN(const char* singular, const char* plural, unsigned long n) {
  return dngettext(kDomain, singular, plural, n);
}

}  // namespace poromeki
