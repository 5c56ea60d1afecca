#pragma once
// What the calculation command needs of a text field of the window.

#include <string>

namespace vadevuz {

class TextField {
 public:
  virtual ~TextField() = default;
  // The current text, as the user or SetText last left it.
  virtual std::string Text() const = 0;
  // A text equal to the current one (byte for byte) changes nothing and notifies nothing; a
  // different one replaces it and fires the field's change notification once, before returning.
  virtual void SetText(const std::string& text) = 0;
  // Showing or hiding keeps the text; setting the current visibility does nothing.
  virtual void SetVisible(bool visible) = 0;
};

}  // namespace vadevuz
