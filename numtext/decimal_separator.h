#pragma once
// The one process-wide decimal separator used by ReadReal and WriteRealGeneral.

namespace vadevuz {

// The current separator: "." until LoadDecimalSeparator() has run.
char LocaleDecimalSeparator();

// Takes the separator from the process's numeric locale (LC_ALL, LC_NUMERIC, LANG, resolved as
// POSIX does, read afresh at each call). The locale's radix character becomes the separator
// when it is exactly one ASCII character; otherwise, or when the locale cannot be loaded, ".".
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
