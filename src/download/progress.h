// The progress bar of a download, drawn on standard error when that is a
// terminal and left out otherwise.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace quillix::download {

// "1.5 MiB", "512 B": binary units, one decimal above bytes.
std::string ByteText(std::int64_t bytes);

// One line of the bar: bytes so far, the total and share when known (total
// above 0), and the mean rate.
std::string ProgressLine(std::int64_t bytes, std::int64_t total, double seconds);

class ProgressBar {
 public:
  // Draws only when `enabled`; ForStderr enables it when standard error is a terminal.
  explicit ProgressBar(bool enabled);
  static ProgressBar ForStderr();

  void Start(std::int64_t total);
  // Redraws at most a few times a second.
  void Advance(std::size_t n);
  // Draws the last state and ends the line, when anything was drawn.
  void Finish();

 private:
  void Draw();

  bool enabled_;
  bool drawn_ = false;
  std::int64_t bytes_ = 0;
  std::int64_t total_ = 0;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point last_draw_;
};

}  // namespace quillix::download
