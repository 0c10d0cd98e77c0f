// Small text operations shared by the definition layout steps.
#pragma once

#include <cstring>
#include <string>
#include <string_view>

namespace quillix::render {

// Replaces every occurrence of `from` (not empty), left to right, by `to`,
// which is no longer than `from` (the text is rewritten in place).
void replaceLiteral(std::string& text, std::string_view from, std::string_view to);

// Removes Unicode white space from both ends of every line ('\n'-separated);
// empty lines stay.
void trimEachLine(std::string& text);

// Steps that cannot rewrite their text in place write into a spare buffer
// (`spare`, whose content is of no meaning) and swap it with the text, so
// that the two buffers are reused from step to step.

// Replaces each byte that is not part of valid UTF-8 by U+FFFD.
void makeValidUtf8(std::string& text, std::string& spare);

// Puts a '\n' before each code point of `markers` in `text` (valid UTF-8)
// unless it starts the text or follows a '\n'.
void breakBeforeMarkers(std::string& text, std::string_view markers, std::string& spare);

// Removes Unicode white space from both ends of a view.
std::string_view trimView(std::string_view text);

// Finds the next occurrence of any of a few bytes (at most kMax) with one
// memchr per byte and occurrence when positions are asked in increasing
// order.
class ByteFinder {
 public:
  ByteFinder(std::string_view text, std::string_view bytes) : text_(text), bytes_(bytes) {
    for (std::size_t k = 0; k < kMax; ++k) next_[k] = kUnknown;
  }

  // The first position >= from holding one of the bytes, or npos.
  std::size_t next(std::size_t from) {
    std::size_t best = std::string_view::npos;
    for (std::size_t k = 0; k < bytes_.size(); ++k) {
      if (next_[k] == kUnknown || (next_[k] != std::string_view::npos && next_[k] < from) || from < from_)
        next_[k] = from < text_.size() ? find(bytes_[k], from) : std::string_view::npos;
      if (next_[k] < best) best = next_[k];
    }
    from_ = from;
    return best;
  }

  static constexpr std::size_t kMax = 8;

 private:
  static constexpr std::size_t kUnknown = std::string_view::npos - 1;
  std::size_t find(char c, std::size_t from) const {
    const void* hit = std::memchr(text_.data() + from, c, text_.size() - from);
    return hit == nullptr ? std::string_view::npos
                          : static_cast<std::size_t>(static_cast<const char*>(hit) - text_.data());
  }
  std::string_view text_;
  std::string_view bytes_;
  std::size_t next_[kMax];
  std::size_t from_ = 0;
};

// Calls `f` with each piece of `text` between line feeds (one piece for text
// without a line feed, including the empty text).
template <class F>
void forEachLine(std::string_view text, F&& f) {
  for (;;) {
    const std::size_t nl = text.find('\n');
    f(text.substr(0, nl));
    if (nl == std::string_view::npos) return;
    text.remove_prefix(nl + 1);
  }
}

}  // namespace quillix::render
