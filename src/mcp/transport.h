// The stdio transport: newline-delimited messages read from one descriptor
// and written to another. Reading stops early when a stop descriptor
// becomes readable (a signal arrived); writing sends each message whole.
#pragma once

#include <array>
#include <mutex>
#include <string>
#include <string_view>

namespace quillix::mcp {

class Transport {
 public:
  enum class Read { kLine, kEnd, kStopped };

  // stop_fd < 0: no stop descriptor.
  Transport(int in_fd, int out_fd, int stop_fd);
  Transport(const Transport&) = delete;
  Transport& operator=(const Transport&) = delete;

  // The next line without its line feed (and carriage return) into `line`.
  // A last line without a line feed still counts. A read error ends the input.
  Read ReadLine(std::string& line);

  // True once the stop descriptor is readable; does not wait.
  bool StopRequested() const;

  // Writes the message and a line feed under one lock, so messages from
  // several threads never interleave. Once the output is gone (the client
  // closed it), later messages are dropped.
  void Write(std::string_view message);

 private:
  // Waits until input or a stop arrives; false for a stop.
  bool WaitForInput() const;

  int in_fd_, out_fd_, stop_fd_;
  std::array<char, 64 * 1024> buf_;
  std::size_t begin_ = 0, end_ = 0;
  std::mutex write_mu_;
  std::string out_buf_;
  bool out_broken_ = false;
};

}  // namespace quillix::mcp
