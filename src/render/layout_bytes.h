// Searching text for the next byte of a small set, sixteen bytes at a time
// where SSE2 is available. One search replaces a memchr per byte kind, which
// costs more on the short texts of dictionary entries than it saves.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quillix::render {

class ByteSet {
 public:
  static constexpr std::size_t kMax = 8;

  // `bytes` holds at most kMax bytes.
  constexpr explicit ByteSet(std::string_view bytes) : count_(bytes.size()) {
    for (std::size_t k = 0; k < count_; ++k) bytes_[k] = bytes[k];
  }

  bool contains(char c) const {
    for (std::size_t k = 0; k < count_; ++k)
      if (bytes_[k] == c) return true;
    return false;
  }

  // The first position >= from whose byte is in the set, or npos.
  std::size_t find(std::string_view text, std::size_t from) const {
#if defined(__SSE2__)
    // The comparisons are unrolled for two, four or eight bytes; a smaller
    // set repeats its first byte.
    if (count_ == 0) return std::string_view::npos;
    if (count_ <= 2) return findWith<2>(text, from);
    if (count_ <= 4) return findWith<4>(text, from);
    return findWith<8>(text, from);
#else
    for (std::size_t i = from; i < text.size(); ++i)
      if (contains(text[i])) return i;
    return std::string_view::npos;
#endif
  }

 private:
#if defined(__SSE2__)
  template <std::size_t N>
  std::size_t findWith(std::string_view text, std::size_t from) const {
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
    // The last few bytes, copied so that nothing past the text is read; the
    // mask drops the padding.
    char tail[16] = {};
    std::memcpy(tail, text.data() + i, text.size() - i);
    const unsigned mask = hits(tail) & ((1u << (text.size() - i)) - 1);
    return mask == 0 ? std::string_view::npos : i + std::countr_zero(mask);
  }
#endif

  std::array<char, kMax> bytes_{};
  std::size_t count_;
};

}  // namespace quillix::render
