/*
 * Formats byte counts, rates and timings as text and keeps one live line of them on standard
 * error. Start sets the clocks, Advance adds to the count and calls Draw once the redraw interval
 * has passed, and Phase swaps the byte line for a spinner that Tick turns. Whether phase_ is empty
 * decides which of the two lines Draw and Finish write, and drawn_ records that an unfinished line
 * is on the terminal. With enabled_ false nothing is written, though bytes are still counted.
 */
#include "base/progress.h"

#include <unistd.h>

#include <cstdio>

namespace quillix {

namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(250);

std::string OneDecimal(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}

}  // namespace

std::string ByteText(std::int64_t bytes) {
  static constexpr const char* kUnits[] = {"KiB", "MiB", "GiB", "TiB"};
  if (bytes < 1024) return std::to_string(bytes) + " B";
  double v = static_cast<double>(bytes) / 1024;
  // The second test stops at TiB, so larger values keep that unit. 1572864 bytes start as 1536
  // KiB, and one pass gives "1.5 MiB".
  std::size_t unit = 0;
  while (v >= 1024 && unit + 1 < std::size(kUnits)) v /= 1024, ++unit;
  return OneDecimal(v) + " " + kUnits[unit];
}

std::string ProgressLine(std::int64_t bytes, std::int64_t total, double seconds, std::string_view items) {
  std::string line = "  ";
  if (!items.empty()) line.append(items).append(", ");
  line += ByteText(bytes);
  if (total > 0) {
    // Multiplying as double keeps bytes * 100 from overflowing, and the cast drops the fraction:
    // 999 of 1000 shows 99%.
    const int percent = static_cast<int>(static_cast<double>(bytes) * 100 / static_cast<double>(total));
    line += " / " + ByteText(total) + " (" + std::to_string(percent) + "%)";
  }
  const double rate = seconds > 0 ? static_cast<double>(bytes) / seconds : 0;
  return line + "  " + ByteText(static_cast<std::int64_t>(rate)) + "/s";
}

std::string PhaseLine(std::string_view name, std::size_t turn, double seconds, bool done) {
  static constexpr std::string_view kSpinner[] = {"|", "/", "-", "\\"};
  std::string line = "  ";
  line.append(name).append(" ");
  line.append(done ? "done" : kSpinner[turn % std::size(kSpinner)]);
  return line + "  " + OneDecimal(seconds) + " s";
}

ProgressBar::ProgressBar(bool enabled) : enabled_(enabled) {}

ProgressBar ProgressBar::ForStderr() { return ProgressBar(isatty(STDERR_FILENO) == 1); }

void ProgressBar::Start(std::int64_t total) {
  total_ = total;
  // Counting the start as a draw puts the first redraw one interval later, so a short transfer
  // shows no line and Finish has nothing to end.
  start_ = last_draw_ = std::chrono::steady_clock::now();
}

void ProgressBar::Advance(std::size_t n) {
  bytes_ += static_cast<std::int64_t>(n);
  if (!enabled_) return;
  if (std::chrono::steady_clock::now() - last_draw_ >= kRedrawInterval) Draw();
}

void ProgressBar::SetItems(std::int64_t count, std::string_view unit) {
  items_ = count;
  if (unit_ != unit) unit_ = unit;
}

void ProgressBar::Finish() {
  if (!enabled_ || !drawn_) return;
  if (!phase_.empty()) {
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - phase_start_).count();
    std::fprintf(stderr, "\r\x1b[K%s\n", PhaseLine(phase_, turn_, seconds, true).c_str());
    std::fflush(stderr);
    // An empty phase_ returns Draw to the byte line and makes Tick do nothing until the next
    // Phase.
    phase_.clear();
    drawn_ = false;
    return;
  }
  Draw();
  std::fputs("\n", stderr);
  drawn_ = false;
}

void ProgressBar::Phase(std::string_view name) {
  if (!enabled_) return;
  // Must run before phase_ is replaced: Finish still prints the old phase's name and time.
  Finish();
  phase_ = name;
  turn_ = 0;
  phase_start_ = std::chrono::steady_clock::now();
  Draw();
}

void ProgressBar::Tick() {
  if (!enabled_ || phase_.empty()) return;
  if (std::chrono::steady_clock::now() - last_draw_ < kRedrawInterval) return;
  ++turn_;
  Draw();
}

void ProgressBar::Note(std::string_view line) {
  if (!enabled_) return;
  Finish();
  // A string_view need not end in a null byte, so its length goes along as the precision.
  std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
  std::fflush(stderr);
}

void ProgressBar::Draw() {
  last_draw_ = std::chrono::steady_clock::now();
  if (!phase_.empty()) {
    const double in_phase = std::chrono::duration<double>(last_draw_ - phase_start_).count();
    std::fprintf(stderr, "\r\x1b[K%s", PhaseLine(phase_, turn_, in_phase, false).c_str());
    std::fflush(stderr);
    drawn_ = true;
    return;
  }
  const double seconds = std::chrono::duration<double>(last_draw_ - start_).count();
  const std::string items = unit_.empty() ? std::string() : std::to_string(items_) + " " + unit_;
  // Carriage return and erase-line redraw the bar in place.
  std::fprintf(stderr, "\r\x1b[K%s", ProgressLine(bytes_, total_, seconds, items).c_str());
  std::fflush(stderr);
  drawn_ = true;
}

}  // namespace quillix
