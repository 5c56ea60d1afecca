#include "ui/line_edit_field.h"

namespace vadevuz {

void LineEditField::SetText(const std::string& text) {
  if (text == Text()) return;
  edit_.setText(QString::fromStdString(text));
  // The caret at the start, so that a text wider than the field shows its beginning.
  edit_.setCursorPosition(0);
}

void LineEditField::SetVisible(bool visible) {
  // isHidden, not isVisible: the field's own state, also while the window is not shown.
  if (edit_.isHidden() != visible) return;
  edit_.setVisible(visible);
}

}  // namespace vadevuz
