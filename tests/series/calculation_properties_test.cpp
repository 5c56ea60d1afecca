// The calculation command's properties over a fixed table of seeded random field texts.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/support/properties.h"

namespace vadevuz {
namespace {

using Random = std::mt19937_64;

// Gives 0..n-1 and needs n above 0. A plain remainder keeps the texts the same on every platform,
// which the standard distributions do not promise.
int Below(Random& random, int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); }

// Mixes valid and invalid texts: one separator in ten is the wrong one, and one text in twenty
// ends in "x". Adding or reordering draws changes all later texts.
std::string RandomQText(Random& random, char separator) {
  static const char* const kWhole[] = {"", "0", "-0", "1", "-1", "2", "+0", " 0", "-"};
  std::string text = kWhole[Below(random, 9)];
  if (Below(random, 4) != 0) {
    text += Below(random, 10) != 0 ? separator : (separator == ',' ? '.' : ',');
    for (int i = Below(random, 8); i > 0; --i) text += static_cast<char>('0' + Below(random, 10));
  }
  if (Below(random, 8) == 0) text += "E" + std::to_string(Below(random, 7) - 3);
  if (Below(random, 20) == 0) text += "x";
  return text;
}

std::string RandomKText(Random& random) {
  static const char* const kOdd[] = {"", " 3", "+4", "$A", "$b", "-0", "007", "1E1", "3 ", "x"};
  if (Below(random, 3) == 0) return kOdd[Below(random, 10)];
  // Covers -4..14, so values fall on both sides of the accepted 0..10.
  return std::to_string(Below(random, 19) - 4);
}

TEST(CalculationPropertiesTest, RandomFieldTexts) {
  // One generator serves both separators, so the second pass continues the sequence and does not
  // repeat the first.
  Random random(6);
  for (const char separator : {',', '.'}) {
    for (int i = 0; i < 3000; ++i) {
      const std::string q = RandomQText(random, separator);
      const std::string k = RandomKText(random);
      ASSERT_EQ(properties::CheckCalculation(q, k, separator, 100000), "");
    }
  }
}

}  // namespace
}  // namespace vadevuz
