#pragma once
// The calculation command's view of a QLineEdit.

#include <QLineEdit>
#include <string>

#include "series/command/text_field.h"

namespace vadevuz {

// Texts cross as UTF-8, the system's character set. SetText with the current text does
// nothing; a different text goes through QLineEdit::setText, which emits textChanged once
// before it returns, so the field's change handler runs inside SetText. The text set is shown
// from its first character (the caret at its start).
class LineEditField final : public TextField {
 public:
  explicit LineEditField(QLineEdit& edit) : edit_(edit) {}

  std::string Text() const override { return edit_.text().toStdString(); }
  void SetText(const std::string& text) override;
  void SetVisible(bool visible) override;

 private:
  QLineEdit& edit_;
};

}  // namespace vadevuz
