#pragma once
// A text field held in memory, for the command-line tool and the tests.

#include <functional>
#include <string>

#include "series/command/text_field.h"

namespace vadevuz {

class MemoryField final : public TextField {
 public:
  explicit MemoryField(std::string text = {}) : text_(std::move(text)) {}

  std::string Text() const override { return text_; }
  void SetText(const std::string& text) override;
  void SetVisible(bool visible) override { visible_ = visible; }

  bool Visible() const { return visible_; }
  // Runs on every change of the text, like the window's change event.
  void OnChange(std::function<void()> handler) { on_change_ = std::move(handler); }

 private:
  std::string text_;
  bool visible_ = true;
  std::function<void()> on_change_;
};

// The three fields of the window, wired as the window wires them: a change of the q or the k
// text hides the result field.
struct MemoryFields {
  MemoryFields(std::string q_text, std::string k_text);
  MemoryFields(const MemoryFields&) = delete;
  MemoryFields& operator=(const MemoryFields&) = delete;

  MemoryField q;
  MemoryField k;
  MemoryField result;
};

}  // namespace vadevuz
