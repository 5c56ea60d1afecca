#pragma once
// "Andamento della somma": the path of the last sum in a window of its own. A summary in words,
// a plot of the two relative errors against n on logarithmic axes (the settled index and the
// loop's end marked), and the table of the checkpoints, whose rows copy as tab-separated text
// (Ctrl+C and the table's context menu). Escape closes it.

#include <QLabel>
#include <QTableWidget>
#include <QWidget>

#include "series/command/path_summary.h"
#include "series/kernel/sum_path.h"

class QChart;
class QChartView;

namespace vadevuz {

class TSumPathWindow final : public QWidget {
  Q_OBJECT

 public:
  explicit TSumPathWindow(QWidget* parent = nullptr);

  // Computes the exact partial sums along `path` and shows them, replacing what was shown.
  void ShowPath(const SumPath& path);

  QLabel* Summary() const { return summary_; }
  QChartView* Plot() const { return plot_; }
  QTableWidget* Table() const { return table_; }

  // The selected rows (all rows when none is selected) as tab-separated lines.
  QString RowsText() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CopyRows() const;

  QLabel* summary_;
  QChartView* plot_;
  QTableWidget* table_;
};

}  // namespace vadevuz
