// interactive: lookups one line after another with the dictionaries, the
// language data and the cache of glossed words kept open. On a terminal a
// prompt with line editing and history (cli/line_editor.h) where Ctrl-C
// cancels the running lookup and keeps the prompt, Ctrl-D ends, and a long
// answer goes through a pager; otherwise a batch: each line of standard
// input answered in turn.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "base/utf8.h"
#include "cli/commands.h"
#include "cli/line_editor.h"
#include "cli/option_sets.h"
#include "cli/output.h"
#include "cli/text_input.h"
#include "lookup/gloss.h"
#include "lookup/words.h"
#include "render/gloss.h"

namespace quillix::cli {

namespace {

constexpr std::string_view kHelp =
    "a word            its entries (an exact lookup; dictionary forms, did you mean)\n"
    "several words     each word with its dictionary form and meaning (a gloss)\n"
    "/exact TERM       the entries of TERM\n"
    "/prefix TEXT      entries whose headword begins with TEXT\n"
    "/meaning QUERY    full-text search of the definitions (FTS5 query)\n"
    "/group [ID]       show or change the dictionary group\n"
    "/output [MODE]    show or change the output mode: rich|plain|md|json|xml\n"
    "/help             this list\n"
    "Ctrl-C cancels a lookup, Ctrl-D ends.\n";

// Ctrl-C at the prompt: the handler only marks it and wakes the watcher,
// which cancels the lookup running then (a signal handler may not take a
// lock, and the lookup's context changes from line to line).
std::atomic<bool> g_interrupted{false};
int g_wake[2] = {-1, -1};

void OnInterrupt(int) {
  const int saved = errno;
  g_interrupted.store(true);
  const char byte = 0;
  (void)!write(g_wake[1], &byte, 1);
  errno = saved;
}

bool TakeInterrupt() { return g_interrupted.exchange(false); }

// The context of the lookup that Ctrl-C cancels.
class Interrupts {
 public:
  Interrupts() {
    if (pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0) return;
    struct sigaction sa {};
    sa.sa_handler = OnInterrupt;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: a read waiting at the prompt returns
    sigaction(SIGINT, &sa, &old_);
    installed_ = true;
    watcher_ = std::thread([this] { Watch(); });
  }
  ~Interrupts() {
    if (!installed_) return;
    sigaction(SIGINT, &old_, nullptr);
    stopping_ = true;
    const char byte = 1;
    (void)!write(g_wake[1], &byte, 1);
    watcher_.join();
    close(g_wake[0]);
    close(g_wake[1]);
  }

  void Run(const Context* ctx) {
    std::lock_guard lock(mu_);
    running_ = ctx;
  }

 private:
  void Watch() {
    for (;;) {
      pollfd p{g_wake[0], POLLIN, 0};
      if (poll(&p, 1, -1) < 0 && errno != EINTR) return;
      char buf[64];
      while (read(g_wake[0], buf, sizeof buf) > 0) {
      }
      if (stopping_) return;
      std::lock_guard lock(mu_);
      if (running_) running_->Cancel();
    }
  }

  struct sigaction old_ {};
  bool installed_ = false;
  std::atomic<bool> stopping_{false};
  std::mutex mu_;
  const Context* running_ = nullptr;
  std::thread watcher_;
};

std::size_t TerminalRows() {
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0) return ws.ws_row;
  return 24;
}

// The pager of long answers, as git chooses it: QUILLIX_PAGER (empty: none),
// else PAGER, else less -FRX.
std::string PagerCommand() {
  if (const char* own = std::getenv("QUILLIX_PAGER")) return own;
  if (const char* pager = std::getenv("PAGER"); pager && *pager) return pager;
  return "less -FRX";
}

// Writes `text` through the pager; false when none could be started or
// found.
bool WritePaged(std::string_view text, const std::string& command) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return false;
  }
  if (pid == 0) {
    dup2(fds[0], STDIN_FILENO);
    signal(SIGINT, SIG_DFL);
    if (!std::getenv("LESS")) setenv("LESS", "FRX", 1);
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[0]);
  // A pager that quits early closes the pipe: the rest is dropped.
  struct sigaction ignore {
  }, old{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &old);
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = write(fds[1], text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  close(fds[1]);
  sigaction(SIGPIPE, &old, nullptr);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // The shell's word for a pager it could not find or run (a wrong
  // $PAGER): the answer is still to be shown.
  return !WIFEXITED(status) || (WEXITSTATUS(status) != 126 && WEXITSTATUS(status) != 127);
}

bool HasSpace(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const utf8::Decoded d = utf8::DecodeAt(s, i);
    if (utf8::IsSpace(d.cp)) return true;
    i += d.size;
  }
  return false;
}

class Session {
 public:
  Session(const Invocation& in, OutputMode mode, bool terminal)
      : in_(in), mode_(mode), group_(in.defaults.group), terminal_(terminal) {
    NewGlosser();
  }

  std::string Prompt() const { return "quillix " + group_ + "> "; }

  // Answers one line; false when its lookup failed (reported on standard error).
  bool Answer(std::string_view line, Interrupts* interrupts) {
    line = utf8::TrimSpace(line);
    if (line.empty()) return true;
    std::string out, notes;
    Status st = Reply(line, interrupts, out, notes);
    Write(out);
    WriteStderr(notes);
    if (st) return true;
    // A lookup cut short by Ctrl-C is no failure of the session.
    WriteStderr(g_interrupted.load() ? std::string("canceled\n") : "error: " + st.error().message() + "\n");
    return false;
  }

 private:
  void NewGlosser() {
    glosser_.emplace(in_.service->store(), lookup::GlossRequest{.group = group_,
                                                                .source_prefix = in_.defaults.source_prefix,
                                                                .forms = in_.service->forms(),
                                                                .forms_wait = in_.service->forms_wait()});
  }

  Status Reply(std::string_view line, Interrupts* interrupts, std::string& out, std::string& notes) {
    if (line.starts_with('/')) {
      const std::size_t sp = line.find_first_of(" \t");
      const std::string_view command = line.substr(0, sp);
      const std::string_view arg = sp == std::string_view::npos ? "" : utf8::TrimSpace(line.substr(sp));
      if (command == "/help" || command == "/?") {
        out = kHelp;
        return {};
      }
      if (command == "/group") {
        if (!arg.empty()) {
          group_ = std::string(arg);
          NewGlosser();
        }
        out = "group " + group_ + "\n";
        return {};
      }
      if (command == "/output") {
        if (!arg.empty()) {
          auto mode = ParseOutputMode(arg);
          if (!mode) return Fail(mode.error());
          mode_ = *mode;
        }
        out = "output " + std::string(render::ModeName(mode_)) + "\n";
        return {};
      }
      for (const auto& [word, kind] :
           {std::pair{"/exact", lookup::Kind::kExact}, std::pair{"/prefix", lookup::Kind::kPrefix},
            std::pair{"/meaning", lookup::Kind::kMeaning}}) {
        if (command != word) continue;
        if (arg.empty()) return Fail(std::string(word) + " requires a text; /help lists the commands");
        return Lookup(kind, arg, interrupts, out, notes);
      }
      return Fail("unknown command " + std::string(command) + "; /help lists the commands");
    }
    // A line without white space is one term, looked up as typed.
    if (!HasSpace(line)) return Lookup(lookup::Kind::kExact, line, interrupts, out, notes);
    return Gloss(line, interrupts, out, notes);
  }

  // Runs `work` under a deadline of its own that Ctrl-C cancels.
  template <typename Work>
  Status Run(Interrupts* interrupts, Work work) {
    const Context ctx = Context::WithTimeout(*in_.stop, in_.defaults.timeout);
    if (interrupts) interrupts->Run(&ctx);
    Status st = work(ctx);
    if (interrupts) interrupts->Run(nullptr);
    ctx.Cancel();
    return st;
  }

  Status Lookup(lookup::Kind kind, std::string_view term, Interrupts* interrupts, std::string& out,
                std::string& notes) {
    const lookup::Request request{.kind = kind,
                                  .group = group_,
                                  .term = std::string(term),
                                  .limit = in_.defaults.limit,
                                  .source_prefix = in_.defaults.source_prefix};
    return Run(interrupts, [&](const Context& ctx) -> Status {
      auto answer = AnswerLookup(*in_.service, ctx, request, mode_);
      if (!answer) return Fail(std::move(answer.error()));
      out = std::move(answer->out);
      notes = std::move(answer->notes);
      return answer->status;
    });
  }

  Status Gloss(std::string_view line, Interrupts* interrupts, std::string& out, std::string& notes) {
    return Run(interrupts, [&](const Context& ctx) -> Status {
      const lookup::TextWords words = lookup::SplitWords(line);
      auto glossed = glosser_->LookAll(ctx, words.words);
      if (!glossed) return Fail(std::move(glossed.error()));
      if (in_.service->forms() && !glossed->empty() && std::ranges::none_of(*glossed, lookup::FoundEntry))
        notes = UnknownGroupNote(*in_.service, ctx, group_);
      render::GlossWriter writer(
          out, {.mode = mode_, .colour = ColourWanted(), .columns = terminal_ ? StdoutColumns() : 0});
      writer.Head();
      writer.Line(line, *glossed);
      writer.Tail();
      return {};
    });
  }

  void Write(const std::string& out) {
    if (out.empty()) return;
    if (terminal_ && isatty(STDOUT_FILENO) == 1) {
      const std::size_t lines = static_cast<std::size_t>(std::count(out.begin(), out.end(), '\n'));
      const std::string pager = PagerCommand();
      if (lines + 1 >= TerminalRows() && !pager.empty() && WritePaged(out, pager)) return;
    }
    (void)WriteStdout(out);
  }

  const Invocation& in_;
  OutputMode mode_;
  std::string group_;
  bool terminal_;
  std::optional<lookup::Glosser> glosser_;
};

Status RunBatch(const Invocation& in, Session& session) {
  lookup::LineCutter cutter;
  std::size_t lines = 0, failed = 0;
  auto answer = [&](std::string_view line) {
    if (utf8::TrimSpace(line).empty()) return;
    ++lines;
    if (!session.Answer(line, nullptr)) ++failed;
  };
  std::string buf(64 * 1024, '\0');
  for (;;) {
    auto n = ReadSome(STDIN_FILENO, in.stop_fd, buf.data(), buf.size());
    if (!n) return Fail(std::move(n.error()));
    if (*n == 0) break;
    cutter.Feed(std::string_view(buf.data(), *n), answer);
  }
  cutter.Finish(answer);
  if (failed > 0) return Fail(std::to_string(failed) + " of " + std::to_string(lines) + " lines failed");
  return {};
}

}  // namespace

Status RunInteractive(const Invocation& in) {
  auto parsed = ParseOptions(in.op, in.args, in.defaults);
  if (!parsed) return Fail(std::move(parsed.error()));
  const OutputMode mode = *ParseOutputMode(parsed->values.Text("output"));
  const bool terminal = isatty(STDIN_FILENO) == 1;
  Session session(in, mode, terminal);
  if (!terminal) return RunBatch(in, session);

  Interrupts interrupts;
  LineEditor editor(HistoryPath(), TakeInterrupt);
  std::string line;
  for (;;) {
    if (in.stop->Done()) return {};  // Run reports the signal
    switch (editor.ReadLine(session.Prompt(), line)) {
      case LineEditor::Read::kEnd:
        (void)WriteStdout("\n");
        return {};
      case LineEditor::Read::kInterrupted:
        (void)WriteStdout("\n");
        continue;
      case LineEditor::Read::kLine:
        break;
    }
    if (!utf8::TrimSpace(line).empty()) editor.Remember(line);
    session.Answer(line, &interrupts);
  }
}

}  // namespace quillix::cli
