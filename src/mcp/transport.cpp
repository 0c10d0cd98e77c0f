/*
 * Moves newline-delimited messages between descriptors while watching a stop descriptor. ReadLine
 * cuts lines out of a buffer that outlives the call, so one read may serve several calls; Write
 * sends under a lock. Both go through WaitFor before each system call, which is where a stop gets
 * noticed.
 */
#include "mcp/transport.h"

#include <limits.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace quillix::mcp {

namespace {

void DropCarriageReturn(std::string& line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
}

}  // namespace

Transport::Transport(int in_fd, int out_fd, int stop_fd, std::size_t max_line)
    : in_fd_(in_fd), out_fd_(out_fd), stop_fd_(stop_fd), max_line_(max_line) {}

bool Transport::StopRequested() const {
  if (stop_fd_ < 0) return false;
  pollfd p{.fd = stop_fd_, .events = POLLIN, .revents = 0};
  return poll(&p, 1, 0) > 0;
}

bool Transport::WaitFor(int fd, short events) const {
  if (stop_fd_ < 0) return true;
  pollfd fds[2] = {{.fd = stop_fd_, .events = POLLIN, .revents = 0},
                   {.fd = fd, .events = events, .revents = 0}};
  for (;;) {
    const int n = poll(fds, 2, -1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return true;  // let read() or write() report the problem
    // Anything reported on the stop descriptor counts, a hangup too, and it wins even when the
    // other descriptor is ready.
    return fds[0].revents == 0;
  }
}

Transport::Read Transport::ReadLine(std::string& line) {
  line.clear();
  for (;;) {
    const char* start = buf_.data() + begin_;
    const std::size_t avail = end_ - begin_;
    const auto* nl = static_cast<const char*>(std::memchr(start, '\n', avail));
    const std::size_t take = nl ? static_cast<std::size_t>(nl - start) : avail;
    begin_ += nl ? take + 1 : take;
    if (skipping_) {
      skipping_ = nl == nullptr;
    } else if (line.size() + take > max_line_) {
      skipping_ = nl == nullptr;
      line.clear();
      return Read::kTooLong;
    } else {
      line.append(start, take);
      if (nl) {
        DropCarriageReturn(line);
        return Read::kLine;
      }
    }
    // Reached with a line feed only when a refused line has just ended; the next line may already
    // be in the buffer.
    if (nl) continue;
    begin_ = end_ = 0;
    if (!WaitFor(in_fd_, POLLIN)) return Read::kStopped;
    const ssize_t n = read(in_fd_, buf_.data(), buf_.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      skipping_ = false;
      // An unfinished last line is handed out first; the following call reads again and, at end of
      // input, finds nothing and reports kEnd.
      if (line.empty()) return Read::kEnd;
      DropCarriageReturn(line);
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
    // With a stop to watch for, write no more than a pipe takes at once
    // when poll calls it writable, so that no write blocks.
    if (!WaitFor(out_fd_, POLLOUT)) {
      // Part of the message may already be out, so a later one would be glued to the fragment; the
      // flag drops them all.
      out_broken_ = true;
      return;
    }
    const std::size_t chunk =
        stop_fd_ < 0 ? out_buf_.size() - done : std::min<std::size_t>(out_buf_.size() - done, PIPE_BUF);
    const ssize_t n = write(out_fd_, out_buf_.data() + done, chunk);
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
