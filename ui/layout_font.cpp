/*
 * Builds the fonts of the window's layout and gives the line heights that go with them.
 */
#include "ui/layout_font.h"

#include <QFontMetrics>
#include <QStringList>

namespace vadevuz {
namespace {

void SubstituteLayoutFace() {
  // The static's initialiser runs once, on the first LayoutFont call, before any font with that
  // face name is made.
  static const bool installed = [] {
    QFont::insertSubstitutions(kLayoutFace, {"Liberation Sans", "Arimo", "Arial"});
    return true;
  }();
  (void)installed;
}

}  // namespace

QFont LayoutFont(int character_height, FontStyle style) {
  SubstituteLayoutFace();
  QFont font(kLayoutFace);
  font.setStyleHint(QFont::SansSerif);  // the fallback where no substitute is installed
  font.setPixelSize(character_height);
  font.setBold(HasStyle(style, FontStyle::Bold));
  font.setItalic(HasStyle(style, FontStyle::Italic));
  font.setUnderline(HasStyle(style, FontStyle::Underline));
  return font;
}

int LineHeight(const QFont& font) {
  // A font sized in points has pixelSize() -1 and so takes the default branch.
  switch (font.pixelSize()) {
    case 11:
      return 13;
    case 16:
      return 20;
    case 19:
      return 24;
    case 24:
      return 29;
    default:
      return QFontMetrics(font).lineSpacing();
  }
}

}  // namespace vadevuz
