// Random argument lists against every option set of the console (the global
// one and each command's). Checks what a user sees and what the command gets:
// a failure prints its message and then the listing, a help request only the
// listing, and the listing has its header and two lines per option; after a
// success, the values written back as --name=value arguments parse to the
// same values and the same remaining arguments, and the readers of the values
// (output mode, timeout, database path) take whatever was given.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "check.h"
#include "cli/flags.h"
#include "cli/option_sets.h"
#include "cli/output.h"
#include "config/config.h"
#include "ops/operations.h"

namespace {

using namespace quillix;
using namespace quillix::cli;

using fuzz::Check;

using Value = std::variant<std::string, std::int64_t, bool>;

// The global set, then one set per command of the table.
std::vector<const ops::Operation*> Commands() {
  std::vector<const ops::Operation*> out = {nullptr};
  for (const ops::Operation& op : ops::Operations())
    if (op.on(ops::kConsole)) out.push_back(&op);
  return out;
}

const ops::RunDefaults kDefaults{.group = "ko-en",
                                 .limit = 20,
                                 .output = "json",
                                 .release_api = "https://example.invalid/releases/latest"};

// One option set as a command declares it, its messages going to a buffer.
class Set {
 public:
  explicit Set(const ops::Operation* op) : name_(op ? std::string(op->name) : "quillix") {
    out_ = open_memstream(&buf_, &len_);
    fs_ = std::make_unique<FlagSet>(name_, out_);
    set_.emplace(*fs_, op ? op->params : ops::GlobalOptions(), kDefaults);
  }
  ~Set() {
    set_.reset();
    fs_.reset();
    std::fclose(out_);
    std::free(buf_);
  }
  FlagSet& fs() { return *fs_; }
  const std::vector<OptionSet::Option>& options() const { return set_->options(); }
  const OptionSet& set() const { return *set_; }
  std::string Printed() {
    std::fflush(out_);
    return std::string(buf_, len_);
  }
  std::vector<Value> Values() const {
    std::vector<Value> v;
    for (const OptionSet::Option& o : options()) std::visit([&](auto* p) { v.emplace_back(*p); }, o.value);
    return v;
  }
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  char* buf_ = nullptr;
  std::size_t len_ = 0;
  std::FILE* out_ = nullptr;
  std::unique_ptr<FlagSet> fs_;
  std::optional<OptionSet> set_;
};

// "Usage of <name>:" and then two lines per option.
void CheckListing(Set& set) {
  const std::string listing = set.fs().Listing();
  Check(listing.starts_with("Usage of " + set.name() + ":\n"), "listing header", listing);
  std::size_t lines = 0;
  for (char c : listing) lines += c == '\n';
  Check(listing.ends_with('\n') && lines == 1 + 2 * set.options().size(), "listing lines", listing);
}

constexpr std::string_view kMessages[] = {"flag provided but not defined: -", "flag needs an argument: -",
                                          "invalid value ", "invalid boolean value ", "bad flag syntax: "};

void CheckFailure(Set& set, const Error& e) {
  const std::string listing = set.fs().Listing();
  const std::string printed = set.Printed();
  if (e.kind() == ErrorKind::kHelpRequested) {
    Check(e.message() == "flag: help requested", "help message", e.message());
    Check(printed == listing, "help prints other than the listing", printed);
    return;
  }
  bool known = false;
  for (std::string_view m : kMessages) known = known || e.message().starts_with(m);
  Check(known, "unknown failure message", e.message());
  Check(printed == e.message() + "\n" + listing, "failure prints other than message and listing", printed);
}

std::string Written(const Value& v) {
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  if (const auto* i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
  return std::get<bool>(v) ? "true" : "false";
}

// The values and remaining arguments of a successful parse, written back as
// --name=value arguments and "--", must parse to the same.
void CheckRoundTrip(const ops::Operation* op, Set& set) {
  Check(set.Printed().empty(), "success prints", set.Printed());
  const std::vector<Value> values = set.Values();
  std::vector<std::string> args;
  for (std::size_t k = 0; k < values.size(); ++k)
    args.push_back("--" + std::string(set.options()[k].param->option) + "=" + Written(values[k]));
  args.push_back("--");
  args.insert(args.end(), set.fs().Args().begin(), set.fs().Args().end());
  Set again(op);
  const Status st = again.fs().Parse(args);
  Check(st.has_value(), "written-back values fail", st ? "" : st.error().message());
  Check(again.Values() == values, "written-back values differ");
  Check(again.fs().Args() == set.fs().Args(), "remaining arguments differ");
}

// What the commands do next with the values.
void ReadValues(const Set& set) {
  const ops::Args values = set.set().Values();
  for (const OptionSet::Option& o : set.options()) {
    const std::string_view name = o.param->name;
    if (name == "output") (void)ParseOutputMode(values.Text(name));
    if (o.param->type == ops::Type::kSeconds) Check(values.Duration(name).count() > 0, "timeout");
    if (name == "db") {
      if (auto p = config::AbsPath(values.Text(name)))
        Check(p->starts_with('/'), "database path not absolute", *p);
    }
  }
  (void)set.set().Check(set.name());
}

// The arguments: the input split at NUL bytes, which no argument can hold.
std::vector<std::string> Arguments(std::string_view bytes) {
  std::vector<std::string> args;
  while (!bytes.empty()) {
    const std::size_t end = std::min(bytes.find('\0'), bytes.size());
    args.emplace_back(bytes.substr(0, end));
    bytes.remove_prefix(std::min(end + 1, bytes.size()));
  }
  return args;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const std::vector<const ops::Operation*> commands = Commands();
  const ops::Operation* op = commands[data[0] % commands.size()];
  const std::vector<std::string> args =
      Arguments(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  Set set(op);
  CheckListing(set);
  const Status st = set.fs().Parse(args);
  if (!st) {
    CheckFailure(set, st.error());
    return 0;
  }
  const auto& rest = set.fs().Args();
  Check(rest.size() <= args.size() && std::equal(rest.rbegin(), rest.rend(), args.rbegin()),
        "remaining arguments not a tail of the input");
  CheckRoundTrip(op, set);
  ReadValues(set);
  return 0;
}
