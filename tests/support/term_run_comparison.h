#pragma once
// The series' loop on the software type (its own loop where it applies, the operators where it
// does not) against the same loop on the x87, run by run from one state: the end at the
// threshold, the index, the bits of the power of q, the sum and the last term, and the flags.
// Shared by the tests and the fuzz target.

#include <cstdint>
#include <cstdio>
#include <string>

#include "base/extended_bits.h"
#include "base/fpu_environment.h"
#include "base/software_extended.h"
#include "series/kernel/term_run.h"

namespace vadevuz::oracle {

struct TermRunStart {
  std::int32_t k;
  ExtendedBits q;
  ExtendedBits threshold;
  int count;  // terms per run
  std::uint64_t n;
  ExtendedBits r;
  ExtendedBits sum;
  // Precision raised on both before the first run.
  bool inexact_before;
};

struct TermRunComparison {
  std::string difference;   // the first one found, empty when there is none
  std::uint64_t terms = 0;  // the terms the x87 added
};

namespace run_detail {

inline std::string Describe(const char* what, std::uint64_t n, const ExtendedBits& x87,
                            const ExtendedBits& software) {
  char text[160];
  std::snprintf(text, sizeof text, "%s after n = %llu: x87 %04x %016llx, software %04x %016llx",
                what, static_cast<unsigned long long>(n), x87.sign_exponent,
                static_cast<unsigned long long>(x87.significand), software.sign_exponent,
                static_cast<unsigned long long>(software.significand));
  return text;
}

inline std::string FirstDifference(const TermRun<long double>& hardware, bool ended,
                                   const TermRun<SoftwareExtended>& software, bool software_ended) {
  if (ended != software_ended)
    return "the run's end differs after n = " + std::to_string(hardware.n);
  if (hardware.n != software.n) {
    return "the index differs: x87 " + std::to_string(hardware.n) + ", software " +
           std::to_string(software.n);
  }
  const struct {
    const char* what;
    ExtendedBits x87;
    ExtendedBits software;
  } values[] = {{"r", BitsOf(hardware.r), software.r.Bits()},
                {"sum", BitsOf(hardware.sum), software.sum.Bits()},
                {"t", BitsOf(hardware.t), software.t.Bits()}};
  for (const auto& value : values) {
    if (value.x87 != value.software) {
      return Describe(value.what, hardware.n, value.x87, value.software);
    }
  }
  const unsigned x87_flags = fpu::StatusWordAfter(hardware.sum) & fpu::kAllFlags;
  const unsigned software_flags = software_fpu::StatusFlags();
  if (x87_flags != software_flags) {
    return "the flags differ after n = " + std::to_string(hardware.n) + ": x87 " +
           std::to_string(x87_flags) + ", software " + std::to_string(software_flags);
  }
  return "";
}

}  // namespace run_detail

// Up to `runs` runs from `start` on both types, stopping at the first difference or at the
// threshold. Leaves the x87 environment reset.
inline TermRunComparison CompareTermRuns(const TermRunStart& start, int runs) {
  fpu::ResetEnvironment();
  software_fpu::ClearStatusFlags();
  fpu::ClearFlags();
  if (start.inexact_before) {
    software_fpu::RaiseFlags(software_fpu::kPrecisionFlag);
    volatile long double third = 1.0L / 3;  // raises precision on the x87
    (void)third;
  }
  const auto on_hardware = [](ExtendedBits x) { return FromBits(x.sign_exponent, x.significand); };
  const auto in_software = [](ExtendedBits x) {
    return SoftwareExtended::FromBits(x.sign_exponent, x.significand);
  };
  TermRun<long double> hardware{start.n, on_hardware(start.r), on_hardware(start.sum),
                                on_hardware(start.sum)};
  TermRun<SoftwareExtended> software{start.n, in_software(start.r), in_software(start.sum),
                                     in_software(start.sum)};
  TermRunComparison comparison;
  for (int run = 0; run < runs && comparison.difference.empty(); ++run) {
    const std::uint64_t before = hardware.n;
    const bool ended = AddTerms(start.k, on_hardware(start.q), on_hardware(start.threshold),
                                start.count, hardware);
    const bool software_ended = AddTerms(start.k, in_software(start.q),
                                         in_software(start.threshold), start.count, software);
    comparison.terms += hardware.n - before;
    comparison.difference = run_detail::FirstDifference(hardware, ended, software, software_ended);
    if (ended) break;
  }
  fpu::ResetEnvironment();
  return comparison;
}

}  // namespace vadevuz::oracle
