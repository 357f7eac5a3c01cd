// The catalogue as the programs read it: the settings window's system texts come out in Japanese
// exactly as the system's own (code page 932) texts converted to UTF-8, in English where the
// locale is not Japanese, with LANG, LANGUAGE and LC_ALL taking effect as gettext says.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ostream>
#include <string>

#include "settings_window_texts.h"
#include "text_encoding.h"
#include "translation.h"

namespace poromeki {
namespace {

struct Environment {
  const char* lcAll;
  const char* lang;
  const char* language;
  bool japanese;
  const char* lcMessages = nullptr;
};

void PrintTo(const Environment& env, std::ostream* out) {
  *out << "LC_ALL=" << (env.lcAll ? env.lcAll : "") << " LANG=" << (env.lang ? env.lang : "")
       << " LANGUAGE=" << (env.language ? env.language : "")
       << " LC_MESSAGES=" << (env.lcMessages ? env.lcMessages : "");
}

void Apply(const Environment& env) {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"}) {
    unsetenv(name);
  }
  if (env.lcAll != nullptr)
    setenv("LC_ALL", env.lcAll, 1);
  if (env.lang != nullptr)
    setenv("LANG", env.lang, 1);
  if (env.language != nullptr)
    setenv("LANGUAGE", env.language, 1);
  if (env.lcMessages != nullptr)
    setenv("LC_MESSAGES", env.lcMessages, 1);
  InitTranslation();
}

class TranslationTest : public testing::TestWithParam<Environment> {};

TEST_P(TranslationTest, SystemTextsInTheLocalesLanguage) {
  const Environment& env = GetParam();
  Apply(env);
  const char* locale = env.lcAll != nullptr        ? env.lcAll
                       : env.lcMessages != nullptr ? env.lcMessages
                                                   : env.lang;
  ASSERT_NE(std::setlocale(LC_MESSAGES, nullptr), nullptr);
  ASSERT_STREQ(std::setlocale(LC_MESSAGES, nullptr), locale)
      << "the locale " << locale << " is not on this machine (scripts/setup-deps.sh makes it)";
  for (const SystemText* text : kSystemTexts) {
    const std::optional<std::string> japanese = ConvertText(text->japanese, "UTF-8", "CP932");
    ASSERT_TRUE(japanese.has_value()) << text->english;
    EXPECT_EQ(Tr(text->english), env.japanese ? *japanese : std::string(text->english));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Locales, TranslationTest,
    testing::Values(Environment{nullptr, "ja_JP.UTF-8", nullptr, true},
                    Environment{"ja_JP.UTF-8", "en_US.UTF-8", nullptr, true},
                    Environment{nullptr, "en_US.UTF-8", nullptr, false},
                    Environment{nullptr, "C.UTF-8", nullptr, false},
                    Environment{"C.UTF-8", "ja_JP.UTF-8", nullptr, false},
                    // LANGUAGE comes before the locale's own language, except in the C locale.
                    Environment{nullptr, "en_US.UTF-8", "ja:en", true},
                    Environment{nullptr, "ja_JP.UTF-8", "en", false},
                    Environment{nullptr, "C", "ja", false},
                    // LC_MESSAGES over LANG, LC_ALL over both.
                    Environment{nullptr, "en_US.UTF-8", nullptr, true, "ja_JP.UTF-8"},
                    Environment{"C.UTF-8", "ja_JP.UTF-8", nullptr, false, "ja_JP.UTF-8"}),
    [](const testing::TestParamInfo<Environment>& info) { return std::to_string(info.index); });

// A text with a number takes the plural form the catalogue's language gives that number: English
// "1 minute", "2 minutes"; Japanese has one form for every number.
TEST(PluralForms, TheIdleRowsMinutes) {
  Apply({nullptr, "en_US.UTF-8", nullptr, false});
  EXPECT_STREQ(TrN("minute", "minutes", 1), "minute");
  for (const unsigned long n : {0ul, 2ul, 10ul, 11ul, 21ul, 101ul, 1440ul}) {
    EXPECT_STREQ(TrN("minute", "minutes", n), "minutes") << n;
  }
  Apply({nullptr, "ja_JP.UTF-8", nullptr, true});
  for (const unsigned long n : {0ul, 1ul, 2ul, 10ul, 1440ul}) {
    EXPECT_STREQ(TrN("minute", "minutes", n), reinterpret_cast<const char*>(u8"分で起動")) << n;
  }
}

TEST(SystemTexts, EachJapaneseTextOnce) {
  for (const SystemText* text : kSystemTexts) {
    EXPECT_EQ(FindSystemText(text->japanese), text) << text->english;
  }
  EXPECT_EQ(FindSystemText("no such text"), nullptr);
}

}  // namespace
}  // namespace poromeki
