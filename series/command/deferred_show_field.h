#pragma once
// The result field as the calculation command sees it while its evaluation runs on: showing it
// while it is hidden only notes that a show is owed, so that a hidden field comes back with its
// next text (the progress, the result or the interruption), never with the previous one.

#include <functional>
#include <string>
#include <utility>

#include "series/command/text_field.h"

namespace vadevuz {

class DeferredShowField final : public TextField {
 public:
  // Over `field`, which `hidden` says is hidden now; the owed show is noted in `show_pending`,
  // which the caller keeps (it outlives this adapter) and honours with the next text.
  DeferredShowField(TextField& field, std::function<bool()> hidden, bool& show_pending)
      : field_(field), hidden_(std::move(hidden)), show_pending_(show_pending) {}

  std::string Text() const override { return field_.Text(); }
  void SetText(const std::string& text) override { field_.SetText(text); }
  void SetVisible(bool visible) override {
    show_pending_ = visible && hidden_();
    if (!show_pending_) field_.SetVisible(visible);
  }

 private:
  TextField& field_;
  std::function<bool()> hidden_;
  bool& show_pending_;
};

}  // namespace vadevuz
