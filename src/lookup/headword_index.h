// The normalised headwords of every group of a store, held in memory by a
// long-lived process so that a near-miss walk runs over one sorted key set
// instead of seeking through every database file. The keys are read in the
// background; a group whose keys are not (yet) in memory is walked in the
// databases as before. Entries are still read from the store.
//
// The keys of a database are used only while its file is unchanged since
// they were read (db::FileStamp, looked at every check interval at most):
// a database that changed is walked in its file until its keys are read
// again, in the background, one group at a time.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "db/db_file.h"
#include "db/store.h"
#include "lookup/unit_trie.h"

namespace quillix::lookup {

// Keys back to back in one buffer, each found by where it ends: a few bytes
// a key besides its text.
struct PackedKeys {
  std::string text;
  std::vector<std::uint32_t> ends;

  std::size_t size() const { return ends.size(); }
  std::string_view key(std::size_t i) const {
    const std::uint32_t begin = i == 0 ? 0 : ends[i - 1];
    return std::string_view(text).substr(begin, ends[i] - begin);
  }
  // `text` stays below 4 GiB.
  void Append(std::string_view key) {
    text.append(key);
    ends.push_back(static_cast<std::uint32_t>(text.size()));
  }
  std::size_t bytes() const { return text.capacity() + ends.capacity() * sizeof(std::uint32_t); }
};

// The distinct normalised headwords of one group over every database of a
// store, in byte order, each with the databases that hold it. Read-only.
class GroupHeadwords {
 public:
  std::size_t size() const { return keys_.size(); }
  std::string_view key(std::size_t i) const { return keys_.key(i); }
  // Appends the store indexes of the databases that hold key i.
  void AppendHolders(std::size_t i, std::vector<std::size_t>& dbs) const;
  // The keys as a trie over their edit units, when that fit in memory.
  const UnitTrie* trie() const { return trie_.get(); }
  // The memory the keys take.
  std::size_t bytes() const;

  class Cursor;

 private:
  friend class HeadwordIndex;
  PackedKeys keys_;
  std::vector<std::size_t> dbs_;  // the databases that hold any key
  // Per key, mask_bytes_ bytes of bits over dbs_ (none when one database
  // holds them all).
  std::size_t mask_bytes_ = 0;
  std::vector<std::uint8_t> masks_;
  // Per database of the store, the version of its file (HeadwordIndex) its
  // keys were read from.
  std::vector<std::uint64_t> versions_;
  std::unique_ptr<UnitTrie> trie_;
};

// A cursor over the keys, ordered: Next steps to the next key, Seek gallops
// from the current one. The keys must outlive it.
class GroupHeadwords::Cursor final : public db::HeadwordCursor {
 public:
  explicit Cursor(const GroupHeadwords& keys) : keys_(keys) {}
  bool ordered() const override { return true; }
  Result<bool> Seek(std::string_view from) override;
  Result<bool> Next() override;
  std::string_view headword() const override { return keys_.key(at_); }
  std::size_t seeks() const override { return seeks_; }
  // The index of the current key.
  std::size_t position() const { return at_; }

 private:
  const GroupHeadwords& keys_;
  std::size_t at_ = 0;
  bool started_ = false;
  std::size_t seeks_ = 0;
};

class HeadwordIndex {
 public:
  // What the keys of all groups together may take, the memory of a build
  // under way included.
  static constexpr std::size_t kDefaultMaxBytes = std::size_t{256} << 20;
  // How often lookups look at the database files for a change: one made
  // after the keys were read shows in the answers this long after at most
  // (db::kFileTimeTick, for a write that its file's times could hide).
  static constexpr std::chrono::milliseconds kDefaultCheckEvery{250};

  // `store` must outlive the index.
  explicit HeadwordIndex(const db::Store& store, std::size_t max_bytes = kDefaultMaxBytes,
                         std::chrono::milliseconds check_every = kDefaultCheckEvery);
  // Stops a background build and waits for it.
  ~HeadwordIndex();
  HeadwordIndex(const HeadwordIndex&) = delete;
  HeadwordIndex& operator=(const HeadwordIndex&) = delete;

  // Starts Build on a thread of its own and returns at once (servers, at
  // start); the thread builds again whenever a look finds a database
  // changed. Its reads have no deadline; they end when the index is
  // destroyed. Once only; without a thread to be had, nothing is built.
  void BuildInBackground();

  // Reads the keys of every group not yet in memory, or read from a
  // database that changed since, and publishes each group as it is done (a
  // group read again replaces its old keys). A group whose keys cannot be
  // read (a failed read, more memory than the bound) is left to the walk in
  // the databases; the first such failure is returned after the other
  // groups were tried. A done context stops the build. Not while another
  // Build runs.
  Status Build(const Context& ctx);

  // The keys of `group` once they are in memory, else null, after a look at
  // the files if the last one is a check interval ago. Thread safe.
  std::shared_ptr<const GroupHeadwords> Find(std::string_view group) const;

  // Whether database `db` is unchanged since `keys` (of Find) were read from
  // it, as far as the last look saw: else its keys there are out of date.
  bool Current(const GroupHeadwords& keys, std::size_t db) const;

  struct Size {
    std::size_t groups = 0, keys = 0, bytes = 0;
  };
  // What is in memory now.
  Size size() const;

 private:
  // What the index knows of one database file. Guarded by look_mu_ but
  // `version`, which goes up with every change seen.
  struct Watched {
    db::FileStamp seen;
    std::atomic<std::uint64_t> version{0};
    // Keys were read under a stamp that could miss a change made right
    // after it: from then on, the file counts as changed once.
    std::optional<std::chrono::system_clock::time_point> recheck_at;
  };

  // Stamps every database (unless looked at within the check interval and
  // not `now`); a change asks the background build for another round.
  void LookAtFiles(bool now) const;
  // Stamps database `db`, before its keys are read when `reading`; true
  // when it changed. Under look_mu_.
  bool Look(std::size_t db, bool reading) const;
  void AskForBuild() const;
  bool AllCurrent(const GroupHeadwords& keys) const;
  std::shared_ptr<const GroupHeadwords> Held(std::string_view group) const;
  Result<std::unique_ptr<GroupHeadwords>> ReadGroup(const Context& ctx, std::string_view group,
                                                    std::size_t budget);

  const db::Store& store_;
  const std::size_t max_bytes_;
  const std::chrono::steady_clock::duration check_every_;
  const Context stop_ = Context::Background();  // cancelled on destruction

  mutable std::mutex look_mu_;
  const std::unique_ptr<Watched[]> watched_;  // per database
  mutable std::atomic<std::chrono::steady_clock::rep> next_look_{0};

  mutable std::mutex mu_;
  std::map<std::string, std::shared_ptr<const GroupHeadwords>, std::less<>> groups_;  // guarded by mu_
  std::size_t bytes_ = 0;                                                             // guarded by mu_

  mutable std::mutex build_mu_;
  mutable std::condition_variable build_asked_;
  mutable bool build_again_ = false;  // guarded by build_mu_
  std::thread thread_;
};

}  // namespace quillix::lookup
