#include "mcp/server.h"

#include <algorithm>
#include <thread>

#include "mcp/session.h"
#include "mcp/transport.h"
#include "mcp/worker_pool.h"

namespace quillix::mcp {

namespace {

// One thread per core, at least a few, so that a slow call does not hold up
// the others; calls that wait (for another process's lock) get more, up to
// kMaxWorkers.
std::size_t WorkerCount() { return std::max<std::size_t>(4, std::thread::hardware_concurrency()); }
constexpr std::size_t kMaxWorkers = 64;
constexpr std::size_t kMaxQueuedCalls = 256;

}  // namespace

Server::Server(std::string name, std::string version)
    : name_(std::move(name)), version_(std::move(version)), max_line_(kMaxMessageBytes) {}

void Server::AddTool(Tool tool, ToolHandler handler) {
  std::string key = tool.name;
  tools_.insert_or_assign(std::move(key), Entry{std::move(tool), std::move(handler)});
}

const Server::Entry* Server::FindTool(std::string_view name) const {
  auto it = tools_.find(name);
  return it == tools_.end() ? nullptr : &it->second;
}

std::string Server::ListTools() const {
  std::string out;
  JsonWriter w(out, kWireJson);
  w.BeginObject();
  w.Key("tools");
  w.BeginArray();
  for (const auto& [name, entry] : tools_) AppendToolListing(w, entry.tool);
  w.EndArray();
  w.EndObject();
  return out;
}

Status Server::Serve(int in_fd, int out_fd, int stop_fd) const {
  Transport transport(in_fd, out_fd, stop_fd, max_line_);
  const WorkerPool::GiveUp stop_requested = [&transport] { return transport.StopRequested(); };
  WorkerPool* pool_ptr = nullptr;
  // The session outlives the pool, whose tasks refer to it.
  Session session(
      *this, [&transport](std::string_view m) { transport.Write(m); },
      [&](std::function<void()> task) { return pool_ptr->Submit(std::move(task), stop_requested); });
  WorkerPool pool(WorkerCount(), kMaxWorkers, kMaxQueuedCalls);
  pool_ptr = &pool;

  std::string line;
  Transport::Read r;
  while ((r = transport.ReadLine(line)) == Transport::Read::kLine || r == Transport::Read::kTooLong) {
    if (r == Transport::Read::kLine) {
      session.HandleLine(line);
    } else {
      session.HandleTooLong(max_line_);
    }
    if (line.capacity() > (1u << 20)) std::string().swap(line);  // keep no huge buffer
  }
  if (r == Transport::Read::kEnd && pool.WaitIdle(stop_requested)) return {};
  session.Stop();
  pool.DropQueued();
  pool.WaitIdle([] { return false; });
  return Fail(CanceledError());
}

}  // namespace quillix::mcp
