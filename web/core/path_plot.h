#pragma once
// The page's plot of the path: the two relative errors against n, both axes logarithmic, the
// settled index and the loop's end marked, laid out in a box of kPlotWidth x kPlotHeight. Every
// coordinate comes as a text, ready for an SVG attribute: the page draws, it does not compute.

#include <string>
#include <vector>

#include "series/kernel/exact_path.h"
#include "series/kernel/sum_path.h"

namespace vadevuz {

inline constexpr int kPlotWidth = 480;
inline constexpr int kPlotHeight = 300;

struct PlotTick {
  std::string at;     // x of an x tick, y of a y tick
  std::string label;  // "1e+03"
};

struct PlotLine {
  std::string name;
  std::string points;  // "x,y x,y ...", for a polyline; "" when nothing can be plotted
};

struct PlotMark {
  std::string name;
  std::string x;
};

struct PathPlot {
  // The area inside the axes.
  std::string left, top, right, bottom;
  std::string middle_x, middle_y;  // the middle of the area, for the axes' titles
  std::vector<PlotTick> x_ticks, y_ticks;
  std::vector<PlotLine>
      lines;  // the rounding error (none for the closed form), the truncation error
  std::vector<PlotMark> marks;  // the settled index, the loop's end
};

PathPlot LayOutPathPlot(const SumPath& path, const PathAnalysis& analysis);

}  // namespace vadevuz
