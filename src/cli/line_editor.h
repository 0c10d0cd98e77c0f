// The prompt of `interactive`: line editing and a history file through
// libedit, opened at run time (dlopen) so that the program loads it only
// for this command. Without libedit, lines are read as typed.
#pragma once

#include <memory>
#include <string>

namespace quillix::cli {

class LineEditor {
 public:
  enum class Read {
    kLine,         // a line (without its line end)
    kInterrupted,  // Ctrl-C at the prompt: the line is dropped
    kEnd,          // Ctrl-D, or the end of the input
  };

  // `history` is the history file ("" for none): read now, written after
  // each line remembered. `interrupted()` tells whether an interrupt came
  // since the last call of ReadLine.
  LineEditor(std::string history, bool (*interrupted)());
  ~LineEditor();
  LineEditor(const LineEditor&) = delete;
  LineEditor& operator=(const LineEditor&) = delete;

  // Whether libedit was found (false: plain reading, no history).
  bool editing() const;

  Read ReadLine(const std::string& prompt, std::string& line);
  // Adds a line to the history and saves the history file.
  void Remember(const std::string& line);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The history file: $XDG_STATE_HOME/quillix/history, else
// ~/.local/state/quillix/history; its folder is made (mode 0700). Empty
// when neither variable gives a place or the folder cannot be made.
std::string HistoryPath();

}  // namespace quillix::cli
