#include "forms/hunspell_stems.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <hunspell.hxx>
#include <system_error>

#include "base/utf8.h"

namespace quillix::forms {

namespace {

bool IsUtf8Name(std::string_view encoding) {
  std::string name;
  for (const char c : encoding)
    if (c != '-' && c != '_') name.push_back(static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c));
  return name == "UTF8";
}

bool IsFile(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

// iconv between UTF-8 and a dictionary's 8-bit encoding, both ways. Used
// under the dictionary's lock only (an iconv descriptor keeps state).
class HunspellDictionary::Converter {
 public:
  static std::unique_ptr<Converter> Open(const std::string& encoding) {
    const iconv_t to = iconv_open(encoding.c_str(), "UTF-8");
    if (to == reinterpret_cast<iconv_t>(-1)) return nullptr;
    const iconv_t from = iconv_open("UTF-8", encoding.c_str());
    if (from == reinterpret_cast<iconv_t>(-1)) {
      iconv_close(to);
      return nullptr;
    }
    return std::unique_ptr<Converter>(new Converter(to, from));
  }
  ~Converter() {
    iconv_close(to_);
    iconv_close(from_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool ToDictionary(std::string_view in, std::string& out) const { return Run(to_, in, out); }
  bool FromDictionary(std::string_view in, std::string& out) const { return Run(from_, in, out); }

 private:
  Converter(iconv_t to, iconv_t from) : to_(to), from_(from) {}

  // False when `in` has a character the target encoding lacks, or is not
  // valid in the source encoding.
  static bool Run(iconv_t cd, std::string_view in, std::string& out) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
    out.assign(in.size() * 4 + 4, '\0');            // room for any 8-bit <-> UTF-8 text
    char* src = const_cast<char*>(in.data());
    std::size_t src_left = in.size();
    char* dst = out.data();
    std::size_t dst_left = out.size();
    if (iconv(cd, &src, &src_left, &dst, &dst_left) == static_cast<std::size_t>(-1)) return false;
    out.resize(out.size() - dst_left);
    return true;
  }

  iconv_t to_;
  iconv_t from_;
};

std::unique_ptr<HunspellDictionary> HunspellDictionary::Open(const std::string& dir, std::string_view name) {
  const std::string base = dir + "/" + std::string(name);
  const std::string aff = base + ".aff";
  const std::string dic = base + ".dic";
  // Hunspell itself reports a missing file on stderr; a missing language is
  // no error here.
  if (!IsFile(aff) || !IsFile(dic)) return nullptr;
  auto hunspell = std::make_unique<Hunspell>(aff.c_str(), dic.c_str());
  const std::string encoding = hunspell->get_dict_encoding();
  std::unique_ptr<Converter> converter;
  if (!IsUtf8Name(encoding)) {
    converter = Converter::Open(encoding);
    if (!converter) return nullptr;
  }
  return std::unique_ptr<HunspellDictionary>(
      new HunspellDictionary(std::move(hunspell), std::move(converter)));
}

HunspellDictionary::HunspellDictionary(std::unique_ptr<Hunspell> hunspell,
                                       std::unique_ptr<Converter> converter)
    : hunspell_(std::move(hunspell)), converter_(std::move(converter)) {}

HunspellDictionary::~HunspellDictionary() = default;

bool HunspellDictionary::ToDictionary(std::string_view word, std::string& out) const {
  if (!converter_) {
    out.assign(word);
    return true;
  }
  return converter_->ToDictionary(word, out);
}

bool HunspellDictionary::FromDictionary(const std::string& text, std::string& out) const {
  std::string utf8;
  if (converter_) {
    if (!converter_->FromDictionary(text, utf8)) return false;
  } else {
    utf8 = text;
  }
  auto nfc = utf8::Nfc(utf8);
  if (!nfc) return false;
  out = std::move(*nfc);
  return true;
}

std::vector<std::string> HunspellDictionary::Stems(std::string_view word) const {
  const std::lock_guard lock(mu_);
  std::string in;
  if (!ToDictionary(word, in)) return {};
  std::vector<std::string> out;
  for (const std::string& stem : hunspell_->stem(in)) {
    std::string text;
    if (FromDictionary(stem, text) && !text.empty() && std::ranges::find(out, text) == out.end())
      out.push_back(std::move(text));
  }
  return out;
}

std::vector<HunspellDictionary::Reading> HunspellDictionary::Readings(std::string_view word) const {
  const std::lock_guard lock(mu_);
  std::string in;
  if (!ToDictionary(word, in)) return {};
  std::vector<Reading> out;
  for (const std::string& analysis : hunspell_->analyze(in)) {
    std::string text;
    if (!FromDictionary(analysis, text)) continue;
    Reading reading;
    std::size_t i = 0;
    while (i < text.size()) {
      const std::size_t end = std::min(text.find(' ', i), text.size());
      const std::string_view field = std::string_view(text).substr(i, end - i);
      if (field.starts_with("st:"))
        reading.stem = field.substr(3);
      else if (!field.empty())
        reading.fields.emplace_back(field);
      i = end + 1;
    }
    if (!reading.stem.empty()) out.push_back(std::move(reading));
  }
  return out;
}

}  // namespace quillix::forms
