// The temporary files of downloads and imports in progress, removed when the
// process is ended by an interrupt, termination, hang-up or quit signal, so
// that work cut short by the user leaves nothing behind.
#pragma once

#include <signal.h>

#include <string>

namespace quillix::download {

// The signals whose arrival removes the remembered files.
inline constexpr int kPartFileSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Remembers `path` until Forget; returns its slot, or -1 when every slot is
// taken (the file is then not cleaned up on a signal). The first call
// installs the signal handlers for the signals whose action is the default;
// an ignored signal stays ignored. The handler removes the remembered files,
// then ends the process by the same signal, as the default action would.
int RememberPartFile(const std::string& path);

// Stops remembering the file of `slot` (nothing happens for -1).
void ForgetPartFile(int slot);

}  // namespace quillix::download
