// The console commands: the table of operations (ops/operations.h) gives
// each word, its options and what it needs; here each gets its handler.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "ops/args.h"
#include "ops/operations.h"
#include "render/output_mode.h"
#include "service/service.h"

namespace quillix::cli {

using Args = std::vector<std::string>;
using render::OutputMode;

// Everything Run hands a command. The dictionary part is set only for
// commands that need a dictionary.
struct Invocation {
  const ops::Operation& op;
  const Args& args;  // the words after the command word
  OutputMode mode;   // the global --output
  // Cancelled by an interrupt or termination signal; for a command that
  // needs a dictionary it also carries the --timeout deadline.
  const Context* ctx = nullptr;
  // Cancelled by those signals only, without a deadline: for a command
  // that runs many lookups, each under a deadline of its own.
  const Context* stop = nullptr;
  int stop_fd = -1;    // readable once such a signal arrived (see StopSignals::fd)
  int reload_fd = -1;  // serve: readable once a hang-up asks for a reload (see StopSignals::reload_fd)
  service::Service* service = nullptr;
  // The run's group, limit, timeout, source prefix and output mode.
  ops::RunDefaults defaults;
};

// The handler of an operation offered on the console.
Status RunCommand(const Invocation& in);

}  // namespace quillix::cli
