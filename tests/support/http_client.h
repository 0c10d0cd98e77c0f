// A small blocking HTTP/1.1 client for tests: raw bytes in, parsed answers
// out, against a server on 127.0.0.1.
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quillix::testing {

struct HttpAnswer {
  int status = 0;                              // 0: no answer (connection closed or timed out first)
  std::map<std::string, std::string> headers;  // names lower-cased
  std::string body;
};

// One TCP connection; closed on destruction.
class HttpConnection {
 public:
  explicit HttpConnection(int port);
  ~HttpConnection();
  HttpConnection(const HttpConnection&) = delete;
  HttpConnection& operator=(const HttpConnection&) = delete;

  bool connected() const { return fd_ >= 0; }
  bool Send(std::string_view bytes);
  // Reads one answer; a HEAD answer has no body whatever its Content-Length.
  HttpAnswer Read(bool head = false, std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // True when the server closes the connection within `timeout`.
  bool ClosedWithin(std::chrono::milliseconds timeout);
  void Close();

 private:
  bool Fill(std::chrono::milliseconds timeout);
  int fd_ = -1;
  std::string pending_;
};

// GET (or another method) of `target` on a fresh connection.
HttpAnswer Fetch(int port, std::string_view target, std::string_view method = "GET");

// A port on 127.0.0.1 that was free a moment ago.
int FreePort();

}  // namespace quillix::testing
