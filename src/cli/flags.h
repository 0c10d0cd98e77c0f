// A named option set: the parsing rules, messages and listing that every
// command of the program shares.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/error.h"

namespace quillix::cli {

class FlagSet {
 public:
  // Messages (errors and the listing) go to `output`.
  explicit FlagSet(std::string name, std::FILE* output = stdout);

  // The returned pointers stay valid for the life of the set.
  std::string* String(const std::string& name, std::string def, std::string help);
  std::int64_t* Int(const std::string& name, std::int64_t def, std::string help);
  bool* Bool(const std::string& name, bool def, std::string help);

  // Parses options from the front of args. On failure the message and the
  // listing are written to the output and the message is the error; a help
  // request writes only the listing and fails with "flag: help requested".
  Status Parse(const std::vector<std::string>& args);

  // The arguments left after the options.
  const std::vector<std::string>& Args() const { return rest_; }

  // "Usage of <name>:" and two lines per option, in name order.
  std::string Listing() const;

 private:
  struct Flag {
    std::variant<std::string, std::int64_t, bool> value;
    std::variant<std::string, std::int64_t, bool> def;
    std::string help;
  };
  Error Failf(std::string message) const;
  Status ParseOne(const std::vector<std::string>& args, std::size_t& i, bool& done);

  std::string name_;
  std::FILE* output_;
  std::map<std::string, Flag> flags_;
  std::vector<std::string> rest_;
};

}  // namespace quillix::cli
