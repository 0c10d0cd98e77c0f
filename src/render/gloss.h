// A gloss of a text in every output mode: rich and plain an interlinear
// gloss (each line of the text, under it each word with its headword and
// the first sense of its definition), md a table, json and xml one record
// per word (surface, forms, entries as the lookup records). The console
// writes a long text piece by piece, so each document comes in three
// calls: its head, the words of each line, its tail.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "base/json_writer.h"
#include "base/xml_writer.h"
#include "lookup/gloss.h"
#include "render/output_mode.h"

namespace quillix::render {

// The first sense of a plain-form definition on one line: the first line
// that is no part-of-speech label and no example, without the headword
// it may repeat, its sense number or the senses after it.
std::string FirstSense(std::string_view plain_definition, std::string_view headword);

struct GlossStyle {
  OutputMode mode = OutputMode::kPlain;
  bool colour = true;       // rich only: colour sequences (off for NO_COLOR)
  std::size_t columns = 0;  // rich and plain: lines cut to this width; 0 = not cut
};

// Writes one gloss document into `out`, which the caller empties whenever
// it has written what is there.
class GlossWriter {
 public:
  GlossWriter(std::string& out, GlossStyle style);
  void Head();
  // One line of the text and its words (views into any storage).
  void Line(std::string_view line, std::span<const lookup::GlossWord> words);
  void Tail();

 private:
  std::string& out_;
  GlossStyle style_;
  JsonWriter json_;
  XmlWriter xml_;
};

}  // namespace quillix::render
