// Running text cut into the words a gloss looks up, and a stream of text
// cut into lines of bounded size.
//
// A word is a run of letters and combining marks of one script family
// (Hangul, or anything else: "USB를" is USB and 를), with an apostrophe or a
// hyphen kept between two letters (don't, well-known). Numbers,
// punctuation, symbols, controls and invalid UTF-8 separate words; markup
// is passed over: a tag (<b>, </p>, <!-- -->) and a character reference
// (&amp;, &#44032;) on the line, and a web address (http://..., www....) up
// to the next white space. A word is a view into the text it was found in.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quillix::lookup {

// The longest word looked up; a longer run of letters is skipped (no
// headword is that long) and counted.
inline constexpr std::size_t kMaxWordBytes = 256;

struct TextWords {
  std::vector<std::string_view> words;  // in text order
  std::size_t long_words = 0;           // runs over kMaxWordBytes, skipped
  std::size_t invalid_bytes = 0;        // bytes that are not UTF-8
};

// The words of `text` (a line or any part of one).
TextWords SplitWords(std::string_view text);

// Cuts a byte stream into lines of at most kMaxLineBytes, holding no more
// than that (and one read) at once. A longer line is given in pieces, each
// cut after white space, else after a character that is no letter, so that
// no word is split; a run of letters longer than a piece is dropped (it is
// no word) and counted. Line ends (LF, CRLF) are not part of a line.
class LineCutter {
 public:
  static constexpr std::size_t kMaxLineBytes = 64 * 1024;

  // Adds bytes; `emit(std::string_view line)` is called for every line
  // complete so far.
  template <class Emit>
  void Feed(std::string_view bytes, Emit&& emit) {
    pending_.append(bytes);
    std::string_view line;
    while (Next(false, line)) emit(line);
    Compact();
  }
  // The rest, at the end of the stream.
  template <class Emit>
  void Finish(Emit&& emit) {
    std::string_view line;
    while (Next(true, line)) emit(line);
    pending_.clear();
    start_ = 0;
    dropping_ = false;
  }

  std::size_t dropped_runs() const { return dropped_runs_; }

 private:
  bool Next(bool at_end, std::string_view& line);
  void Compact();

  std::string pending_;
  std::size_t start_ = 0;  // where the unread part of pending_ begins
  bool dropping_ = false;  // inside a run of letters too long for a line
  std::size_t dropped_runs_ = 0;
};

}  // namespace quillix::lookup
