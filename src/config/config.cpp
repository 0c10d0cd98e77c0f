/*
 * Load builds Settings in layers: built-in defaults first, then the chosen INI file, with the
 * caller's hint beating the file's path and QUILLIX_FORMS its forms value. ReadIni only collects
 * raw strings through the OnIniValue callback; Load and FormsSetting check them afterwards.
 * Without a file a hint is enough, but with neither a hint nor a path in the file loading fails.
 */
#include "config/config.h"

#include <ini.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <optional>

#include "base/path.h"
#include "base/strconv.h"
#include "base/utf8.h"
#include "ops/defaults.h"

namespace quillix::config {

namespace {

constexpr const char* kDefaultGroup = "ko-en";
constexpr const char* kPathRequired =
    "database path is required: set --db (file or directory), QUILLIX_DB_PATH, or [database].path in config";

// An absent key stays nullopt, while a key with no value is an empty string. The path needs no
// such difference, as both mean that none was given.
struct IniValues {
  std::string path;
  std::optional<std::string> default_group;
  std::optional<std::string> default_limit;
  std::optional<std::string> forms;
};

// Returning 1 tells ini_parse to go on, so unknown sections and keys are skipped; a key given
// twice keeps its last value.
int OnIniValue(void* user, const char* section, const char* name, const char* value) {
  auto* v = static_cast<IniValues*>(user);
  const std::string_view s(section), n(name);
  if (s == "database" && n == "path") v->path = value;
  if (s == "search" && n == "default_group") v->default_group = value;
  if (s == "search" && n == "default_limit") v->default_limit = value;
  if (s == "search" && n == "forms") v->forms = value;
  return 1;
}

Result<IniValues> ReadIni(const std::string& file, const struct stat& st) {
  // Opening a directory for reading can succeed and then look like an empty file, so it is refused
  // first.
  if (S_ISDIR(st.st_mode)) return Wrap("load ini config", Error("read " + file + ": is a directory"));
  IniValues values;
  const int rc = ini_parse(file.c_str(), OnIniValue, &values);
  if (rc == -1) return Wrap("load ini config", Error("open " + file + ": " + ErrnoText(errno)));
  if (rc == -2) return Wrap("load ini config", Error("out of memory"));
  if (rc > 0) return Wrap("load ini config", Error(file + ": syntax error on line " + std::to_string(rc)));
  return values;
}

std::string ChooseConfigFile(const std::string& given) {
  if (!given.empty()) return given;
  if (const char* env = std::getenv("QUILLIX_CONFIG"); env && *env) return env;
  return "config.ini";
}

// The forms switch: $QUILLIX_FORMS when set, else the file's value, else on.
Result<bool> FormsSetting(const std::optional<std::string>& file_value) {
  std::string where = "QUILLIX_FORMS";
  std::string value;
  if (const char* env = std::getenv("QUILLIX_FORMS"); env && *env) {
    value = env;
  } else if (file_value) {
    where = "[search] forms";
    // A forms key with no value gets here too and is rejected below, unlike an empty variable,
    // which counts as unset.
    value = *file_value;
  } else {
    return true;
  }
  const std::string word = utf8::ToLower(utf8::TrimSpace(value));
  if (word == "on" || word == "true" || word == "yes" || word == "1") return true;
  if (word == "off" || word == "false" || word == "no" || word == "0") return false;
  return Fail("invalid " + where + " value " + Quote(value) + ": want on or off");
}

}  // namespace

Result<std::string> AbsPath(const std::string& path) {
  auto abs = AbsolutePath(path, false);
  if (!abs) return Wrap("resolve database path", abs.error());
  return abs;
}

Result<Settings> Load(const std::string& config_path, const std::string& db_hint) {
  const std::string file = ChooseConfigFile(config_path);
  const std::string hint(utf8::TrimSpace(db_hint));
  Settings out{.db_path = "", .default_group = kDefaultGroup, .default_limit = ops::kDefaultLimit};

  struct stat st;
  if (stat(file.c_str(), &st) != 0) {
    // Only ENOENT means that there is no file; a denied directory, for one, is reported instead of
    // falling back to the defaults.
    if (errno != ENOENT) return Wrap("stat config", Error("stat " + file + ": " + ErrnoText(errno)));
    if (hint.empty()) return Fail(kPathRequired);
    auto abs = AbsPath(hint);
    if (!abs) return Fail(abs.error());
    out.db_path = *abs;
    auto forms = FormsSetting(std::nullopt);
    if (!forms) return Fail(forms.error());
    out.forms = *forms;
    return out;
  }

  auto ini = ReadIni(file, st);
  if (!ini) return Fail(ini.error());
  std::string path = hint.empty() ? std::string(utf8::TrimSpace(ini->path)) : hint;
  if (path.empty()) return Fail(kPathRequired);
  if (ini->default_group && !ini->default_group->empty()) out.default_group = *ini->default_group;
  if (ini->default_limit) {
    // Text that is no number, 0 and negatives keep the built-in limit without an error: 25 is
    // taken, -3 is not.
    if (auto n = ParseInt(*ini->default_limit); n && *n > 0) out.default_limit = *n;
  }
  auto forms = FormsSetting(ini->forms);
  if (!forms) return Fail(forms.error());
  out.forms = *forms;
  // A relative path from the file also starts at the working directory, not at the file's own.
  auto abs = AbsPath(path);
  if (!abs) return Fail(abs.error());
  out.db_path = *abs;
  return out;
}

}  // namespace quillix::config
