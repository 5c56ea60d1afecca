#pragma once
// The fonts of the window's layout.
//
// The layout was drawn in "MS Sans Serif", a bitmap face with line heights of 13, 20, 24 and 29
// pixels at its character heights 11, 16, 19 and 24 (character height: the glyphs' height
// without the internal leading). That face is replaced by Liberation Sans (the system's
// sans-serif where it is missing) at the same character heights, which for a scalable face is
// the pixel size of its em. Liberation Sans's own line heights at those sizes are one or two
// pixels smaller (12, 17, 21, 27), so the layout keeps the line heights of the face it was drawn
// in: labels and fields stay exactly as high as listed, and the glyphs keep their size.

#include <QFont>

namespace vadevuz {

enum class FontStyle : unsigned { Regular = 0, Bold = 1, Italic = 2, Underline = 4 };
constexpr FontStyle operator|(FontStyle a, FontStyle b) {
  return static_cast<FontStyle>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool HasStyle(FontStyle set, FontStyle style) {
  return (static_cast<unsigned>(set) & static_cast<unsigned>(style)) != 0;
}

// The layout's face name; the toolkit substitutes the stand-in for it.
inline constexpr char kLayoutFace[] = "MS Sans Serif";

// The layout face at `character_height` pixels with `style`.
QFont LayoutFont(int character_height, FontStyle style);

// The height of one line of `font` in the layout: the layout face's line height for its
// character heights 11, 16, 19 and 24, the font's own line spacing for any other size.
int LineHeight(const QFont& font);

}  // namespace vadevuz
