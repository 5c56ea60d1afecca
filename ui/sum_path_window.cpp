/*
 * Turns the path of a sum into a summary, a plot of its errors and a table, and copies table rows
 * as text. ShowPath analyses the path once and fills all three from that one result, so they agree
 * with each other. The chart is built anew on each call: the two error curves settle the range of
 * values, which then sets the markers' height and the vertical axis. The table's cells are also
 * the source of the copied text, whether the copy starts from the context menu or from the
 * keyboard.
 */
#include "ui/sum_path_window.h"

#include <QAction>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>

#include "numtext/hex_form.h"
#include "numtext/write_real_general.h"
#include "series/command/path_summary.h"
#include "series/kernel/exact_path.h"
#include "ui/error_report.h"

namespace vadevuz {
namespace {

QStringList Columns() {
  QStringList columns;
  for (const char* title : kPathColumns) columns << QString::fromUtf8(title);
  return columns;
}

// The magnitude a log axis can show: positive and within double's range, else nothing.
std::optional<double> Plotted(const DecimalMagnitude& value) {
  const double magnitude = std::fabs(value.Value());
  // Written as a negated test so that NaN, which compares false with everything, is turned away
  // together with zero.
  if (!(magnitude > 0.0) || !std::isfinite(magnitude)) return std::nullopt;
  return magnitude;
}

// A row without a plottable value leaves no gap: the line joins its neighbours. `low` and `high`
// are only ever widened, so one pair passed through several calls ends up spanning all their
// curves.
QLineSeries* ErrorSeries(const QString& name, const std::vector<PathRow>& rows,
                         DecimalMagnitude PathRow::*error, bool needs_sum, double& low,
                         double& high) {
  auto* series = new QLineSeries;
  series->setName(name);
  for (const PathRow& row : rows) {
    if (needs_sum && !row.has_sum) continue;
    if (const std::optional<double> value = Plotted(row.*error)) {
      series->append(static_cast<double>(row.n), *value);
      low = std::min(low, *value);
      high = std::max(high, *value);
    }
  }
  return series;
}

// Two points with the same n make a vertical line; as a series it shares the axes and the legend
// with the curves.
QLineSeries* Marker(const QString& name, std::uint64_t n, double low, double high) {
  auto* series = new QLineSeries;
  series->setName(name);
  series->append(static_cast<double>(n), low);
  series->append(static_cast<double>(n), high);
  QPen pen = series->pen();
  pen.setStyle(Qt::DashLine);
  series->setPen(pen);
  return series;
}

QString Text(const std::string& text) { return QString::fromStdString(text); }

// The axis from the power of ten at or below `low` to the one at or above `high`, a label every
// decade up to eight of them, every few decades beyond, so that the labels keep their room.
void SetDecades(QLogValueAxis& axis, double low, double high) {
  constexpr double kMostLabels = 8.0;
  const double first = std::floor(std::log10(low));
  // At least one decade, so that the range is never empty: low = high = 1 gives first 0 and last
  // 1, an axis from 1 to 10.
  const double last = std::max(first + 1.0, std::ceil(std::log10(high)));
  // The base sets the distance between labels. From 3e-17 to 0.5, first is -17 and last is 0; 17 /
  // 8 rounds up to 3, so the base is 1000. Up to 8 decades it stays 10.
  axis.setBase(std::pow(10.0, std::ceil((last - first) / kMostLabels)));
  axis.setMin(std::pow(10.0, first));
  axis.setMax(std::pow(10.0, last));
  axis.setLabelFormat(QStringLiteral("%.0e"));
  axis.setMinorTickCount(0);
}

}  // namespace

// Every control gets this window as its parent, which deletes it; the raw pointers own nothing.
TSumPathWindow::TSumPathWindow(QWidget* parent)
    : QWidget(parent, Qt::Window),
      summary_(new QLabel(this)),
      plot_(new QChartView(this)),
      table_(new QTableWidget(this)) {
  setWindowTitle(QLatin1String(kSumPathTitle));
  setAccessibleName(QLatin1String(kSumPathTitle));
  resize(780, 680);
  summary_->setWordWrap(true);
  summary_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  // Must follow setTextInteractionFlags, which resets a selectable label to click focus; Tab has
  // to reach the summary too.
  summary_->setFocusPolicy(Qt::StrongFocus);
  summary_->setAccessibleName(QStringLiteral("Riepilogo"));
  plot_->setRenderHint(QPainter::Antialiasing);
  plot_->setMinimumHeight(280);
  plot_->setFocusPolicy(Qt::StrongFocus);
  plot_->setAccessibleName(QStringLiteral("Grafico degli errori relativi"));
  table_->setColumnCount(static_cast<int>(kPathColumns.size()));
  table_->setHorizontalHeaderLabels(Columns());
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  table_->verticalHeader()->hide();
  table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
  table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  table_->setAccessibleName(QStringLiteral("Tabella delle somme parziali"));
  table_->setTabKeyNavigation(false);  // Tab leaves the table, as in the rest of the window
  auto* copy = new QAction(QStringLiteral("Copia"), table_);
  copy->setShortcut(QKeySequence::Copy);
  // Active only while the table has the focus, so Ctrl+C in the summary still copies the text
  // selected there.
  copy->setShortcutContext(Qt::WidgetShortcut);
  connect(copy, &QAction::triggered, this, Guarded([this] { CopyRows(); }));
  table_->addAction(copy);
  table_->setContextMenuPolicy(Qt::ActionsContextMenu);
  // The view takes Ctrl+C for itself (it would copy one cell): the whole rows are copied here.
  table_->installEventFilter(this);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(summary_);
  // The plot and the table share spare height equally; the summary has no stretch of its own.
  layout->addWidget(plot_, 1);
  layout->addWidget(table_, 1);
}

// `path.points` must not be empty: its last point sets the length of the n axis.
void TSumPathWindow::ShowPath(const SumPath& path) {
  const PathAnalysis analysis = AnalysePath(path);
  summary_->setText(Text(PathSummary(path, analysis)));
  table_->clearContents();
  table_->setRowCount(static_cast<int>(analysis.rows.size()));
  for (int i = 0; i < table_->rowCount(); ++i) {
    const PathRow& row = analysis.rows[static_cast<std::size_t>(i)];
    // The order must match kPathColumns, which titles the columns. A row without a sum keeps empty
    // cells, so copied lines have the same number of tabs.
    const QStringList cells = {QString::number(row.n),
                               row.has_sum ? Text(WriteRealGeneral(row.sum)) : QString(),
                               Text(WriteRealGeneral(row.exact)),
                               row.has_sum ? Text(MagnitudeText(row.rounding_error)) : QString(),
                               Text(MagnitudeText(row.truncation_error))};
    for (int column = 0; column < cells.size(); ++column) {
      auto* item = new QTableWidgetItem(cells[column]);
      // The bits, for whoever needs more than 15 digits.
      if (column == 1 && row.has_sum) item->setToolTip(Text(HexForm(row.sum)));
      if (column == 2) item->setToolTip(Text(HexForm(row.exact)));
      // The table takes ownership of the item.
      table_->setItem(i, column, item);
    }
  }

  auto* chart = new QChart;
  chart->setTitle(QString::fromUtf8(kPlotTitle));
  // Start values that the first plotted error replaces, whatever its size.
  double low = std::numeric_limits<double>::max();
  double high = 0.0;
  QLineSeries* truncation = ErrorSeries(QString::fromUtf8(kPathColumns[4]), analysis.rows,
                                        &PathRow::truncation_error, false, low, high);
  QLineSeries* rounding = ErrorSeries(QString::fromUtf8(kPathColumns[3]), analysis.rows,
                                      &PathRow::rounding_error, true, low, high);
  // `high` is still 0 when no error could be plotted; 1 for both keeps the logarithms in
  // SetDecades finite.
  if (high == 0.0) low = high = 1.0;
  std::vector<QLineSeries*> all = {rounding, truncation};
  // The markers come after both curves because they need the final `low` and `high`. An index of 0
  // means there is nothing to mark, and a log axis could not show it.
  if (path.settled_index != 0) {
    all.push_back(Marker(Text(SettledMarkText(path.settled_index)), path.settled_index, low, high));
  }
  if (!path.closed_form) {
    all.push_back(Marker(Text(LoopEndMarkText(path.loop_end)), path.loop_end, low, high));
  }
  auto* x_axis = new QLogValueAxis;
  x_axis->setTitleText(QString::fromUtf8(kPlotXTitle));
  SetDecades(*x_axis, 1.0, std::max(2.0, static_cast<double>(path.points.back().n)));
  auto* y_axis = new QLogValueAxis;
  y_axis->setTitleText(QString::fromUtf8(kPlotYTitle));
  SetDecades(*y_axis, low, high);
  chart->addAxis(x_axis, Qt::AlignBottom);
  chart->addAxis(y_axis, Qt::AlignLeft);
  // A series must belong to the chart before an axis can be attached to it, and the chart must
  // already have the axes.
  for (QLineSeries* series : all) {
    chart->addSeries(series);
    series->attachAxis(x_axis);
    series->attachAxis(y_axis);
  }
  // setChart gives the previous chart back to the caller, so it is fetched first and deleted here,
  // along with its series and axes.
  QChart* old = plot_->chart();
  plot_->setChart(chart);
  delete old;
  plot_->setAccessibleDescription(Text(PlotDescription(analysis)));
}

QString TSumPathWindow::RowsText() const {
  QList<int> rows;
  for (const QModelIndex& index : table_->selectionModel()->selectedRows()) rows << index.row();
  if (rows.isEmpty()) {
    for (int i = 0; i < table_->rowCount(); ++i) rows << i;
  }
  // The selection model lists rows in no promised order: row 5 picked before row 2 must still be
  // copied after it.
  std::sort(rows.begin(), rows.end());
  QString text;
  for (const int row : rows) {
    QStringList cells;
    for (int column = 0; column < table_->columnCount(); ++column) {
      const QTableWidgetItem* item = table_->item(row, column);
      cells << (item != nullptr ? item->text() : QString());
    }
    text += cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
  }
  return text;
}

void TSumPathWindow::CopyRows() const { QApplication::clipboard()->setText(RowsText()); }

bool TSumPathWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == table_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
    RunGuarded([this] { CopyRows(); });
    // Consumes the key press, so the table does not overwrite the clipboard with its own copy.
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void TSumPathWindow::keyPressEvent(QKeyEvent* event) {
  RunGuarded([&] {
    // Escape with a modifier, such as Shift, does not close the window.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
      close();
      return;
    }
    QWidget::keyPressEvent(event);
  });
}

}  // namespace vadevuz
