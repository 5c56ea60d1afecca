#pragma once
// The x87 as the oracle of the software extended format: one operation run on the hardware
// (through the code GCC or clang emits for long double) and on SoftwareExtended, giving the
// result's bits and the exception flags of each; and a generator of operands biased to the
// hard cases (rounding ties, subnormal and overflow edges, cancellations, special values).

#include <cstdint>
#include <cstring>
#include <string>

#include "base/extended_bits.h"
#include "base/fpu_environment.h"
#include "base/software_extended.h"
#include "series/kernel/software_term_run.h"

// The harness's own code is kept out of the fuzzer's coverage and address checks: they are for
// the code under test.
#if defined(__clang__)
#define VADEVUZ_HARNESS __attribute__((no_sanitize("coverage", "address")))
#else
#define VADEVUZ_HARNESS
#endif

namespace vadevuz::oracle {

enum class Operation : std::uint8_t {
  kAdd,
  kSubtract,
  kMultiply,
  kDivide,
  kEqual,
  kNotEqual,
  kLess,
  kLessEqual,
  kGreater,
  kGreaterEqual,
  kIsGreater,
  kIsGreaterEqual,
  kIsLess,
  kIsLessEqual,
  kToInt64,
  kToUint64,
  kToDouble,
  // Operand a's significand read as a double's bits, a 64-bit or a 32-bit integer.
  kFromDouble,
  kFromInt64,
  kFromUint64,
  kFromInt32,
  kNegate,
  kFabs,
  kSignbit,
  // n^k by k - 1 multiplications from n (PowerOfWhole), n and k read from the operands' bits
  // (PowerOperands).
  kPowerOfWhole,
  kCount
};

inline const char* Name(Operation op) {
  static constexpr const char* kNames[] = {"+",
                                           "-",
                                           "*",
                                           "/",
                                           "==",
                                           "!=",
                                           "<",
                                           "<=",
                                           ">",
                                           ">=",
                                           "isgreater",
                                           "isgreaterequal",
                                           "isless",
                                           "islessequal",
                                           "int64",
                                           "uint64",
                                           "double",
                                           "from double",
                                           "from int64",
                                           "from uint64",
                                           "from int32",
                                           "negate",
                                           "fabs",
                                           "signbit",
                                           "power of whole"};
  static_assert(std::size(kNames) == static_cast<std::size_t>(Operation::kCount));
  return kNames[static_cast<std::size_t>(op)];
}

// An operation's result: the extended bits, or an integer (truth value, converted integer,
// double's bits); the exception flags at the status word's positions.
struct Outcome {
  ExtendedBits bits;
  std::uint64_t integer = 0;
  std::uint16_t flags = 0;
  bool operator==(const Outcome&) const = default;
};

// The whole n >= 1 and the exponent 1 <= k <= 10 of kPowerOfWhole: a's significand shifted right
// by 1 to 63 bits (so n has any width below 64), k from b's significand.
struct PowerOperands {
  std::uint64_t n;
  std::int32_t k;
};
inline PowerOperands PowerOperandsOf(ExtendedBits a, ExtendedBits b) {
  const std::uint64_t n = a.significand >> (1 + b.significand % 63);
  return {n == 0 ? 1 : n, static_cast<std::int32_t>(1 + (b.significand >> 8) % 10)};
}

namespace detail {

template <typename T>
std::uint64_t BitsAsInteger(T value) {
  std::uint64_t bits = 0;
  static_assert(sizeof value <= sizeof bits);
  std::memcpy(&bits, &value, sizeof value);
  return bits;
}

inline double DoubleOf(std::uint64_t bits) {
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

// The x87's compares as GCC emits them for long double: fcomi (signalling: invalid on any
// NaN) for < <= > >=, fucomi (quiet: invalid on a signalling NaN only) for == != and
// isgreater and its kin. Both raise denormal for a subnormal operand.
enum class Order { kLess, kEqual, kGreater, kUnordered };
template <bool kSignalling>
VADEVUZ_HARNESS Order CompareOnX87(const volatile long double& x, const volatile long double& y) {
  bool below, equal, unordered;
  const long double a = x;
  const long double b = y;
  if constexpr (kSignalling) {
    asm volatile("fcomip %%st(1), %%st\n\tfstp %%st(0)"
                 : "=@ccb"(below), "=@ccz"(equal), "=@ccp"(unordered)
                 : "t"(a), "u"(b)
                 : "st", "st(1)");
  } else {
    asm volatile("fucomip %%st(1), %%st\n\tfstp %%st(0)"
                 : "=@ccb"(below), "=@ccz"(equal), "=@ccp"(unordered)
                 : "t"(a), "u"(b)
                 : "st", "st(1)");
  }
  if (unordered) return Order::kUnordered;
  return below ? Order::kLess : equal ? Order::kEqual : Order::kGreater;
}

// Conversion to a signed 64-bit integer as GCC emits it: fistp with rounding toward zero.
VADEVUZ_HARNESS inline std::int64_t TruncateOnX87(const volatile long double& x) {
  std::int64_t result;
  std::uint16_t saved, truncating;
  const long double value = x;
  asm volatile(
      "fnstcw %1\n\t"
      "movzwl %1, %%eax\n\t"
      "orl $0x0C00, %%eax\n\t"
      "movw %%ax, %2\n\t"
      "fldcw %2\n\t"
      "fistpll %0\n\t"
      "fldcw %1"
      : "=m"(result), "=m"(saved), "=m"(truncating)
      : "t"(value)
      : "eax", "st");
  return result;
}

VADEVUZ_HARNESS inline void StoreReal(Outcome& outcome, long double value) {
  volatile long double stored = value;
  outcome.bits = BitsOf(stored);
}

inline bool Is(Order order, Order one, Order other) { return order == one || order == other; }

}  // namespace detail

// n^k on the x87 as the kernel forms it there: the index converted, then k - 1 multiplications.
VADEVUZ_HARNESS inline Outcome PowerOnHardware(std::uint64_t n, std::int32_t k) {
  Outcome o;
  fpu::ClearFlags();
  volatile std::int64_t i = static_cast<std::int64_t>(n);
  const volatile long double index = static_cast<long double>(i);
  volatile long double p = index;
  for (std::int32_t j = 1; j < k; ++j) p = p * index;
  detail::StoreReal(o, p);
  o.flags = fpu::StatusWord() & software_fpu::kAllFlags;
  return o;
}

// The operation on the x87, with the instructions GCC emits for it on long double whichever
// compiler builds this; the caller has set the program's environment (fpu::ResetEnvironment()).
VADEVUZ_HARNESS inline Outcome OnHardware(Operation op, ExtendedBits a, ExtendedBits b) {
  volatile long double x = FromBits(a.sign_exponent, a.significand);
  volatile long double y = FromBits(b.sign_exponent, b.significand);
  const std::uint64_t raw = a.significand;
  using detail::Is;
  using detail::Order;
  constexpr auto Signalling = detail::CompareOnX87<true>;
  constexpr auto Quiet = detail::CompareOnX87<false>;
  constexpr auto real = detail::StoreReal;
  // Operands and results pass through volatile memory, so the arithmetic stays between the
  // clearing and the reading of the flags.
  Outcome o;
  fpu::ClearFlags();
  switch (op) {
    case Operation::kAdd:
      real(o, x + y);
      break;
    case Operation::kSubtract:
      real(o, x - y);
      break;
    case Operation::kMultiply:
      real(o, x * y);
      break;
    case Operation::kDivide:
      real(o, x / y);
      break;
    case Operation::kEqual:
      o.integer = Quiet(x, y) == Order::kEqual;
      break;
    case Operation::kNotEqual:
      o.integer = Quiet(x, y) != Order::kEqual;
      break;
    case Operation::kLess:
      o.integer = Signalling(x, y) == Order::kLess;
      break;
    case Operation::kLessEqual:
      o.integer = Is(Signalling(x, y), Order::kLess, Order::kEqual);
      break;
    case Operation::kGreater:
      o.integer = Signalling(y, x) == Order::kLess;
      break;
    case Operation::kGreaterEqual:
      o.integer = Is(Signalling(y, x), Order::kLess, Order::kEqual);
      break;
    case Operation::kIsGreater:
      o.integer = Quiet(x, y) == Order::kGreater;
      break;
    case Operation::kIsGreaterEqual:
      o.integer = Is(Quiet(x, y), Order::kGreater, Order::kEqual);
      break;
    case Operation::kIsLess:
      o.integer = Quiet(y, x) == Order::kGreater;
      break;
    case Operation::kIsLessEqual:
      o.integer = Is(Quiet(y, x), Order::kGreater, Order::kEqual);
      break;
    case Operation::kToInt64:
      o.integer = static_cast<std::uint64_t>(detail::TruncateOnX87(x));
      break;
    case Operation::kToUint64: {
      // As GCC converts: a signalling compare with 2^63; from there on, less 2^63 and the top
      // bit flipped back.
      const volatile long double two_to_63 = 0x1p63L;
      if (Is(Signalling(x, two_to_63), Order::kGreater, Order::kEqual)) {
        const volatile long double reduced = x - two_to_63;
        o.integer = static_cast<std::uint64_t>(detail::TruncateOnX87(reduced)) ^ kLeadingBit;
      } else {
        o.integer = static_cast<std::uint64_t>(detail::TruncateOnX87(x));
      }
      break;
    }
    case Operation::kToDouble: {
      volatile double d = static_cast<double>(x);
      o.integer = detail::BitsAsInteger(static_cast<double>(d));
      break;
    }
    case Operation::kFromDouble: {
      volatile double d = detail::DoubleOf(raw);
      real(o, d);
      break;
    }
    case Operation::kFromInt64: {
      volatile std::int64_t i = static_cast<std::int64_t>(raw);
      real(o, static_cast<long double>(i));
      break;
    }
    case Operation::kFromUint64: {
      volatile std::uint64_t u = raw;
      real(o, static_cast<long double>(u));
      break;
    }
    case Operation::kFromInt32: {
      volatile std::int32_t i = static_cast<std::int32_t>(static_cast<std::uint32_t>(raw));
      real(o, static_cast<long double>(i));
      break;
    }
    case Operation::kNegate:
      real(o, -x);
      break;
    case Operation::kFabs:
      real(o, __builtin_fabsl(x));
      break;
    case Operation::kSignbit:
      o.integer = __builtin_signbitl(x) != 0;
      break;
    case Operation::kPowerOfWhole: {
      const PowerOperands power = PowerOperandsOf(a, b);
      return PowerOnHardware(power.n, power.k);
    }
    case Operation::kCount:
      break;
  }
  o.flags = fpu::StatusWord() & software_fpu::kAllFlags;
  return o;
}

inline Outcome PowerInSoftware(std::uint64_t n, std::int32_t k) {
  Outcome o;
  software_fpu::ClearStatusFlags();
  o.bits = PowerOfWhole(n, k).Bits();
  o.flags = software_fpu::StatusFlags();
  return o;
}

// The operation on SoftwareExtended, from clear flags.
inline Outcome InSoftware(Operation op, ExtendedBits a, ExtendedBits b) {
  const SoftwareExtended x = SoftwareExtended::FromBits(a.sign_exponent, a.significand);
  const SoftwareExtended y = SoftwareExtended::FromBits(b.sign_exponent, b.significand);
  const std::uint64_t raw = a.significand;
  Outcome o;
  software_fpu::ClearStatusFlags();
  switch (op) {
    case Operation::kAdd:
      o.bits = (x + y).Bits();
      break;
    case Operation::kSubtract:
      o.bits = (x - y).Bits();
      break;
    case Operation::kMultiply:
      o.bits = (x * y).Bits();
      break;
    case Operation::kDivide:
      o.bits = (x / y).Bits();
      break;
    case Operation::kEqual:
      o.integer = x == y;
      break;
    case Operation::kNotEqual:
      o.integer = x != y;
      break;
    case Operation::kLess:
      o.integer = x < y;
      break;
    case Operation::kLessEqual:
      o.integer = x <= y;
      break;
    case Operation::kGreater:
      o.integer = x > y;
      break;
    case Operation::kGreaterEqual:
      o.integer = x >= y;
      break;
    case Operation::kIsGreater:
      o.integer = IsGreater(x, y);
      break;
    case Operation::kIsGreaterEqual:
      o.integer = IsGreaterEqual(x, y);
      break;
    case Operation::kIsLess:
      o.integer = IsLess(x, y);
      break;
    case Operation::kIsLessEqual:
      o.integer = IsLessEqual(x, y);
      break;
    case Operation::kToInt64:
      o.integer = static_cast<std::uint64_t>(static_cast<std::int64_t>(x));
      break;
    case Operation::kToUint64:
      o.integer = static_cast<std::uint64_t>(x);
      break;
    case Operation::kToDouble:
      o.integer = detail::BitsAsInteger(x.ToDouble());
      break;
    case Operation::kFromDouble:
      o.bits = SoftwareExtended::FromDouble(detail::DoubleOf(raw)).Bits();
      break;
    case Operation::kFromInt64:
      o.bits = SoftwareExtended(static_cast<std::int64_t>(raw)).Bits();
      break;
    case Operation::kFromUint64:
      o.bits = SoftwareExtended(raw).Bits();
      break;
    case Operation::kFromInt32:
      o.bits = SoftwareExtended(static_cast<std::int32_t>(static_cast<std::uint32_t>(raw))).Bits();
      break;
    case Operation::kNegate:
      o.bits = (-x).Bits();
      break;
    case Operation::kFabs:
      o.bits = fabs(x).Bits();
      break;
    case Operation::kSignbit:
      o.integer = signbit(x);
      break;
    case Operation::kPowerOfWhole: {
      const PowerOperands power = PowerOperandsOf(a, b);
      return PowerInSoftware(power.n, power.k);
    }
    case Operation::kCount:
      break;
  }
  o.flags = software_fpu::StatusFlags();
  return o;
}

inline std::string Describe(ExtendedBits x) {
  char text[32];
  std::snprintf(text, sizeof text, "%04x:%016llx", x.sign_exponent,
                static_cast<unsigned long long>(x.significand));
  return text;
}

inline std::string Describe(const Outcome& o) {
  char text[64];
  std::snprintf(text, sizeof text, "%s int %016llx flags %02x", Describe(o.bits).c_str(),
                static_cast<unsigned long long>(o.integer), o.flags);
  return text;
}

// Empty when the two agree, else what each gave.
VADEVUZ_HARNESS inline std::string Disagreement(Operation op, ExtendedBits a, ExtendedBits b) {
  const Outcome hardware = OnHardware(op, a, b);
  const Outcome software = InSoftware(op, a, b);
  if (hardware == software) return {};
  return Describe(a) + " " + Name(op) + " " + Describe(b) + ": x87 " + Describe(hardware) +
         ", software " + Describe(software);
}

// False for the conversions to integers that C++ leaves undefined: out of range, infinite or
// NaN operands.
inline bool Defined(Operation op, ExtendedBits a) {
  if (op != Operation::kToInt64 && op != Operation::kToUint64) return true;
  if (a.IsSpecial()) return false;
  const int exponent = a.Exponent();
  if (op == Operation::kToInt64) {
    return exponent < kExponentBias + 63 ||
           (exponent == kExponentBias + 63 && a.Negative() && a.significand == kLeadingBit);
  }
  return a.Negative() ? exponent < kExponentBias : exponent < kExponentBias + 64;
}

// Operands biased to the hard cases, from a 64-bit seed (splitmix64).
class HardOperands {
 public:
  explicit HardOperands(std::uint64_t seed) : state_(seed) {}

  VADEVUZ_HARNESS std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform enough in [0, n): the high half of a 128-bit product, no division.
  VADEVUZ_HARNESS std::uint64_t Below(std::uint64_t n) {
    return static_cast<std::uint64_t>((UInt128{Next()} * n) >> 64);
  }

  // A significand with its leading bit set: random, short (trailing zeros, so that products
  // and sums fall on ties), all ones, one ulp off a power of two, or sparse.
  VADEVUZ_HARNESS std::uint64_t Significand() {
    const std::uint64_t r = Next();
    switch (Below(6)) {
      case 0:
        return r | kLeadingBit;
      case 1:
        return (r | kLeadingBit) & ~((std::uint64_t{1} << Below(64)) - 1);
      case 2:
        return ~std::uint64_t{0} - Below(4);
      case 3:
        return kLeadingBit + Below(4);
      case 4:
        return kLeadingBit | (r & Next() & Next());
      default:
        return (r | kLeadingBit) | ((std::uint64_t{1} << Below(64)) - 1);
    }
  }

  // An operand of any kind: mostly finite normals of a few exponent ranges, with zeros,
  // subnormals, infinities and NaNs of both signs.
  VADEVUZ_HARNESS ExtendedBits Operand() {
    const auto sign = static_cast<std::uint16_t>(Next() & 1 ? kSignBit : 0);
    const std::uint64_t kind = Below(16);
    if (kind == 0) return {sign, 0};
    if (kind == 1) return {sign, Significand() >> (1 + Below(63))};  // subnormal
    if (kind == 2) return {static_cast<std::uint16_t>(sign | kExponentField), kLeadingBit};
    if (kind == 3) {  // NaN: quiet or signalling, payload never zero
      std::uint64_t payload = Next() >> (2 + Below(62));
      const bool quiet = Next() & 1;
      if (!quiet && payload == 0) payload = 1;
      return {static_cast<std::uint16_t>(sign | kExponentField),
              kLeadingBit | (quiet ? std::uint64_t{1} << 62 : 0) | payload};
    }
    return {static_cast<std::uint16_t>(sign | Exponent()), Significand()};
  }

  // A second operand for `op` related to `a`: exponents that make sums cancel or just align,
  // products and quotients land near the subnormal range or near overflow.
  VADEVUZ_HARNESS ExtendedBits Partner(Operation op, ExtendedBits a) {
    if (Below(4) == 0 || a.Exponent() == 0 || a.IsSpecial()) return Operand();
    const auto sign = static_cast<std::uint16_t>(Next() & 1 ? kSignBit : 0);
    const int ea = a.Exponent();
    int eb;
    std::uint64_t significand = Significand();
    switch (op) {
      case Operation::kMultiply:
        // ea + eb - bias near the smallest normal exponent, below it, or near the largest.
        eb = (Next() & 1 ? 1 : kExponentField - 1) - ea + kExponentBias + Offset(70);
        break;
      case Operation::kDivide:
        eb = ea + kExponentBias - (Next() & 1 ? 1 : kExponentField - 1) + Offset(70);
        break;
      default:
        eb = ea + Offset(70);
        if (Next() & 1) significand = a.significand + (Next() & 1 ? Below(3) : -Below(3));
        if ((significand & kLeadingBit) == 0) significand = a.significand;
        break;
    }
    if (eb <= 0) return {sign, significand >> (1 + Below(63))};
    if (eb >= kExponentField) eb = kExponentField - 1;
    return {static_cast<std::uint16_t>(sign | eb), significand};
  }

  VADEVUZ_HARNESS Operation AnyOperation() {
    // Mostly the four operations; the comparisons and conversions less often.
    if (Below(4) != 0) return static_cast<Operation>(Below(4));
    return static_cast<Operation>(Below(static_cast<std::uint64_t>(Operation::kCount)));
  }

  // One operation on hard operands; conversions to double often near the double's limits.
  // Conversions to integers get operands in range: C++ leaves the others undefined.
  VADEVUZ_HARNESS void NextCase(Operation& op, ExtendedBits& a, ExtendedBits& b) {
    op = AnyOperation();
    a = Operand();
    b = Partner(op, a);
    if (op == Operation::kToDouble && Below(2) == 0) {
      // Near the double's subnormal range or its overflow.
      const int edge = Below(2) == 0 ? -1022 : 1023;
      a.sign_exponent = static_cast<std::uint16_t>((a.sign_exponent & kSignBit) |
                                                   (kExponentBias + edge + Offset(70)));
      a.significand = Significand();
    }
    while (!Defined(op, a)) {
      const auto sign = static_cast<std::uint16_t>(Next() & 1 ? kSignBit : 0);
      a = {static_cast<std::uint16_t>(sign | (kExponentBias - 8 + Below(73))), Significand()};
    }
  }

 private:
  // A biased exponent near one, near the bottom or near the top of the range, or anywhere.
  VADEVUZ_HARNESS int Exponent() {
    switch (Below(4)) {
      case 0:
        return kExponentBias + Offset(70);
      case 1:
        return 1 + static_cast<int>(Below(70));
      case 2:
        return kExponentField - 1 - static_cast<int>(Below(70));
      default:
        return 1 + static_cast<int>(Below(kExponentField - 1));
    }
  }
  VADEVUZ_HARNESS int Offset(int range) { return static_cast<int>(Below(2 * range + 1)) - range; }

  std::uint64_t state_;
};

}  // namespace vadevuz::oracle
