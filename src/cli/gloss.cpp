// gloss: a text from --text or standard input, read as a stream, each line
// written with the gloss of its words as soon as it is looked up. Memory
// stays bounded whatever the text: a line is held in pieces of at most
// LineCutter::kMaxLineBytes, the output is written every few lines and the
// cache of words looked up has a bound of its own.
#include "lookup/gloss.h"

#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/option_sets.h"
#include "cli/output.h"
#include "cli/text_input.h"
#include "lookup/words.h"
#include "render/gloss.h"

namespace quillix::cli {

namespace {

constexpr std::size_t kReadSize = 64 * 1024;
constexpr std::size_t kFlushSize = 64 * 1024;

std::string Plural(std::size_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

}  // namespace

Status RunGloss(const Invocation& in) {
  auto parsed = ParseOptions(in.op, in.args, in.defaults);
  if (!parsed) return Fail(std::move(parsed.error()));
  const OutputMode mode = *ParseOutputMode(parsed->values.Text("output"));
  const std::string& text = parsed->values.Text("text");
  // A lone "-" names standard input, as --text - does.
  if (!parsed->rest.empty() && parsed->rest != std::vector<std::string>{"-"})
    return Fail("gloss takes its text from --text or standard input, not from arguments (--text \"...\")");
  const bool from_stdin = text.empty() || text == "-";
  if (from_stdin && isatty(STDIN_FILENO) == 1)
    return Fail("gloss requires --text or a text on standard input");

  lookup::Glosser glosser(in.service->store(), {.group = in.defaults.group,
                                                .source_prefix = in.defaults.source_prefix,
                                                .forms = in.service->forms(),
                                                .forms_wait = in.service->forms_wait()});
  std::string out;
  render::GlossWriter writer(out, {.mode = mode, .colour = ColourWanted(), .columns = StdoutColumns()});
  writer.Head();
  Status failed;
  std::size_t long_words = 0, invalid_bytes = 0;
  bool any_word = false, any_entry = false;
  auto gloss_line = [&](std::string_view line) {
    if (!failed) return;
    lookup::TextWords words = lookup::SplitWords(line);
    long_words += words.long_words;
    invalid_bytes += words.invalid_bytes;
    // Each line under a deadline of its own: a long text may take longer
    // than one lookup's --timeout.
    const Context ctx = Context::WithTimeout(*in.stop, in.defaults.timeout);
    auto glossed = glosser.LookAll(ctx, words.words);
    ctx.Cancel();
    if (!glossed) {
      failed = Fail(std::move(glossed.error()));
      return;
    }
    any_word = any_word || !glossed->empty();
    any_entry = any_entry || std::ranges::any_of(*glossed, lookup::FoundEntry);
    writer.Line(line, *glossed);
    if (out.size() >= kFlushSize) {
      failed = WriteStdout(out);
      out.clear();
    }
  };

  lookup::LineCutter cutter;
  if (!from_stdin) {
    cutter.Feed(text, gloss_line);
  } else {
    std::string buf(kReadSize, '\0');
    while (failed) {
      auto n = ReadSome(STDIN_FILENO, in.stop_fd, buf.data(), buf.size());
      if (!n) return Fail(std::move(n.error()));
      if (*n == 0) break;
      cutter.Feed(std::string_view(buf.data(), *n), gloss_line);
    }
  }
  cutter.Finish(gloss_line);
  if (!failed) {
    (void)WriteStdout(out);  // what was glossed stays
    return failed;
  }
  writer.Tail();
  if (Status st = WriteStdout(out); !st) return st;
  if (any_word && !any_entry && in.service->forms())
    WriteStderr(UnknownGroupNote(*in.service, *in.ctx, in.defaults.group));
  long_words += cutter.dropped_runs();
  if (long_words > 0 || invalid_bytes > 0) {
    std::string note = "gloss skipped ";
    if (long_words > 0)
      note += Plural(long_words, "run of letters too long for a word", "runs of letters too long for a word");
    if (long_words > 0 && invalid_bytes > 0) note += " and ";
    if (invalid_bytes > 0)
      note += Plural(invalid_bytes, "byte that is not UTF-8", "bytes that are not UTF-8");
    WriteStderr(note + "\n");
  }
  return {};
}

}  // namespace quillix::cli
