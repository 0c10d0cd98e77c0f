// A progress bar on standard error, drawn when that is a terminal and left
// out otherwise: downloads show bytes, imports also the entries read, then a
// line per later phase (a spinner and the time the phase has taken).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace quillix {

// "1.5 MiB", "512 B": binary units, one decimal above bytes.
std::string ByteText(std::int64_t bytes);

// One line of the bar: the items so far when `items` names them (as in
// "1200 entries"), bytes so far, the total and share when known (total
// above 0), and the mean rate.
std::string ProgressLine(std::int64_t bytes, std::int64_t total, double seconds, std::string_view items = {});

// One line of a phase without a measure: its name, a spinner (or "done"
// once it ended) and the seconds it has taken.
std::string PhaseLine(std::string_view name, std::size_t turn, double seconds, bool done);

class ProgressBar {
 public:
  // Draws only when `enabled`; ForStderr enables it when standard error is a terminal.
  explicit ProgressBar(bool enabled);
  static ProgressBar ForStderr();

  void Start(std::int64_t total);
  // Redraws at most a few times a second.
  void Advance(std::size_t n);
  // Counts items beside the bytes: `count` of `unit` (e.g. "entries").
  void SetItems(std::int64_t count, std::string_view unit);
  // Draws the last state and ends the line, when anything was drawn.
  void Finish();
  // A line of its own below the bar (a step that takes a while), when drawing.
  void Note(std::string_view line);
  // Ends the line drawn so far and starts phase `name` on a line of its own,
  // which Tick keeps turning and Finish ends.
  void Phase(std::string_view name);
  // Called often while a phase works (it redraws at most a few times a
  // second); cheap when nothing is drawn.
  void Tick();

  std::int64_t bytes() const { return bytes_; }

 private:
  void Draw();

  bool enabled_;
  bool drawn_ = false;
  std::int64_t bytes_ = 0;
  std::int64_t total_ = 0;
  std::int64_t items_ = 0;
  std::string unit_;
  std::string phase_;  // the phase without a measure being drawn, if any
  std::size_t turn_ = 0;
  std::chrono::steady_clock::time_point phase_start_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point last_draw_;
};

}  // namespace quillix
