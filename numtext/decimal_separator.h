#pragma once
// The one process-wide decimal separator used by ReadReal and WriteRealGeneral.

#include <string_view>

namespace vadevuz {

// The current separator: "." until LoadDecimalSeparator() has run.
char LocaleDecimalSeparator();

// False for the characters that would make the substitute texts (0,001, 0,5, -0,5 written with
// the separator) read as other numbers or not at all: a digit, "+", "-", a blank, "E", "e",
// "$" and the control characters (codes 0 to 31 and 127). True for every other character.
bool IsSafeDecimalSeparator(char c);

// The separator that a radix text gives: the text itself when it is exactly one ASCII character
// and IsSafeDecimalSeparator, "." otherwise (empty, longer, not ASCII, refused).
char DecimalSeparatorFor(std::string_view radix);

// Makes DecimalSeparatorFor(radix) the separator (a radix taken from elsewhere than the
// process's locale, the web page's language for one); returns it.
char SetDecimalSeparator(std::string_view radix);

// Takes the separator from the process's numeric locale (LC_ALL, LC_NUMERIC, LANG, resolved as
// POSIX does, read afresh at each call). The locale's radix character becomes the separator
// as DecimalSeparatorFor gives it; when the locale cannot be loaded, ".".
// Does not change the process's locale. Call at start-up and on every locale change.
void LoadDecimalSeparator();

// Sets the separator for the lifetime of the object and puts the previous one back after it:
// for tests and for a separator chosen on the command line.
class ScopedDecimalSeparator {
 public:
  explicit ScopedDecimalSeparator(char separator);
  ~ScopedDecimalSeparator();
  ScopedDecimalSeparator(const ScopedDecimalSeparator&) = delete;
  ScopedDecimalSeparator& operator=(const ScopedDecimalSeparator&) = delete;

 private:
  char previous_;
};

}  // namespace vadevuz
