/*
 * Reads lines for an interactive prompt and keeps their history, through libedit when it loads at
 * run time and through plain read() calls otherwise. The constructor makes that choice once and
 * keeps it in `editing`, which ReadLine and Remember test before they touch a libedit pointer.
 * HistoryPath yields a path fit for the constructor; the empty string it returns on failure turns
 * off the history file but leaves line editing on. Interrupts arrive through the `interrupted`
 * callback, which is called without a null check.
 */
#include "cli/line_editor.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>

namespace quillix::cli {

namespace {

// libedit's readline interface, as libedit.so.2 exports it.
struct Libedit {
  char* (*readline)(const char*) = nullptr;
  int (*add_history)(const char*) = nullptr;
  int (*read_history)(const char*) = nullptr;
  int (*write_history)(const char*) = nullptr;
  void (*stifle_history)(int) = nullptr;
  void* handle = nullptr;

  bool Open() {
    // RTLD_NOW resolves the library's symbols here, so a library that cannot be linked fails at
    // this point and not in the middle of a prompt.
    handle = dlopen("libedit.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!handle) return false;
    readline = reinterpret_cast<char* (*)(const char*)>(dlsym(handle, "readline"));
    add_history = reinterpret_cast<int (*)(const char*)>(dlsym(handle, "add_history"));
    read_history = reinterpret_cast<int (*)(const char*)>(dlsym(handle, "read_history"));
    write_history = reinterpret_cast<int (*)(const char*)>(dlsym(handle, "write_history"));
    stifle_history = reinterpret_cast<void (*)(int)>(dlsym(handle, "stifle_history"));
    if (readline && add_history && read_history && write_history && stifle_history) return true;
    // The pointers found so far lead into the library being closed and must not be called any
    // more; the false result keeps `editing` false, which guards them.
    dlclose(handle);
    handle = nullptr;
    return false;
  }
};

// How many lines the history keeps.
constexpr int kHistoryLines = 1000;

// mkdir makes only the last part of a path, so the caller goes from the outer folder inwards. A
// path that already exists counts as success and keeps its mode.
bool MakeFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) return true;
  return false;
}

}  // namespace

struct LineEditor::Impl {
  std::string history;
  bool (*interrupted)();
  Libedit edit;
  bool editing = false;
};

LineEditor::LineEditor(std::string history, bool (*interrupted)()) : impl_(std::make_unique<Impl>()) {
  impl_->history = std::move(history);
  impl_->interrupted = interrupted;
  // libedit reads and shows characters of the locale: UTF-8 wherever the
  // environment names none.
  const char* ctype = std::setlocale(LC_CTYPE, "");
  if (!ctype || std::strcmp(ctype, "C") == 0 || std::strcmp(ctype, "POSIX") == 0)
    std::setlocale(LC_CTYPE, "C.UTF-8");
  impl_->editing = impl_->edit.Open();
  if (!impl_->editing) return;
  impl_->edit.stifle_history(kHistoryLines);
  if (!impl_->history.empty()) impl_->edit.read_history(impl_->history.c_str());
}

LineEditor::~LineEditor() = default;  // libedit stays loaded: it keeps state of the terminal

bool LineEditor::editing() const { return impl_->editing; }

LineEditor::Read LineEditor::ReadLine(const std::string& prompt, std::string& line) {
  line.clear();
  impl_->interrupted();  // forget an interrupt of the lookup before
  if (impl_->editing) {
    char* got = impl_->edit.readline(prompt.c_str());
    // Tested before `got`, so that an interrupt wins over both a line and an end of input; `got`
    // may be null here, which free() accepts.
    if (impl_->interrupted()) {
      std::free(got);
      return Read::kInterrupted;
    }
    if (!got) return Read::kEnd;
    line = got;
    std::free(got);
    return Read::kLine;
  }
  // Without libedit: the line as the terminal's own editing gives it.
  (void)!write(STDOUT_FILENO, prompt.data(), prompt.size());
  for (;;) {
    char c;
    // One byte at a time, so that nothing after the line end is taken from standard input.
    const ssize_t n = read(STDIN_FILENO, &c, 1);
    if (impl_->interrupted()) return Read::kInterrupted;
    if (n < 0 && errno == EINTR) continue;
    // Input that ends in "abc" without a line end still gives the line "abc"; the next call finds
    // nothing and gives kEnd. A read error other than EINTR counts as the end too.
    if (n <= 0) return line.empty() ? Read::kEnd : Read::kLine;
    if (c == '\n') return Read::kLine;
    line.push_back(c);
  }
}

void LineEditor::Remember(const std::string& line) {
  if (!impl_->editing) return;
  impl_->edit.add_history(line.c_str());
  if (!impl_->history.empty()) impl_->edit.write_history(impl_->history.c_str());
}

std::string HistoryPath() {
  std::string state;
  if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg && xdg[0] == '/') {
    state = xdg;
  } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
    state = std::string(home) + "/.local";
    if (!MakeFolder(state)) return {};
    state += "/state";
  } else {
    return {};
  }
  if (!MakeFolder(state)) return {};
  const std::string dir = state + "/quillix";
  if (!MakeFolder(dir)) return {};
  return dir + "/history";
}

}  // namespace quillix::cli
