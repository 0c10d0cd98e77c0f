#include "forms/forms.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "base/utf8.h"
#include "forms/languages.h"

namespace quillix::forms {

namespace {

// Longer terms are no single word of running text; they get no forms (and
// cost no work).
constexpr std::size_t kMaxTermBytes = 256;

// One language's data: loaded at most once, by the first caller that waits
// for it or by a thread of its own, and read-only from then on.
class Slot {
 public:
  using Loader = std::unique_ptr<LanguageForms> (*)(const DataPaths&);
  Slot(std::string_view language, Loader loader) : language_(language), loader_(loader) {}
  ~Slot() {
    if (thread_.joinable()) thread_.join();
  }

  std::string_view language() const { return language_; }

  // The loaded data (null when the language has none); loads them first,
  // or waits for the load under way.
  const LanguageForms* Get(const DataPaths& paths) {
    if (ready_.load(std::memory_order_acquire)) return forms_.get();
    std::unique_lock lock(mu_);
    if (state_ == State::kIdle) {
      state_ = State::kLoading;
      lock.unlock();
      Load(paths);
      return forms_.get();
    }
    loaded_.wait(lock, [&] { return state_ == State::kReady; });
    return forms_.get();
  }

  // The data when loaded; otherwise null, and the load is started on a
  // thread of its own if none is under way.
  const LanguageForms* GetIfReady(const DataPaths& paths) {
    if (ready_.load(std::memory_order_acquire)) return forms_.get();
    StartLoading(paths);
    return nullptr;
  }

  void StartLoading(const DataPaths& paths) {
    const std::lock_guard lock(mu_);
    if (state_ != State::kIdle) return;
    try {
      thread_ = std::thread([this, &paths] { Load(paths); });
      state_ = State::kLoading;
    } catch (const std::system_error&) {
      // No thread to be had: the data stay unloaded until a caller that
      // waits loads them itself.
    }
  }

 private:
  enum class State { kIdle, kLoading, kReady };

  void Load(const DataPaths& paths) {
    std::unique_ptr<LanguageForms> forms = loader_(paths);
    {
      const std::lock_guard lock(mu_);
      forms_ = std::move(forms);
      state_ = State::kReady;
      ready_.store(true, std::memory_order_release);
    }
    loaded_.notify_all();
  }

  const std::string_view language_;
  const Loader loader_;
  std::mutex mu_;
  std::condition_variable loaded_;
  State state_ = State::kIdle;            // guarded by mu_
  std::unique_ptr<LanguageForms> forms_;  // written once, under mu_, before ready_
  std::atomic<bool> ready_ = false;
  std::thread thread_;  // a background load; joined on destruction
};

}  // namespace

struct Forms::Impl {
  explicit Impl(DataPaths p) : paths(std::move(p)) {}
  // Declared before the slots: their loading threads read it until joined.
  const DataPaths paths;
  Slot slots[2] = {{"ko", &LoadKorean}, {"en", &LoadEnglish}};

  Slot* Find(std::string_view language) {
    for (Slot& slot : slots)
      if (slot.language() == language) return &slot;
    return nullptr;
  }
};

Forms::Forms(DataPaths paths) : impl_(std::make_unique<Impl>(std::move(paths))) {}

Forms::~Forms() = default;

void Forms::LoadInBackground() {
  for (Slot& slot : impl_->slots) slot.StartLoading(impl_->paths);
}

void Forms::Load() {
  LoadInBackground();
  for (Slot& slot : impl_->slots) (void)slot.Get(impl_->paths);
}

const LanguageForms* Forms::For(std::string_view language, std::string_view term, Wait wait) const {
  if (term.empty() || term.size() > kMaxTermBytes || utf8::ValidPrefix(term, 0) != term.size())
    return nullptr;
  Slot* slot = impl_->Find(language);
  if (!slot) return nullptr;
  return wait == Wait::kLoad ? slot->Get(impl_->paths) : slot->GetIfReady(impl_->paths);
}

std::vector<std::string> Forms::Of(std::string_view language, std::string_view term, Wait wait) const {
  const LanguageForms* forms = For(language, term, wait);
  return forms ? forms->Of(term) : std::vector<std::string>{};
}

std::vector<Analysis> Forms::Analyses(std::string_view language, std::string_view term, Wait wait) const {
  const LanguageForms* forms = For(language, term, wait);
  if (!forms) return {};
  std::vector<Analysis> out = forms->Analyses(term);
  if (out.size() > kMaxAnalyses) out.resize(kMaxAnalyses);
  return out;
}

std::vector<std::string> LanguageForms::Of(std::string_view term) const {
  std::vector<std::string> out;
  for (Analysis& analysis : Analyses(term))
    for (std::string& word : analysis.words)
      if (word != term && std::ranges::find(out, word) == out.end()) out.push_back(std::move(word));
  return out;
}

std::string SourceLanguage(std::string_view group) {
  std::string language(group.substr(0, group.find('-')));
  for (char& c : language)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return language;
}

}  // namespace quillix::forms
