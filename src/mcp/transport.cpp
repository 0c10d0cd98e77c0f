#include "mcp/transport.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quillix::mcp {

Transport::Transport(int in_fd, int out_fd, int stop_fd)
    : in_fd_(in_fd), out_fd_(out_fd), stop_fd_(stop_fd) {}

bool Transport::StopRequested() const {
  if (stop_fd_ < 0) return false;
  pollfd p{.fd = stop_fd_, .events = POLLIN, .revents = 0};
  return poll(&p, 1, 0) > 0;
}

bool Transport::WaitForInput() const {
  if (stop_fd_ < 0) return true;
  pollfd fds[2] = {{.fd = stop_fd_, .events = POLLIN, .revents = 0},
                   {.fd = in_fd_, .events = POLLIN, .revents = 0}};
  for (;;) {
    const int n = poll(fds, 2, -1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return true;  // let read() report the problem
    if (fds[0].revents != 0) return false;
    return true;
  }
}

Transport::Read Transport::ReadLine(std::string& line) {
  line.clear();
  for (;;) {
    const char* start = buf_.data() + begin_;
    if (const void* nl = std::memchr(start, '\n', end_ - begin_)) {
      const auto* stop = static_cast<const char*>(nl);
      line.append(start, stop);
      begin_ += static_cast<std::size_t>(stop - start) + 1;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return Read::kLine;
    }
    line.append(start, end_ - begin_);
    begin_ = end_ = 0;
    if (!WaitForInput()) return Read::kStopped;
    const ssize_t n = read(in_fd_, buf_.data(), buf_.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (line.empty()) return Read::kEnd;
      if (line.back() == '\r') line.pop_back();
      return Read::kLine;
    }
    end_ = static_cast<std::size_t>(n);
  }
}

void Transport::Write(std::string_view message) {
  std::lock_guard lock(write_mu_);
  if (out_broken_) return;
  out_buf_.assign(message);
  out_buf_.push_back('\n');
  std::size_t done = 0;
  while (done < out_buf_.size()) {
    const ssize_t n = write(out_fd_, out_buf_.data() + done, out_buf_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      out_broken_ = true;
      return;
    }
    done += static_cast<std::size_t>(n);
  }
  if (out_buf_.capacity() > (1u << 20)) std::string().swap(out_buf_);
}

}  // namespace quillix::mcp
