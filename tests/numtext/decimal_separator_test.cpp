#include "numtext/decimal_separator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace vadevuz {
namespace {

// Sets an environment variable for one test and restores it.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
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
  const char* name_;
  std::optional<std::string> previous_;
};

// A locale with a comma radix, compiled into a temporary folder (LOCPATH), so that the test
// needs no locale installed on the machine.
std::optional<std::filesystem::path> CompileCommaLocale() {
  const auto folder = std::filesystem::temp_directory_path() / "vadevuz-locale-test";
  std::filesystem::create_directories(folder);
  const std::string command = "localedef -i it_IT -f UTF-8 '" + (folder / "it_IT.UTF-8").string() +
                              "' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return std::nullopt;
  return folder;
}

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

TEST(DecimalSeparatorTest, FollowsTheProcessLocale) {
  const ScopedDecimalSeparator keep(LocaleDecimalSeparator());
  const auto folder = CompileCommaLocale();
  ASSERT_TRUE(folder) << "localedef could not build it_IT.UTF-8";
  const ScopedEnv locpath("LOCPATH", folder->string());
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
