#include "cli/option_sets.h"

#include "cli/output.h"

namespace quillix::cli {

GlobalOptions::GlobalOptions(FlagSet& fs)
    : config(fs.String("config", "", "INI config path")),
      db(fs.String("db", "", "SQLite DB path")),
      group(fs.String("group", "", "dictionary group")),
      limit(fs.Int("limit", 0, "result limit")),
      timeout(fs.Int("timeout", 60, "query timeout in seconds")),
      output(fs.String("output", "rich", OutputHelp())),
      source_prefix(fs.String("source-prefix", "", "filter by source_dict prefix")) {}

namespace {

std::string* TermOption(FlagSet& fs, lookup::Kind kind) {
  switch (kind) {
    case lookup::Kind::kExact:
      return fs.String("term", "", "headword");
    case lookup::Kind::kPrefix:
      return fs.String("term", "", "prefix term");
    case lookup::Kind::kMeaning:
      break;
  }
  return fs.String("query", "", "FTS query");
}

}  // namespace

LookupOptions::LookupOptions(FlagSet& fs, lookup::Kind kind, std::int64_t limit_default,
                             render::OutputMode output_default)
    : term(TermOption(fs, kind)) {
  if (kind == lookup::Kind::kMeaning) {
    fast = fs.Bool("fast", true, "fast FTS mode (default)");
    ranking = fs.Bool("ranking", false, "ranked FTS mode (slower, more precise)");
  }
  limit = fs.Int("limit", limit_default, "max results");
  output = fs.String("output", std::string(render::ModeName(output_default)), OutputHelp());
}

SuggestOptions::SuggestOptions(FlagSet& fs, std::int64_t limit_default, render::OutputMode output_default)
    : term(fs.String("term", "", "word to find near headwords of")),
      limit(fs.Int("limit", limit_default, "max suggestions")),
      output(fs.String("output", std::string(render::ModeName(output_default)), OutputHelp())) {}

GlossOptions::GlossOptions(FlagSet& fs, render::OutputMode output_default)
    : text(fs.String("text", "", "text to gloss (default: standard input)")),
      output(fs.String("output", std::string(render::ModeName(output_default)), OutputHelp())) {}

ServeOptions::ServeOptions(FlagSet& fs)
    : host(fs.String("host", "127.0.0.1", "bind host")), port(fs.Int("port", 8080, "bind port")) {}

McpOptions::McpOptions(FlagSet& fs)
    : name(fs.String("name", "quillix", "MCP server name")),
      version(fs.String("version", "0.1.0", "MCP server version")) {}

DownloadOptions::DownloadOptions(FlagSet& fs, std::string_view release_api_default)
    : list(fs.Bool("list", false, "list downloadable dictionaries from latest release")),
      name(fs.String(
          "name", "",
          "dictionary asset name or source_dict to download (for example, lingoes-naver-english-korean)")),
      out(fs.String("out", ".", "output directory for downloaded files")),
      extract(fs.Bool("extract", true, "extract .db files from the downloaded zip")),
      release_api(fs.String("release-api", std::string(release_api_default), "latest release API endpoint")) {
}

ImportOptions::ImportOptions(FlagSet& fs)
    : out(fs.String("out", "", "dictionary file to write (.db)")),
      group(fs.String("group", "ko-en", "dictionary group of the entries: SOURCE-TARGET languages")),
      source(
          fs.String("source", "", "source_dict of every input (default: the name each input gives itself)")),
      license(fs.String("license", "unknown", "license_tag of every entry")),
      force(fs.Bool("force", false, "replace an existing --out file")) {}

}  // namespace quillix::cli
