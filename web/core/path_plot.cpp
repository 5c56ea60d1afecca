/*
 * Turns a summation path and its analysis into text coordinates for a log-log plot. One pass over
 * the rows finds the range of the nonzero errors in decades, which fixes the y axis; the last
 * point's n fixes the x axis. Ticks, polylines and marks are then placed through these two axes,
 * so they share one scale.
 */
#include "web/core/path_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

#include "series/command/path_summary.h"

namespace vadevuz {
namespace {

constexpr double kLeft = 62.0;
constexpr double kTop = 12.0;
constexpr double kRight = kPlotWidth - 12.0;
constexpr double kBottom = kPlotHeight - 40.0;
// Labels on at most this many decades of an axis; beyond, one every few decades.
constexpr double kMostLabels = 6.0;

std::string Coordinate(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

// log10 |value| from its decimal form, so that errors beyond double's range are placed too;
// nothing for zero.
std::optional<double> Decades(const DecimalMagnitude& value) {
  // The negated comparison also rejects a NaN mantissa, which `<= 0.0` would let through.
  if (value.sign == 0 || !(value.mantissa > 0.0)) return std::nullopt;
  return static_cast<double>(value.exponent) + std::log10(value.mantissa);
}

// An axis from the power of ten at or below `low` to the one at or above `high` (in decades).
struct LogAxis {
  // `last` is at least `first` + 1, so Place never divides by zero and the tick step is at least
  // 1.
  double first, last, step;

  // Errors from -17.3 to -2.5 decades give first -18, last -2 and step ceil(16 / 6) = 3, so the
  // ticks run from -18 to -3 and the axis end itself has no label.
  LogAxis(double low, double high)
      : first(std::floor(low)),
        last(std::max(first + 1.0, std::ceil(high))),
        step(std::ceil((last - first) / kMostLabels)) {}

  // Where `decades` lies between `from` (first) and `to` (last).
  double Place(double decades, double from, double to) const {
    // `from` may exceed `to`: the y axis passes kBottom first because SVG's y grows downward.
    return from + (decades - first) / (last - first) * (to - from);
  }

  std::vector<PlotTick> Ticks(double from, double to) const {
    std::vector<PlotTick> ticks;
    for (double power = first; power <= last; power += step) {
      char label[32];
      std::snprintf(label, sizeof label, "1e%+03.0f", power);
      ticks.push_back({Coordinate(Place(power, from, to)), label});
    }
    return ticks;
  }
};

}  // namespace

PathPlot LayOutPathPlot(const SumPath& path, const PathAnalysis& analysis) {
  double low = std::numeric_limits<double>::max();
  double high = std::numeric_limits<double>::lowest();
  for (const PathRow& row : analysis.rows) {
    for (const auto& error : {row.rounding_error, row.truncation_error}) {
      if (const std::optional<double> decades = Decades(error)) {
        low = std::min(low, *decades);
        high = std::max(high, *decades);
      }
    }
  }
  // Without a nonzero error the limits are still crossed; zeros give an axis from 0 to 1.
  if (low > high) low = high = 0.0;
  const std::uint64_t last_n = path.points.empty() ? 1 : path.points.back().n;
  // The floor of 10 keeps a full decade on the axis for short or empty paths.
  const LogAxis x_axis(0.0, std::log10(std::max<double>(10.0, static_cast<double>(last_n))));
  const LogAxis y_axis(low, high);
  // Needs n of at least 1, as zero has no logarithm. With last_n 1000000, n = 1000 lands at 62 +
  // 3/6 * 406 = 265.0.
  const auto x_of = [&](std::uint64_t n) {
    return Coordinate(x_axis.Place(std::log10(static_cast<double>(n)), kLeft, kRight));
  };

  PathPlot plot{Coordinate(kLeft),
                Coordinate(kTop),
                Coordinate(kRight),
                Coordinate(kBottom),
                Coordinate((kLeft + kRight) / 2.0),
                Coordinate((kTop + kBottom) / 2.0),
                x_axis.Ticks(kLeft, kRight),
                y_axis.Ticks(kBottom, kTop),
                {},
                {}};
  const auto line = [&](const char* name, DecimalMagnitude PathRow::*error, bool needs_sum) {
    PlotLine out{name, {}};
    for (const PathRow& row : analysis.rows) {
      if (needs_sum && !row.has_sum) continue;
      const std::optional<double> decades = Decades(row.*error);
      // A zero error is left out, so the polyline joins its neighbours directly.
      if (!decades) continue;
      if (!out.points.empty()) out.points += ' ';
      out.points += x_of(row.n) + ',' + Coordinate(y_axis.Place(*decades, kBottom, kTop));
    }
    return out;
  };
  if (!path.closed_form)
    plot.lines.push_back(line(kPathColumns[3], &PathRow::rounding_error, true));
  plot.lines.push_back(line(kPathColumns[4], &PathRow::truncation_error, false));
  // Index 0 gets no mark.
  if (path.settled_index != 0) {
    plot.marks.push_back({SettledMarkText(path.settled_index), x_of(path.settled_index)});
  }
  if (!path.closed_form)
    plot.marks.push_back({LoopEndMarkText(path.loop_end), x_of(path.loop_end)});
  return plot;
}

}  // namespace vadevuz
