// SoftwareExtended against the x87, bits and flags, on many operations per input: the input's
// whole bytes seed a generator of hard operand pairs, and each 21-byte piece of it is also one
// operation of its own (an operation byte, then the two operands' 10 bytes). Aborts on the
// first difference. At exit it prints "operations: N", the number of operations compared.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/fpu_environment.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/operation_count.h"
#include "tests/support/software_extended_oracle.h"

namespace {

using vadevuz::ExtendedBits;
using vadevuz::oracle::Operation;

constexpr int kGeneratedPerInput = 1 << 13;
constexpr std::size_t kPieceSize = 21;

using vadevuz::fuzz::operations;

void Compare(Operation op, ExtendedBits a, ExtendedBits b) {
  ++operations;
  vadevuz::fuzz::Require(vadevuz::oracle::Disagreement(op, a, b));
}

ExtendedBits ReadOperand(const std::uint8_t* bytes) {
  ExtendedBits x;
  std::memcpy(&x.significand, bytes, sizeof x.significand);
  std::memcpy(&x.sign_exponent, bytes + 8, sizeof x.sign_exponent);
  return x;
}

// Operands outside the format's arithmetic (pseudo-denormals, unnormals, pseudo-NaNs and
// pseudo-infinities) are left out, as the type leaves them out.
bool Arithmetic(const ExtendedBits& x) {
  return x.IsZero() || x.IsSubnormal() || (x.Exponent() != 0 && x.LeadingBitSet());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vadevuz::fpu::ResetEnvironment();
  vadevuz::fuzz::PrintOperationsAtExit();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint64_t seed = 0xCBF29CE484222325ull;  // FNV-1a of the input
  for (std::size_t i = 0; i < size; ++i) seed = (seed ^ data[i]) * 0x100000001B3ull;

  for (std::size_t at = 0; at + kPieceSize <= size; at += kPieceSize) {
    const auto op = static_cast<Operation>(data[at] % static_cast<unsigned>(Operation::kCount));
    const ExtendedBits a = ReadOperand(data + at + 1);
    const ExtendedBits b = ReadOperand(data + at + 11);
    if (Arithmetic(a) && Arithmetic(b) && vadevuz::oracle::Defined(op, a)) Compare(op, a, b);
  }

  // Each generated pair goes through the four operations both ways round, and through the
  // generated operation when that is another.
  vadevuz::oracle::HardOperands operands(seed);
  for (int i = 0; i < kGeneratedPerInput; ++i) {
    Operation op;
    ExtendedBits a, b;
    operands.NextCase(op, a, b);
    for (const Operation arithmetic :
         {Operation::kAdd, Operation::kSubtract, Operation::kMultiply, Operation::kDivide}) {
      Compare(arithmetic, a, b);
      Compare(arithmetic, b, a);
    }
    if (op > Operation::kDivide) Compare(op, a, b);
  }
  return 0;
}
