#include "lookup/headword_index.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <numeric>
#include <optional>
#include <system_error>
#include <utility>

#include "lookup/near_misses.h"

namespace quillix::lookup {

namespace {

// Keys read within one read transaction of a database: the connection is
// handed back between them, so that requests wait for one batch at most.
constexpr std::size_t kKeysPerRead = 4096;

// The keys of one database as they are read.
class KeyList {
 public:
  std::size_t size() const { return keys_.size(); }
  std::string_view key(std::size_t i) const { return keys_.key(i); }
  std::size_t bytes() const { return keys_.bytes(); }

  // Keys no near miss can be are left out.
  void Add(std::string_view key) {
    if (key.size() > kMaxNearMissKeyBytes) return;
    if (size() > 0 && key <= this->key(size() - 1)) ascending_ = false;
    keys_.Append(key);
  }

  // Sorts the keys and drops repeats, unless they came in ascending order.
  void SortDistinct() {
    if (ascending_) return;
    std::vector<std::uint32_t> order(size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return key(a) < key(b); });
    KeyList sorted;
    for (const std::uint32_t i : order)
      if (sorted.size() == 0 || key(i) != sorted.key(sorted.size() - 1)) sorted.Add(key(i));
    *this = std::move(sorted);
  }

 private:
  PackedKeys keys_;
  bool ascending_ = true;
};

// a < b in byte order, eight bytes at a time: keys are short, and most of
// those a seek compares share their first bytes.
bool KeyLess(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t x, y;
    std::memcpy(&x, a.data() + i, 8);
    std::memcpy(&y, b.data() + i, 8);
    if (x != y) return std::byteswap(x) < std::byteswap(y);
  }
  for (; i < n; ++i)
    if (a[i] != b[i]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
  return a.size() < b.size();
}

Error OverBound(std::size_t max_bytes) {
  return Error("more headwords than " + std::to_string(max_bytes >> 20) + " MiB of memory hold");
}

// Reads the keys of `group` in database `db` into `list`, a batch per read
// transaction where the database hands them out in order (else in one
// scan); `within` tells whether the memory taken is still within the bound
// of `max_bytes`.
template <class Within>
Status ReadKeys(const Context& ctx, const db::Store& store, std::string_view group, std::size_t db,
                KeyList& list, Within&& within, std::size_t max_bytes) {
  std::string last;  // the last key of the batch before, if any
  bool first = true, done = false;
  while (!done) {
    Status st = store.WalkHeadwordsOf(ctx, group, db, [&](db::HeadwordCursor& cursor) -> Status {
      Result<bool> more = first || !cursor.ordered() ? cursor.Next() : cursor.Seek(last);
      if (more && *more && !first && cursor.headword() == last) more = cursor.Next();
      first = false;
      for (std::size_t n = 1;; ++n) {
        if (!more) return Fail(std::move(more.error()));
        if (!*more) {
          done = true;
          return {};
        }
        list.Add(cursor.headword());
        if (n % kKeysPerRead == 0) {
          if (!within()) return Fail(OverBound(max_bytes));
          if (auto e = ctx.Err()) return Fail(std::move(*e));
          if (cursor.ordered()) {
            last.assign(cursor.headword());
            return {};
          }
        }
        more = cursor.Next();
      }
    });
    if (!st) return st;
  }
  return {};
}

// Hands emit(key, holders) each distinct key of the sorted lists in order,
// with the indexes (into `lists`) of the lists that hold it.
template <class Emit>
void MergeKeys(const std::vector<const KeyList*>& lists, Emit&& emit) {
  std::vector<std::size_t> at(lists.size(), 0), holders;
  for (;;) {
    std::optional<std::string_view> least;
    for (std::size_t l = 0; l < lists.size(); ++l)
      if (at[l] < lists[l]->size() && (!least || lists[l]->key(at[l]) < *least)) least = lists[l]->key(at[l]);
    if (!least) return;
    holders.clear();
    for (std::size_t l = 0; l < lists.size(); ++l)
      if (at[l] < lists[l]->size() && lists[l]->key(at[l]) == *least) {
        holders.push_back(l);
        ++at[l];
      }
    emit(*least, holders);
  }
}

}  // namespace

void GroupHeadwords::AppendHolders(std::size_t i, std::vector<std::size_t>& dbs) const {
  if (mask_bytes_ == 0) {
    dbs.push_back(dbs_.front());
    return;
  }
  const std::uint8_t* mask = masks_.data() + i * mask_bytes_;
  for (std::size_t j = 0; j < dbs_.size(); ++j)
    if (mask[j / 8] & (1u << (j % 8))) dbs.push_back(dbs_[j]);
}

std::size_t GroupHeadwords::bytes() const {
  return sizeof(*this) + keys_.bytes() + dbs_.capacity() * sizeof(std::size_t) + masks_.capacity() +
         versions_.capacity() * sizeof(std::uint64_t) + (trie_ ? trie_->bytes() : 0);
}

Result<bool> GroupHeadwords::Cursor::Seek(std::string_view from) {
  ++seeks_;
  const std::size_t n = keys_.size();
  const std::size_t begin = started_ ? std::min(at_ + 1, n) : 0;
  started_ = true;
  // Probes at begin, begin + 1, begin + 3, ... bound the key; a binary
  // search between the last two probes finds it.
  std::size_t lo = begin, hi = n;
  for (std::size_t step = 1; begin + step - 1 < n; step *= 2) {
    const std::size_t probe = begin + step - 1;
    if (!KeyLess(keys_.key(probe), from)) {
      hi = probe;
      break;
    }
    lo = probe + 1;
  }
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (KeyLess(keys_.key(mid), from))
      lo = mid + 1;
    else
      hi = mid;
  }
  at_ = lo;
  return at_ < n;
}

Result<bool> GroupHeadwords::Cursor::Next() {
  if (!started_)
    started_ = true;
  else if (at_ < keys_.size())
    ++at_;
  return at_ < keys_.size();
}

HeadwordIndex::HeadwordIndex(const db::Store& store, std::size_t max_bytes,
                             std::chrono::milliseconds check_every)
    // Key offsets are 32 bits wide.
    : store_(store),
      max_bytes_(std::min<std::size_t>(max_bytes, std::numeric_limits<std::uint32_t>::max())),
      check_every_(check_every),
      watched_(std::make_unique<Watched[]>(store.size())) {
  // What the files are at the start: a change from here on is one.
  const std::lock_guard lock(look_mu_);
  for (std::size_t db = 0; db < store_.size(); ++db) (void)Look(db, false);
  next_look_.store((std::chrono::steady_clock::now() + check_every_).time_since_epoch().count(),
                   std::memory_order_relaxed);
}

HeadwordIndex::~HeadwordIndex() {
  {
    const std::lock_guard lock(build_mu_);
    stop_.Cancel();
  }
  build_asked_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void HeadwordIndex::BuildInBackground() {
  if (thread_.joinable()) return;
  try {
    thread_ = std::thread([this] {
      while (!stop_.Done()) {
        (void)Build(stop_);
        std::unique_lock lock(build_mu_);
        build_asked_.wait(lock, [this] { return build_again_ || stop_.Done(); });
        build_again_ = false;
      }
    });
  } catch (const std::system_error&) {
    // No thread to be had: the groups stay walked in the databases.
  }
}

void HeadwordIndex::AskForBuild() const {
  {
    const std::lock_guard lock(build_mu_);
    build_again_ = true;
  }
  build_asked_.notify_one();
}

bool HeadwordIndex::Look(std::size_t db, bool reading) const {
  Watched& w = watched_[db];
  const db::FileStamp stamp = store_.Stamp(db);
  const auto now = std::chrono::system_clock::now();
  bool changed = stamp != w.seen;
  if (w.recheck_at && now >= *w.recheck_at) {
    changed = true;
    w.recheck_at.reset();
  }
  if (changed) {
    w.seen = stamp;
    w.version.fetch_add(1, std::memory_order_release);
  }
  if (reading && now < stamp.settled_at())
    w.recheck_at = std::max(w.recheck_at.value_or(now), stamp.settled_at());
  return changed;
}

// One stamp of each file per check interval; the lookups that come
// meanwhile use what the last look saw.
void HeadwordIndex::LookAtFiles(bool now) const {
  const auto at = std::chrono::steady_clock::now();
  if (!now && at.time_since_epoch().count() < next_look_.load(std::memory_order_relaxed)) return;
  bool changed = false;
  {
    const std::lock_guard lock(look_mu_);
    if (!now && at.time_since_epoch().count() < next_look_.load(std::memory_order_relaxed)) return;
    for (std::size_t db = 0; db < store_.size(); ++db) changed |= Look(db, false);
    next_look_.store((std::chrono::steady_clock::now() + check_every_).time_since_epoch().count(),
                     std::memory_order_relaxed);
  }
  if (changed) AskForBuild();
}

bool HeadwordIndex::Current(const GroupHeadwords& keys, std::size_t db) const {
  return db < keys.versions_.size() &&
         keys.versions_[db] == watched_[db].version.load(std::memory_order_acquire);
}

bool HeadwordIndex::AllCurrent(const GroupHeadwords& keys) const {
  for (std::size_t db = 0; db < store_.size(); ++db)
    if (!Current(keys, db)) return false;
  return true;
}

std::shared_ptr<const GroupHeadwords> HeadwordIndex::Held(std::string_view group) const {
  const std::lock_guard lock(mu_);
  const auto it = groups_.find(group);
  return it == groups_.end() ? nullptr : it->second;
}

Status HeadwordIndex::Build(const Context& ctx) {
  LookAtFiles(/*now=*/true);
  auto groups = store_.Groups(ctx);
  if (!groups) return Wrap("headword index", std::move(groups.error()));
  {
    // Groups no database holds any more.
    const std::lock_guard lock(mu_);
    std::erase_if(groups_, [&](const auto& held) {
      if (std::binary_search(groups->begin(), groups->end(), held.first)) return false;
      bytes_ -= held.second->bytes();
      return true;
    });
  }
  Status first;
  for (const std::string& group : *groups) {
    std::shared_ptr<const GroupHeadwords> old = Held(group);
    if (old && AllCurrent(*old)) continue;
    const auto budget = [&] {
      const std::lock_guard lock(mu_);
      return max_bytes_ - std::min(bytes_, max_bytes_);
    };
    auto keys = ReadGroup(ctx, group, budget());
    if (!keys && old && !ctx.Done()) {
      // Perhaps only without the old keys beside them: those go first.
      {
        const std::lock_guard lock(mu_);
        bytes_ -= old->bytes();
        groups_.erase(group);
      }
      old.reset();
      keys = ReadGroup(ctx, group, budget());
    }
    if (auto e = ctx.Err()) return Wrap("headword index", std::move(*e));
    if (!keys) {
      if (first) first = Wrap("headword index (" + group + ")", std::move(keys.error()));
      continue;
    }
    const std::lock_guard lock(mu_);
    auto& held = groups_[group];
    if (held) bytes_ -= held->bytes();
    bytes_ += (*keys)->bytes();
    held = std::move(*keys);
  }
  return first;
}

Result<std::unique_ptr<GroupHeadwords>> HeadwordIndex::ReadGroup(const Context& ctx, std::string_view group,
                                                                 std::size_t budget) {
  auto out = std::make_unique<GroupHeadwords>();
  out->versions_.resize(store_.size());
  std::vector<KeyList> lists(store_.size());
  std::size_t used = 0;  // by the lists read whole
  for (std::size_t db = 0; db < lists.size(); ++db) {
    {
      // Stamped before its keys are read: a change during the read shows
      // as one in the next look.
      const std::lock_guard lock(look_mu_);
      if (Look(db, true)) AskForBuild();
      out->versions_[db] = watched_[db].version.load(std::memory_order_relaxed);
    }
    KeyList& list = lists[db];
    Status st = ReadKeys(
        ctx, store_, group, db, list, [&] { return used + list.bytes() <= budget; }, max_bytes_);
    if (!st) return Fail(std::move(st.error()));
    list.SortDistinct();
    used += list.bytes();
    if (used > budget) return Fail(OverBound(max_bytes_));
  }

  std::vector<const KeyList*> held;
  for (std::size_t db = 0; db < lists.size(); ++db)
    if (lists[db].size() > 0) {
      held.push_back(&lists[db]);
      out->dbs_.push_back(db);
    }
  if (held.empty()) return out;
  out->mask_bytes_ = held.size() > 1 ? (held.size() + 7) / 8 : 0;
  std::size_t keys = 0, text = 0;
  MergeKeys(held, [&](std::string_view key, const std::vector<std::size_t>&) {
    ++keys;
    text += key.size();
  });
  if (used + text + keys * (sizeof(std::uint32_t) + out->mask_bytes_) > budget)
    return Fail(OverBound(max_bytes_));
  out->keys_.text.reserve(text);
  out->keys_.ends.reserve(keys);
  out->masks_.assign(keys * out->mask_bytes_, 0);
  MergeKeys(held, [&](std::string_view key, const std::vector<std::size_t>& holders) {
    if (out->mask_bytes_ > 0) {
      std::uint8_t* mask = out->masks_.data() + out->keys_.size() * out->mask_bytes_;
      for (const std::size_t h : holders) mask[h / 8] |= static_cast<std::uint8_t>(1u << (h % 8));
    }
    out->keys_.Append(key);
  });
  // Without room for the trie, the keys are walked as they are.
  lists.clear();
  const std::size_t keys_bytes = out->bytes();
  if (keys_bytes < budget) out->trie_ = UnitTrie::Build(out->keys_, budget - keys_bytes);
  return out;
}

std::shared_ptr<const GroupHeadwords> HeadwordIndex::Find(std::string_view group) const {
  LookAtFiles(/*now=*/false);
  return Held(group);
}

HeadwordIndex::Size HeadwordIndex::size() const {
  const std::lock_guard lock(mu_);
  Size size{.groups = groups_.size(), .bytes = bytes_};
  for (const auto& [group, keys] : groups_) size.keys += keys->size();
  return size;
}

}  // namespace quillix::lookup
