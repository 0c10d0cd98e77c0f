#include "download/release.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/utf8.h"

namespace quillix::download {

namespace {

// Digits and exponent of the shortest scientific form: "1.25e+03" gives
// ("125", 3).
void ShortestDigits(double v, std::string& digits, int& exponent) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  const std::string_view s(buf, r.ptr);
  const std::size_t e = s.find('e');
  for (char c : s.substr(0, e))
    if (c != '.') digits.push_back(c);
  std::from_chars(s.data() + e + (s[e + 1] == '+' ? 2 : 1), s.data() + s.size(), exponent);
}

std::string ExponentForm(const std::string& digits, int exponent) {
  std::string out(1, digits[0]);
  if (digits.size() > 1) out.append(".").append(digits, 1);
  out.append(exponent < 0 ? "e-" : "e+");
  const int mag = exponent < 0 ? -exponent : exponent;
  if (mag < 10) out.push_back('0');
  return out + std::to_string(mag);
}

std::string DecimalForm(const std::string& digits, int exponent) {
  const int point = exponent + 1;  // digits before the decimal point
  if (point <= 0) return "0." + std::string(-point, '0') + digits;
  if (static_cast<std::size_t>(point) >= digits.size()) {
    return digits + std::string(point - digits.size(), '0');
  }
  return digits.substr(0, point) + "." + digits.substr(point);
}

}  // namespace

std::string NumberText(double v) {
  if (v == 0) return std::signbit(v) ? "-0" : "0";
  std::string sign = v < 0 ? "-" : "";
  std::string digits;
  int exponent = 0;
  ShortestDigits(std::fabs(v), digits, exponent);
  if (exponent < -4 || exponent >= 6) return sign + ExponentForm(digits, exponent);
  return sign + DecimalForm(digits, exponent);
}

std::string MemberText(const nlohmann::json& object, std::string_view key) {
  const auto it = object.find(key);
  if (it == object.end()) return "";
  switch (it->type()) {
    case nlohmann::json::value_t::string:
      return std::string(utf8::TrimSpace(it->get_ref<const std::string&>()));
    case nlohmann::json::value_t::boolean:
      return it->get<bool>() ? "true" : "false";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float:
      return NumberText(it->get<double>());
    default:
      return "";
  }
}

std::int64_t MemberWhole(const nlohmann::json& object, std::string_view key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_number()) return 0;
  const double v = std::trunc(it->get<double>());
  constexpr double kLimit = 9223372036854775808.0;  // 2^63
  if (v >= kLimit) return std::numeric_limits<std::int64_t>::max();
  if (v < -kLimit) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(v);
}

namespace {

bool IsMetadataFile(std::string_view name) {
  const std::string lower = utf8::ToLower(name);
  return lower == "metadata.json" || lower.ends_with("/metadata.json");
}

ReleaseMetadata ReadRecord(const nlohmann::json& item, const std::string& source_dict) {
  return ReleaseMetadata{
      .source_dict = source_dict,
      .direction = MemberText(item, "direction"),
      .word_count = MemberWhole(item, "word_count"),
      .description = MemberText(item, "description"),
  };
}

}  // namespace

std::optional<ReleaseListing> ReadReleaseAssets(const nlohmann::json& doc) {
  const auto list = doc.find("assets");
  if (list == doc.end() || !list->is_array()) return std::nullopt;

  ReleaseListing out;
  for (const auto& item : *list) {
    if (!item.is_object()) continue;
    ReleaseAsset asset{
        .name = MemberText(item, "name"),
        .download_url = MemberText(item, "browser_download_url"),
        .size_bytes = MemberWhole(item, "size"),
        .digest = MemberText(item, "digest"),
    };
    if (asset.name.empty() || asset.download_url.empty()) continue;
    if (IsMetadataFile(asset.name)) out.metadata_url = asset.download_url;
    out.assets.push_back(std::move(asset));
  }
  std::stable_sort(out.assets.begin(), out.assets.end(),
                   [](const ReleaseAsset& a, const ReleaseAsset& b) { return a.name < b.name; });
  return out;
}

std::optional<MetadataMap> ReadMetadataRecords(const nlohmann::json& doc) {
  const auto list = doc.find("dictionaries");
  if (list == doc.end() || !list->is_array()) return std::nullopt;

  MetadataMap out;
  for (const auto& item : *list) {
    if (!item.is_object()) continue;
    const std::string source_dict = MemberText(item, "source_dict");
    if (source_dict.empty()) continue;
    std::string asset_name = MemberText(item, "asset_name");
    if (asset_name.empty()) asset_name = source_dict + ".zip";
    out.insert_or_assign(std::move(asset_name), ReadRecord(item, source_dict));
  }
  return out;
}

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
