// Searching text for the next byte of a small set, or the next run of
// blanks, sixteen bytes at a time where SSE2 is available. One search
// replaces a memchr per byte kind, which costs more on the short texts of
// dictionary entries than it saves.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quillix::layout {

// The blanks of the patterns' \s class: tab, line feed, form feed, carriage
// return and space (not vertical tab, not U+00A0).
constexpr bool IsPatternSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

class ByteSet {
 public:
  static constexpr std::size_t kMax = 8;

  // `bytes` holds at most kMax bytes.
  constexpr explicit ByteSet(std::string_view bytes) : count_(bytes.size()) {
    for (std::size_t k = 0; k < count_; ++k) bytes_[k] = bytes[k];
  }

  bool Contains(char c) const {
    for (std::size_t k = 0; k < count_; ++k)
      if (bytes_[k] == c) return true;
    return false;
  }

  // Calls f(i) for every position i of `text` whose byte is in the set, in
  // increasing order.
  template <class F>
  void ForEach(std::string_view text, F&& f) const {
    std::size_t i = 0;
#if defined(__SSE2__)
    __m128i needles[kMax];
    for (std::size_t k = 0; k < count_; ++k) needles[k] = _mm_set1_epi8(bytes_[k]);
    for (; i + 16 <= text.size(); i += 16) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
      __m128i any = _mm_setzero_si128();
      for (std::size_t k = 0; k < count_; ++k) any = _mm_or_si128(any, _mm_cmpeq_epi8(block, needles[k]));
      for (auto mask = static_cast<unsigned>(_mm_movemask_epi8(any)); mask != 0; mask &= mask - 1)
        f(i + std::countr_zero(mask));
    }
#endif
    for (; i < text.size(); ++i)
      if (Contains(text[i])) f(i);
  }

  // The first position >= from whose byte is in the set, or npos.
  std::size_t Find(std::string_view text, std::size_t from) const {
#if defined(__SSE2__)
    // The comparisons are unrolled for two, four or eight bytes; a smaller
    // set repeats its first byte.
    if (count_ == 0) return std::string_view::npos;
    if (count_ <= 2) return FindWith<2>(text, from);
    if (count_ <= 4) return FindWith<4>(text, from);
    return FindWith<8>(text, from);
#else
    for (std::size_t i = from; i < text.size(); ++i)
      if (Contains(text[i])) return i;
    return std::string_view::npos;
#endif
  }

 private:
#if defined(__SSE2__)
  template <std::size_t N>
  std::size_t FindWith(std::string_view text, std::size_t from) const {
    __m128i needles[N];
    for (std::size_t k = 0; k < N; ++k) needles[k] = _mm_set1_epi8(bytes_[k < count_ ? k : 0]);
    const auto hits = [&](const char* p) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      __m128i any = _mm_cmpeq_epi8(block, needles[0]);
      for (std::size_t k = 1; k < N; ++k) any = _mm_or_si128(any, _mm_cmpeq_epi8(block, needles[k]));
      return static_cast<unsigned>(_mm_movemask_epi8(any));
    };
    std::size_t i = from;
    for (; i + 16 <= text.size(); i += 16)
      if (const unsigned mask = hits(text.data() + i); mask != 0) return i + std::countr_zero(mask);
    if (i >= text.size()) return std::string_view::npos;
    if (text.size() >= 16) {
      // The last sixteen bytes, of which those before i are dropped.
      const std::size_t last = text.size() - 16;
      const unsigned mask = hits(text.data() + last) >> (i - last);
      return mask == 0 ? std::string_view::npos : i + std::countr_zero(mask);
    }
    for (; i < text.size(); ++i)
      if (Contains(text[i])) return i;
    return std::string_view::npos;
  }
#endif

  std::array<char, kMax> bytes_{};
  std::size_t count_;
};

// Finds the next tab or pair of spaces, reading each byte once when
// positions are asked in increasing order.
class BlankRunFinder {
 public:
  explicit BlankRunFinder(std::string_view text) : text_(text) {}

  // The first position >= from holding a tab, or a space followed by a
  // space; npos when there is none.
  std::size_t Next(std::size_t from) {
    if (from < asked_ || from > found_) {
      asked_ = from;
      found_ = Find(from);
    }
    return found_;
  }

 private:
  std::size_t Find(std::size_t i) const {
    const char* p = text_.data();
#if defined(__SSE2__)
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i space = _mm_set1_epi8(' ');
    for (; i + 17 <= text_.size(); i += 16) {
      const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1));
      const __m128i hits = _mm_or_si128(
          _mm_cmpeq_epi8(here, tab), _mm_and_si128(_mm_cmpeq_epi8(here, space), _mm_cmpeq_epi8(next, space)));
      if (const auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits)); mask != 0)
        return i + std::countr_zero(mask);
    }
#endif
    for (; i < text_.size(); ++i)
      if (p[i] == '\t' || (p[i] == ' ' && i + 1 < text_.size() && p[i + 1] == ' ')) return i;
    return std::string_view::npos;
  }

  std::string_view text_;
  std::size_t asked_ = std::string_view::npos;
  std::size_t found_ = 0;
};

}  // namespace quillix::layout
