// The twelve patterns of definition layout. Each is compiled once, on first
// use, and then shared read-only by every thread (RE2 matching is thread-safe
// on a const object).
#pragma once

namespace re2 {
class RE2;
}

namespace quillix::render {

// Tag patterns: they see the raw text byte by byte (see layout_patterns.cpp).
const re2::RE2& lineBreakTagRe();  // (?i)<br\s*/?>
const re2::RE2& boldOpenTagRe();   // (?i)<b[^>]*>
const re2::RE2& boldCloseTagRe();  // (?i)</b>
const re2::RE2& anyTagRe();        // (?i)<[^>]+>
const re2::RE2& spaceRunRe();      // [ \t]+
const re2::RE2& cdataEndRe();      // \]\]\s*>

// Sub-entry and sentence patterns: code points of valid UTF-8 text.
const re2::RE2& sentenceSubEntryRe();  // ([.!?])\s*(heading)
const re2::RE2& squareSubEntryRe();    // ▫\s*(word)(number label)
const re2::RE2& sentenceEndRe();       // ([.?])\s+
const re2::RE2& sentenceDigitRe();     // ([.?])([0-9])
const re2::RE2& subEntryLineRe();      // \n(heading)
const re2::RE2& subEntryHeadRe();      // ^(word number)(label), per line

}  // namespace quillix::render
