/*
 * Keeps the separator in one atomic character and decides which characters may enter it. A radix
 * text, from a caller or from the locale, passes through DecimalSeparatorFor, which falls back to
 * the point, before it is stored. ScopedDecimalSeparator stores its character unchecked.
 */
#include "numtext/decimal_separator.h"

#include <langinfo.h>
#include <locale.h>

#include <atomic>
#include <string_view>

namespace vadevuz {
namespace {

// Atomic only so that a reader on another thread never sees a torn value; the separator is
// written between conversions, never during one.
std::atomic<char> separator{'.'};

char SeparatorOfLocale(locale_t locale) {
  const char* radix = nl_langinfo_l(RADIXCHAR, locale);
  return radix == nullptr ? '.' : DecimalSeparatorFor(radix);
}

}  // namespace

bool IsSafeDecimalSeparator(char c) {
  const unsigned char code = static_cast<unsigned char>(c);
  if (code < 0x20 || code == 0x7F) return false;
  if (c >= '0' && c <= '9') return false;
  return std::string_view("+- Ee$").find(c) == std::string_view::npos;
}

char DecimalSeparatorFor(std::string_view radix) {
  if (radix.size() != 1) return '.';
  constexpr unsigned char kFirstNonAscii = 0x80;
  const unsigned char c = static_cast<unsigned char>(radix[0]);
  // The ASCII test is needed beside IsSafeDecimalSeparator, which accepts codes from 0x80 up: a
  // lone byte 0xA0 passes there but gives "." here.
  return c < kFirstNonAscii && IsSafeDecimalSeparator(radix[0]) ? radix[0] : '.';
}

char SetDecimalSeparator(std::string_view radix) {
  const char chosen = DecimalSeparatorFor(radix);
  separator.store(chosen, std::memory_order_relaxed);
  return chosen;
}

char LocaleDecimalSeparator() { return separator.load(std::memory_order_relaxed); }

void LoadDecimalSeparator() {
  char chosen = '.';
  if (locale_t locale = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr))) {
    // The radix text belongs to the locale object, so it is reduced to one character before
    // freelocale.
    chosen = SeparatorOfLocale(locale);
    freelocale(locale);
  }
  separator.store(chosen, std::memory_order_relaxed);
}

// Nested scopes must end in reverse order, since each puts back the value it found.
ScopedDecimalSeparator::ScopedDecimalSeparator(char separator_to_use)
    : previous_(separator.exchange(separator_to_use, std::memory_order_relaxed)) {}

ScopedDecimalSeparator::~ScopedDecimalSeparator() {
  separator.store(previous_, std::memory_order_relaxed);
}

}  // namespace vadevuz
