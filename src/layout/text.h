// Small text operations shared by the definition layout steps.
#pragma once

#include <string>
#include <string_view>

#include "layout/bytes.h"

namespace quillix::layout {

// Replaces every occurrence of `from` (not empty), left to right, by `to`,
// which is no longer than `from` (the text is rewritten in place).
void ReplaceLiteral(std::string& text, std::string_view from, std::string_view to);

// Removes Unicode white space from both ends of every line ('\n'-separated);
// empty lines stay.
void TrimEachLine(std::string& text);

// Steps that cannot rewrite their text in place write into a spare buffer
// (`spare`, whose content is of no meaning) and swap it with the text, so
// that the two buffers are reused from step to step.

// Puts a '\n' before each code point of `markers` in `text` (valid UTF-8)
// unless it starts the text or follows a '\n'.
void BreakBeforeMarkers(std::string& text, std::string_view markers, std::string& spare);

// Removes Unicode white space from both ends of a view.
std::string_view TrimView(std::string_view text);

// Finds the next occurrence of any of a few bytes (at most kMax), reading
// each byte once when positions are asked in increasing order.
class ByteFinder {
 public:
  static constexpr std::size_t kMax = ByteSet::kMax;

  ByteFinder(std::string_view text, std::string_view bytes) : text_(text), set_(bytes) {}

  // The first position >= from holding one of the bytes, or npos.
  std::size_t Next(std::size_t from) {
    // The last answer holds while `from` lies between the position it was
    // asked for and the byte it found.
    if (from < asked_ || from > found_) {
      asked_ = from;
      found_ = set_.Find(text_, from);
    }
    return found_;
  }

 private:
  std::string_view text_;
  ByteSet set_;
  std::size_t asked_ = std::string_view::npos;
  std::size_t found_ = 0;
};

// Calls `f` with each piece of `text` between line feeds (one piece for text
// without a line feed, including the empty text).
template <class F>
void ForEachLine(std::string_view text, F&& f) {
  for (;;) {
    const std::size_t nl = text.find('\n');
    f(text.substr(0, nl));
    if (nl == std::string_view::npos) return;
    text.remove_prefix(nl + 1);
  }
}

}  // namespace quillix::layout
