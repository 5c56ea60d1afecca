/*
 * Checks how the decimal separator is chosen, from a radix text or from the process's locale
 * variables, and how scoped settings unwind. The separator is shared state, so tests that change
 * it directly first hold a ScopedDecimalSeparator built from the current value, which puts it back
 * at the end. The locale test compiles its own comma locale, points LOCPATH at it, sets the locale
 * variables and calls LoadDecimalSeparator before each check. Declaration order matters there: the
 * variables are restored before the folder they point at is removed.
 */
#include "numtext/decimal_separator.h"

#include <gtest/gtest.h>
#include <stdlib.h>  // mkdtemp

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace vadevuz {
namespace {

// Sets an environment variable for one test and restores it.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    // Copied into a string at once, because the setenv below may invalidate the pointer that
    // getenv returned. A variable that was not set leaves previous_ empty, which differs from one
    // set to "".
    if (const char* old = std::getenv(name)) previous_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (previous_) {
      setenv(name_, previous_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  // Held as a pointer, not copied, so the name must outlive the object; the callers pass literals.
  const char* name_;
  std::optional<std::string> previous_;
};

// A locale with a comma radix, compiled into a fresh temporary folder (for LOCPATH) that goes
// away with the object, so that the test needs no locale installed on the machine.
class CommaLocaleFolder {
 public:
  CommaLocaleFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "vadevuz-locale-XXXXXX").string();
    // mkdtemp writes the folder's final name over the X's in place. If it fails, folder_ stays
    // empty, Compiled() is false and the destructor has nothing to remove.
    if (mkdtemp(pattern.data()) == nullptr) return;
    folder_ = pattern;
    const std::string command =
        "localedef -i it_IT -f UTF-8 '" + (*folder_ / "it_IT.UTF-8").string() + "' >/dev/null 2>&1";
    compiled_ = std::system(command.c_str()) == 0;
  }
  ~CommaLocaleFolder() {
    std::error_code ignored;
    // The error_code overload reports a failed removal without throwing, which a destructor must
    // not do.
    if (folder_) std::filesystem::remove_all(*folder_, ignored);
  }
  // A copy would remove the same folder while the other object still used it.
  CommaLocaleFolder(const CommaLocaleFolder&) = delete;
  CommaLocaleFolder& operator=(const CommaLocaleFolder&) = delete;

  bool Compiled() const { return compiled_; }
  std::string Path() const { return folder_ ? folder_->string() : std::string(); }

 private:
  std::optional<std::filesystem::path> folder_;
  bool compiled_ = false;
};

TEST(DecimalSeparatorTest, ScopedSeparatorRestoresThePrevious) {
  const char before = LocaleDecimalSeparator();
  {
    const ScopedDecimalSeparator comma(',');
    EXPECT_EQ(LocaleDecimalSeparator(), ',');
    {
      const ScopedDecimalSeparator point('.');
      EXPECT_EQ(LocaleDecimalSeparator(), '.');
    }
    EXPECT_EQ(LocaleDecimalSeparator(), ',');
  }
  EXPECT_EQ(LocaleDecimalSeparator(), before);
}

// A radix from elsewhere (the web page's language): the same rule as the locale's.
TEST(DecimalSeparatorTest, RadixTextGivesItsSeparatorOrAPoint) {
  const struct {
    const char* name;
    std::string radix;
    char separator;
  } rows[] = {
      {"comma", ",", ','},
      {"point", ".", '.'},
      {"apostrophe", "'", '\''},
      {"empty", "", '.'},
      {"two characters", ",,", '.'},
      {"arabic decimal separator, two bytes", "\xD9\xAB", '.'},
      {"a byte above ASCII", "\xB7", '.'},
      {"digit", "7", '.'},
      {"plus", "+", '.'},
      {"minus", "-", '.'},
      {"blank", " ", '.'},
      {"capital E", "E", '.'},
      {"small e", "e", '.'},
      {"dollar", "$", '.'},
      {"control character", "\t", '.'},
      {"delete", "\x7F", '.'},
      {"NUL", std::string(1, '\0'), '.'},
  };
  const ScopedDecimalSeparator keep(LocaleDecimalSeparator());
  for (const auto& row : rows) {
    EXPECT_EQ(DecimalSeparatorFor(row.radix), row.separator) << row.name;
    // Starts from a different separator than the row expects, so that a SetDecimalSeparator that
    // changed nothing would fail: the row "," starts from '.', the others from ','.
    const ScopedDecimalSeparator other(row.separator == ',' ? '.' : ',');
    EXPECT_EQ(SetDecimalSeparator(row.radix), row.separator) << row.name;
    EXPECT_EQ(LocaleDecimalSeparator(), row.separator) << row.name;
  }
}

TEST(DecimalSeparatorTest, FollowsTheProcessLocale) {
  const ScopedDecimalSeparator keep(LocaleDecimalSeparator());
  const CommaLocaleFolder folder;
  ASSERT_TRUE(folder.Compiled()) << "localedef could not build it_IT.UTF-8 in " << folder.Path();
  const ScopedEnv locpath("LOCPATH", folder.Path());
  {
    const ScopedEnv all("LC_ALL", "it_IT.UTF-8");
    LoadDecimalSeparator();
    EXPECT_EQ(LocaleDecimalSeparator(), ',');
  }
  {
    // LC_ALL wins over LC_NUMERIC, which wins over LANG.
    const ScopedEnv all("LC_ALL", "C");
    const ScopedEnv numeric("LC_NUMERIC", "it_IT.UTF-8");
    LoadDecimalSeparator();
    EXPECT_EQ(LocaleDecimalSeparator(), '.');
  }
  {
    // An empty LC_ALL counts as unset, so LC_NUMERIC decides.
    const ScopedEnv all("LC_ALL", "");
    const ScopedEnv numeric("LC_NUMERIC", "it_IT.UTF-8");
    const ScopedEnv lang("LANG", "C");
    LoadDecimalSeparator();
    EXPECT_EQ(LocaleDecimalSeparator(), ',');
  }
  {
    // A locale that does not exist gives the point.
    const ScopedEnv all("LC_ALL", "xx_NOWHERE.UTF-8");
    LoadDecimalSeparator();
    EXPECT_EQ(LocaleDecimalSeparator(), '.');
  }
}

}  // namespace
}  // namespace vadevuz
