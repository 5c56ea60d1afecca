#pragma once
// The software extended type's steps on significands, published for the series' own loop on the
// type (series/kernel/software_term_run), which keeps its values in parts from term to term
// instead of packing them after every operation. Only that loop includes this header: everything
// else outside base/ uses base/extended.h. The steps take normal operands and raise no flag; the
// loop raises what they lose with RaiseOnce, as the operators would.

#include "base/software_extended.h"
#include "base/software_extended/significand_rounding.h"
#include "base/software_extended/status_flags.h"
#include "base/software_extended/wide_integer.h"
