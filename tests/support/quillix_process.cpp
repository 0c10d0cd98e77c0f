#include "e2e/serve_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "support/http_client.h"
#include "support/process.h"

namespace quillix::e2e {

ServeProcess::ServeProcess(const std::vector<std::string>& args, const std::string& cwd) : cwd_(cwd) {
  std::vector<std::string> argv{QUILLIX_BIN};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> cargv;
  for (auto& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  const std::string out = cwd + "/serve.out", err = cwd + "/serve.err";
  pid_ = fork();
  if (pid_ == 0) {
    const int in_fd = open("/dev/null", O_RDONLY);
    const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in_fd < 0 || out_fd < 0 || err_fd < 0 || dup2(in_fd, 0) < 0 || dup2(out_fd, 1) < 0 ||
        dup2(err_fd, 2) < 0)
      _exit(126);
    if (chdir(cwd.c_str()) != 0) _exit(126);
    unsetenv("QUILLIX_DB_PATH");
    unsetenv("QUILLIX_CONFIG");
    execv(cargv[0], cargv.data());
    _exit(127);
  }
}

ServeProcess::~ServeProcess() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

bool ServeProcess::WaitHealthy(int port, std::chrono::milliseconds timeout) const {
  const auto until = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < until) {
    if (testing::Fetch(port, "/healthz").status == 200) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

int ServeProcess::Wait(std::chrono::milliseconds timeout) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < until) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return -1;
}

std::string ServeProcess::Stdout() const { return testing::ReadFileText(cwd_ + "/serve.out"); }
std::string ServeProcess::Stderr() const { return testing::ReadFileText(cwd_ + "/serve.err"); }

}  // namespace quillix::e2e
