/*
 * Keeps field texts in memory and reports real changes after storing them, so a different q or k
 * hides the result.
 */
#include "series/command/memory_field.h"

namespace vadevuz {

void MemoryField::SetText(const std::string& text) {
  if (text == text_) return;
  text_ = text;
  if (on_change_) on_change_();
}

MemoryFields::MemoryFields(std::string q_text, std::string k_text)
    : q(std::move(q_text)), k(std::move(k_text)) {
  q.OnChange([this] { result.SetVisible(false); });
  k.OnChange([this] { result.SetVisible(false); });
}

}  // namespace vadevuz
