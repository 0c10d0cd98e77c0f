// Feeds arbitrary bytes to the stdio transport's line reader in pieces of
// arbitrary sizes, with a small line limit, and aborts unless it gives back
// each line within the limit as it came (less one carriage return before
// the line feed) and answers each longer one once, in order.
//
// Input: a byte for the limit (1..64), a byte for the piece sizes, then the
// bytes read. Each piece is one packet of a sequenced-packet socket, so that
// every read takes exactly one.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"
#include "mcp/transport.h"

namespace {

using quillix::fuzz::Check;
using quillix::mcp::Transport;

constexpr std::size_t kMaxPieces = 16;

// What the reader must give back: a line, or "too long" (nullopt-like flag).
struct Expected {
  bool too_long;
  std::string line;
};

std::vector<Expected> Model(std::string_view input, std::size_t max) {
  std::vector<Expected> out;
  for (std::size_t start = 0; start < input.size();) {
    std::size_t nl = input.find('\n', start);
    const bool last = nl == std::string_view::npos;
    if (last) nl = input.size();
    std::string line(input.substr(start, nl - start));
    if (line.size() > max) {
      out.push_back({true, {}});
    } else {
      if (line.ends_with('\r')) line.pop_back();
      out.push_back({false, line});
    }
    start = nl + 1;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t max = data[0] % 64 + 1;
  const unsigned piece_seed = data[1];
  const std::string_view input(reinterpret_cast<const char*>(data + 2), size - 2);

  int fds[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds) != 0) return 0;
  // Pieces of 1 to 8 * (seed % 32 + 1) bytes, the last one taking the rest.
  std::size_t at = 0;
  for (std::size_t i = 0; i + 1 < kMaxPieces && at < input.size(); ++i) {
    const std::size_t len =
        std::min(input.size() - at, (piece_seed * (i + 7)) % (8 * (piece_seed % 32 + 1)) + 1);
    Check(write(fds[1], input.data() + at, len) == static_cast<ssize_t>(len), "piece not written");
    at += len;
  }
  if (at < input.size()) {
    Check(write(fds[1], input.data() + at, input.size() - at) == static_cast<ssize_t>(input.size() - at),
          "last piece not written");
  }
  close(fds[1]);

  Transport transport(fds[0], -1, -1, max);
  std::vector<Expected> got;
  std::string line;
  for (;;) {
    const Transport::Read r = transport.ReadLine(line);
    if (r == Transport::Read::kEnd) break;
    Check(r == Transport::Read::kLine || r == Transport::Read::kTooLong, "unexpected read result");
    Check(line.size() <= max, "line over the limit", line);
    got.push_back({r == Transport::Read::kTooLong, r == Transport::Read::kLine ? line : std::string()});
  }
  close(fds[0]);
  const std::vector<Expected> want = Model(input, max);
  Check(got.size() == want.size(), "line count differs", input);
  for (std::size_t i = 0; i < got.size(); ++i) {
    Check(got[i].too_long == want[i].too_long, "too-long verdict differs", input);
    Check(got[i].line == want[i].line, "line differs", got[i].line);
  }
  return 0;
}
