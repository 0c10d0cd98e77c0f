// The stdio transport: newline-delimited messages read from one descriptor
// and written to another. A stop descriptor that becomes readable (a signal
// arrived) ends reading and writing, even a write to a client that stopped
// reading; writing otherwise sends each message whole.
#pragma once

#include <array>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

namespace quillix::mcp {

// The longest message line taken in. Requests are a few hundred bytes; this
// leaves room for any real one while a client that sends no line feed
// cannot make the server hold more.
inline constexpr std::size_t kMaxMessageBytes = std::size_t{4} << 20;

class Transport {
 public:
  // kTooLong: a line longer than the limit, answered without being read
  // into memory; its bytes up to the line feed are passed over.
  enum class Read { kLine, kTooLong, kEnd, kStopped };

  // stop_fd < 0: no stop descriptor.
  Transport(int in_fd, int out_fd, int stop_fd, std::size_t max_line = kMaxMessageBytes);
  Transport(const Transport&) = delete;
  Transport& operator=(const Transport&) = delete;

  // The next line without its line feed (and carriage return) into `line`.
  // A last line without a line feed still counts. A read error ends the input.
  Read ReadLine(std::string& line);

  // True once the stop descriptor is readable; does not wait.
  bool StopRequested() const;

  // Writes the message and a line feed under one lock, so messages from
  // several threads never interleave. Once the output is gone (the client
  // closed it) or a stop arrived, later messages are dropped; a stop also
  // ends a write that waits for a client that does not read.
  void Write(std::string_view message);

 private:
  // Wait until the descriptor is ready or a stop arrives; false for a stop.
  bool WaitFor(int fd, short events) const;

  int in_fd_, out_fd_, stop_fd_;
  std::size_t max_line_;
  std::array<char, 64 * 1024> buf_;
  std::size_t begin_ = 0, end_ = 0;
  bool skipping_ = false;  // within a line refused as too long
  std::mutex write_mu_;
  std::string out_buf_;
  bool out_broken_ = false;
};

}  // namespace quillix::mcp
