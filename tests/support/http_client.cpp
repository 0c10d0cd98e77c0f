/*
 * A small blocking HTTP client over loopback sockets that lets tests send raw bytes, malformed
 * ones included, and see how the server answers. Received bytes collect in one buffer per
 * connection; each read takes a single answer off its front and leaves the rest, so pipelined
 * answers come out in order. Status 0 stands for no complete answer, whether through a time-out, a
 * close or an error.
 */
#include "support/http_client.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

namespace quillix::testing {

namespace {

sockaddr_in Loopback(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return s;
}

}  // namespace

HttpConnection::HttpConnection(int port) {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_in a = Loopback(port);
  // A failed connect leaves fd_ at -1, after which sending and reading fail at once.
  if (fd_ >= 0 && ::connect(fd_, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) Close();
}

HttpConnection::~HttpConnection() { Close(); }

void HttpConnection::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool HttpConnection::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    // send may accept only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write to a
    // closed connection into an error return; the default SIGPIPE would end the test process.
    const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Waits for and appends one chunk. False covers a time-out, a close and an error alike.
bool HttpConnection::Fill(std::chrono::milliseconds timeout) {
  pollfd p{fd_, POLLIN, 0};
  if (fd_ < 0 || ::poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return false;
  char buf[16384];
  const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
  if (n <= 0) return false;
  pending_.append(buf, static_cast<std::size_t>(n));
  return true;
}

// The timeout applies to each wait for more bytes and not to the whole answer, so a server that
// trickles data can take longer.
HttpAnswer HttpConnection::Read(bool head, std::chrono::milliseconds timeout) {
  std::size_t end;
  while ((end = pending_.find("\r\n\r\n")) == std::string::npos)
    if (!Fill(timeout)) return {};
  HttpAnswer a;
  // Keeps the CRLF of the last header line, so the loop below finds an end for each line.
  const std::string head_text = pending_.substr(0, end + 2);
  pending_.erase(0, end + 4);
  std::size_t line_end = head_text.find("\r\n");
  // The number after the first space: "HTTP/1.1 200 OK" gives 200.
  a.status = std::atoi(head_text.c_str() + head_text.find(' ') + 1);
  for (std::size_t pos = line_end + 2; pos < head_text.size(); pos = line_end + 2) {
    line_end = head_text.find("\r\n", pos);
    const std::string line = head_text.substr(pos, line_end - pos);
    const std::size_t colon = line.find(':');
    a.headers[Lower(line.substr(0, colon))] = line.substr(line.find_first_not_of(' ', colon + 1));
  }
  // The answer to a HEAD request may announce a length although no body follows, and waiting for
  // one would time out. A missing length counts as 0, so a body without it stays in the buffer.
  const std::size_t length = head ? 0 : std::strtoul(a.headers["content-length"].c_str(), nullptr, 10);
  while (pending_.size() < length)
    if (!Fill(timeout)) return {};
  a.body = pending_.substr(0, length);
  pending_.erase(0, length);
  return a;
}

// Drops whatever arrives while it waits, so read the expected answers first. A reset counts as
// closed, just like an orderly end.
bool HttpConnection::ClosedWithin(std::chrono::milliseconds timeout) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < until) {
    pollfd p{fd_, POLLIN, 0};
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    // The cast rounds down; adding 1 avoids polling with a zero wait during the last millisecond.
    if (::poll(&p, 1, static_cast<int>(left.count()) + 1) <= 0) continue;
    char buf[4096];
    const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    if (n <= 0) return true;
  }
  return false;
}

HttpAnswer Fetch(int port, std::string_view target, std::string_view method) {
  HttpConnection c(port);
  // Asks the server to close afterwards, as the connection serves just this request.
  const std::string req = std::string(method) + " " + std::string(target) +
                          " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
  if (!c.Send(req)) return {};
  return c.Read(method == "HEAD");
}

// Binding to port 0 makes the kernel pick a free port, which getsockname then reads back. The port
// is not reserved once the socket closes, so use it soon. Returns 0 on failure.
int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a = Loopback(0);
  socklen_t len = sizeof a;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  ::close(fd);
  return port;
}

}  // namespace quillix::testing
