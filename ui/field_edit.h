#pragma once
// The window's text field: a QLineEdit that behaves and looks like the single-line edit field
// the layout was drawn with.

#include <QClipboard>
#include <QColor>
#include <QLineEdit>
#include <QList>

class QAction;

namespace vadevuz {

// - No length limit: a text of any length can be typed or pasted (QLineEdit's default cuts it
//   at 32 767 characters).
// - Up and Down move the caret as Left and Right do, Shift extending the selection the same
//   way; with Ctrl they move by words, as Ctrl+Left and Ctrl+Right.
// - A key held with Alt, Ctrl or Meta inserts nothing; the editing shortcuts (Ctrl+C, Ctrl+V,
//   Ctrl+Z, Ctrl+A, Ctrl+Left...) do what they do in a QLineEdit.
// - Every key pressed in the field ends there: none goes on to the scroll area around the
//   window's controls, which would scroll the window. The wheel still scrolls it.
// - A text pasted (the paste keys, the context menu, the middle button's selection) or dropped
//   is kept up to its first line break, CR or LF, as a one-line field keeps it: one change
//   of the text, as for any paste.
// - A sunken two-pixel bevel as its border, darker on the top and left edges, lighter on the
//   bottom and right; the inside is the palette's Base. The rest of the look is the
//   application style's.
class TFieldEdit final : public QLineEdit {
  Q_OBJECT

 public:
  explicit TFieldEdit(QWidget* parent = nullptr);
  ~TFieldEdit() override;

  // Adds `action` (not owned) to the end of the field's context menu, after a separator.
  void AddMenuAction(QAction* action) { menu_actions_.push_back(action); }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // Inserts the first line of the clipboard's `mode` text in place of the selection, as a
  // paste does; nothing when both are empty.
  void PasteFirstLine(QClipboard::Mode mode);

  QList<QAction*> menu_actions_;
};

// The bevel's colours, from the outside in.
inline constexpr QRgb kBevelOuterTopLeft = qRgb(128, 128, 128);
inline constexpr QRgb kBevelInnerTopLeft = qRgb(0, 0, 0);
inline constexpr QRgb kBevelOuterBottomRight = qRgb(255, 255, 255);
inline constexpr QRgb kBevelInnerBottomRight = qRgb(192, 192, 192);
inline constexpr int kBevelWidth = 2;

}  // namespace vadevuz
