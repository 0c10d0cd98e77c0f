/*
 * Options are registered first, each with a default that also fixes its type, and the caller keeps
 * the returned pointer. Parse then stores what it reads in that same storage, one option per
 * ParseOne call, until an argument ends the options.
 */
#include "cli/flags.h"

#include "base/strconv.h"

namespace quillix::cli {

namespace {

void Write(std::FILE* f, const std::string& s) { std::fwrite(s.data(), 1, s.size(), f); }

}  // namespace

FlagSet::FlagSet(std::string name, std::FILE* output) : name_(std::move(name)), output_(output) {}

std::string* FlagSet::String(const std::string& name, std::string def, std::string help) {
  // The pointer returned below leads into a map node, which stays in place as further options are
  // added. Registering a name again replaces its value, default and help.
  Flag& f = flags_[name] = Flag{def, def, std::move(help)};
  return &std::get<std::string>(f.value);
}

std::int64_t* FlagSet::Int(const std::string& name, std::int64_t def, std::string help) {
  Flag& f = flags_[name] = Flag{def, def, std::move(help)};
  return &std::get<std::int64_t>(f.value);
}

bool* FlagSet::Bool(const std::string& name, bool def, std::string help) {
  Flag& f = flags_[name] = Flag{def, def, std::move(help)};
  return &std::get<bool>(f.value);
}

std::string FlagSet::Listing() const {
  std::string out = "Usage of " + name_ + ":\n";
  for (const auto& [name, f] : flags_) {
    out += "  -" + name;
    std::string def;
    // Reads the default, not the value, so the listing is the same before and after parsing.
    // Defaults of "", 0 and false are not shown.
    if (const auto* s = std::get_if<std::string>(&f.def)) {
      out += " string";
      if (!s->empty()) def = " (default " + Quote(*s) + ")";
    } else if (const auto* i = std::get_if<std::int64_t>(&f.def)) {
      out += " int";
      if (*i != 0) def = " (default " + std::to_string(*i) + ")";
    } else if (std::get<bool>(f.def)) {
      def = " (default true)";
    }
    out += "\n    \t" + f.help + def + "\n";
  }
  return out;
}

Error FlagSet::Failf(std::string message) const {
  Write(output_, message + "\n");
  Write(output_, Listing());
  return Error(std::move(message));
}

Status FlagSet::Parse(const std::vector<std::string>& args) {
  std::size_t i = 0;
  bool done = false;
  while (i < args.size() && !done) {
    if (auto st = ParseOne(args, i, done); !st) return st;
  }
  // Reached only on success: a failed parse leaves rest_ as it was, though options read before the
  // failure keep their new values.
  rest_.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
  return {};
}

// Reads the option at args[i], advancing i past it and its value; sets done
// when options end there.
Status FlagSet::ParseOne(const std::vector<std::string>& args, std::size_t& i, bool& done) {
  const std::string& s = args[i];
  // An empty word, a lone "-" or a word without a leading minus ends the options; i stays on it,
  // so it becomes the first of the remaining arguments.
  if (s.size() < 2 || s[0] != '-') {
    done = true;
    return {};
  }
  std::size_t minuses = 1;
  if (s[1] == '-') {
    minuses = 2;
    if (s.size() == 2) {  // "--" ends the options and is dropped
      ++i;
      done = true;
      return {};
    }
  }
  std::string name = s.substr(minuses);
  if (name.empty() || name[0] == '-' || name[0] == '=')
    return std::unexpected(Failf("bad flag syntax: " + s));
  // From here args[i] is the word after the option, which may be its value.
  ++i;

  std::string value;
  bool has_value = false;
  // Only the first "=" splits: "-a=b=c" gives a the value "b=c", and "-a=" counts as an empty
  // value given.
  if (auto eq = name.find('='); eq != std::string::npos) {
    value = name.substr(eq + 1);
    name.resize(eq);
    has_value = true;
  }

  auto it = flags_.find(name);
  if (it == flags_.end()) {
    // Tested only after the lookup, so a set may define its own "help" or "h".
    if (name == "help" || name == "h") {
      Write(output_, Listing());
      return Fail("flag: help requested", ErrorKind::kHelpRequested);
    }
    return std::unexpected(Failf("flag provided but not defined: -" + name));
  }
  Flag& f = it->second;

  if (auto* b = std::get_if<bool>(&f.value)) {
    // A bool never takes the next word: in "-force false" the option becomes true and "false" ends
    // the options.
    if (!has_value) {
      *b = true;
      return {};
    }
    auto parsed = ParseBool(value);
    if (!parsed)
      return std::unexpected(
          Failf("invalid boolean value " + Quote(value) + " for -" + name + ": parse error"));
    *b = *parsed;
    return {};
  }

  // The next word is taken whatever it looks like, so "-limit -5" reads -5 and "-out -force" gives
  // out the text "-force".
  if (!has_value && i < args.size()) {
    value = args[i++];
    has_value = true;
  }
  if (!has_value) return std::unexpected(Failf("flag needs an argument: -" + name));

  if (auto* str = std::get_if<std::string>(&f.value)) {
    *str = value;
    return {};
  }
  auto parsed = ParseInt(value);
  if (!parsed) {
    return std::unexpected(Failf("invalid value " + Quote(value) + " for flag -" + name + ": " +
                                 std::string(ParseIntErrorText(parsed.error()))));
  }
  std::get<std::int64_t>(f.value) = *parsed;
  return {};
}

}  // namespace quillix::cli
