#include "download/release_parse.h"

#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "download/json_text.h"

namespace quillix::download {

namespace {

// The part of a document that is read: one list under a top-level key, and
// of each object in it, some members; an object without a text for each
// required member is skipped by the reader anyway.
struct Wanted {
  std::string_view list;
  std::initializer_list<std::string_view> members;
  std::initializer_list<std::string_view> required;
};

bool Names(std::initializer_list<std::string_view> names, std::string_view key) {
  for (const std::string_view n : names)
    if (key == n) return true;
  return false;
}

// Builds, while parsing, only what `wanted` names: the top-level object with
// the list, and of the list (when it is an array) the objects that have
// their required members, each with its wanted members that are scalars,
// which are all that is read as text or numbers. Everything else is checked
// for syntax and dropped at once. A GitHub release description carries far
// more than its assets' names and addresses, and a full tree of a document
// costs several times its size (dozens of times for one of many small values).
// The result reads as a full tree of the document would.
class WantedSax : public nlohmann::json_sax<nlohmann::json> {
 public:
  explicit WantedSax(const Wanted& wanted) : wanted_(wanted) {}

  bool null() override { return Scalar(nullptr); }
  bool boolean(bool v) override { return Scalar(v); }
  bool number_integer(number_integer_t v) override { return Scalar(v); }
  bool number_unsigned(number_unsigned_t v) override { return Scalar(v); }
  bool number_float(number_float_t v, const string_t&) override { return Scalar(v); }
  bool string(string_t& v) override { return Scalar(std::move(v)); }
  bool binary(binary_t&) override { return Scalar(nullptr); }  // not in JSON text
  bool start_object(std::size_t) override { return Open(true); }
  bool start_array(std::size_t) override { return Open(false); }
  bool end_object() override { return Close(); }
  bool end_array() override { return Close(); }
  bool key(string_t& k) override {
    if (!stack_.empty() && (stack_.back() == Role::kRoot || stack_.back() == Role::kItem))
      key_ = std::move(k);
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    error_ = e.what();
    return false;
  }

  nlohmann::json doc_;     // null until the root is known to be an object
  std::string root_type_;  // of a root that is not an object or null
  std::string error_;

 private:
  enum class Role { kRoot, kList, kItem, kSkip };

  bool Scalar(nlohmann::json v) {
    if (stack_.empty()) {
      if (!v.is_null()) root_type_ = v.type_name();
    } else if (stack_.back() == Role::kRoot && key_ == wanted_.list) {
      doc_[key_] = std::move(v);
    } else if (stack_.back() == Role::kItem && Names(wanted_.members, key_)) {
      item_[key_] = std::move(v);
    }
    return true;
  }

  bool Open(bool object) {
    Role role = Role::kSkip;
    if (stack_.empty()) {
      if (object) {
        doc_ = nlohmann::json::object();
        role = Role::kRoot;
      } else {
        root_type_ = "array";
      }
    } else if (stack_.back() == Role::kRoot && key_ == wanted_.list) {
      doc_[key_] = object ? nlohmann::json::object() : nlohmann::json::array();
      role = object ? Role::kSkip : Role::kList;
    } else if (stack_.back() == Role::kList && object) {
      item_ = nlohmann::json::object();
      role = Role::kItem;
    } else if (stack_.back() == Role::kItem && Names(wanted_.members, key_)) {
      item_.erase(key_);  // a tree would hold the container here, which reads as no text
    }
    stack_.push_back(role);
    return true;
  }

  bool Close() {
    const Role role = stack_.back();
    stack_.pop_back();
    if (role != Role::kItem) return true;
    for (const std::string_view r : wanted_.required)
      if (MemberText(item_, r).empty()) return true;
    doc_[wanted_.list].push_back(std::move(item_));
    return true;
  }

  const Wanted& wanted_;
  std::vector<Role> stack_;
  std::string key_;
  nlohmann::json item_;
};

// Decodes a document that must be a JSON object, keeping what `wanted`
// names; the literal null gives an empty object.
Result<nlohmann::json> DecodeObject(std::string_view body, const Wanted& wanted) {
  WantedSax sax(wanted);
  if (!nlohmann::json::sax_parse(body, &sax)) {
    std::string_view what = sax.error_;
    // "[json.exception.parse_error.101] parse error at ..." without the tag.
    if (const auto close = what.find("] "); !what.empty() && what[0] == '[' && close != what.npos) {
      what.remove_prefix(close + 2);
    }
    return Fail(std::string(what));
  }
  if (!sax.root_type_.empty()) return Fail("cannot decode a JSON " + sax.root_type_ + " as an object");
  if (sax.doc_.is_null()) return nlohmann::json::object();
  return std::move(sax.doc_);
}

}  // namespace

Result<ReleaseListing> ParseReleaseResponse(std::string_view body) {
  auto doc = DecodeObject(
      body, {"assets", {"name", "browser_download_url", "size", "digest"}, {"name", "browser_download_url"}});
  if (!doc) return Wrap("decode latest release response", doc.error());
  auto listing = ReadReleaseAssets(*doc);
  if (!listing) return Fail("release response has no assets list");
  return std::move(*listing);
}

Result<MetadataMap> ParseReleaseMetadata(std::string_view body) {
  auto doc = DecodeObject(body, {"dictionaries",
                                 {"source_dict", "asset_name", "word_count", "direction", "description"},
                                 {"source_dict"}});
  if (!doc) return Fail(doc.error());
  auto records = ReadMetadataRecords(*doc);
  if (!records) return Fail("metadata.json has no dictionaries array");
  return std::move(*records);
}

}  // namespace quillix::download
