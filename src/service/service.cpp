#include "service/service.h"

#include <chrono>

namespace quillix::service {

// One opening of the dictionaries with what is read from them. Members go
// in reverse order: the headwords' reader stops before the store closes.
struct Service::Generation {
  std::unique_ptr<db::Store> store;
  std::optional<forms::Forms> forms;
  std::optional<lookup::HeadwordIndex> headwords;

  ~Generation() {
    headwords.reset();
    forms.reset();
    if (store) (void)store->Close();
  }
};

namespace {

// How long the files of a reload have to answer their first query.
constexpr std::chrono::seconds kReloadCheckTime{60};

Result<std::unique_ptr<db::Store>> OpenStore(const std::string& db_path, ops::Needs needs) {
  return needs == ops::Needs::kServing ? db::Store::Open(db_path, db::PageCache::kKeep, db::ServingHandles())
                                       : db::Store::Open(db_path, db::PageCache::kFreeAfterRead);
}

}  // namespace

Result<std::unique_ptr<Service>> Service::Open(const std::string& db_path, ops::Needs needs, bool forms) {
  auto store = OpenStore(db_path, needs);
  if (!store) return Fail(std::move(store.error()));
  return std::unique_ptr<Service>(new Service(db_path, std::move(*store), needs, forms));
}

Service::Service(std::string db_path, std::unique_ptr<db::Store> store, ops::Needs needs, bool forms)
    : db_path_(std::move(db_path)), needs_(needs), forms_on_(forms) {
  auto g = std::make_shared<Generation>();
  g->store = std::move(store);
  // The language data load only when a lookup needs them.
  if (forms) g->forms.emplace();
  current_ = std::move(g);
}

Service::~Service() { (void)Close(); }

std::shared_ptr<const Service::Generation> Service::Current() const {
  const std::lock_guard lock(mu_);
  return current_;
}

const db::Store& Service::store() const { return *Current()->store; }

const forms::Forms* Service::forms() const {
  const auto g = Current();
  return g->forms ? &*g->forms : nullptr;
}

void Service::StartServing() {
  const std::lock_guard reload(reload_mu_);
  serving_ = true;
  std::shared_ptr<Generation> g;
  {
    const std::lock_guard lock(mu_);
    g = current_;
  }
  if (!g) return;
  if (g->forms) g->forms->Load();  // forms from the first request on
  if (!g->headwords) g->headwords.emplace(*g->store).BuildInBackground();
}

Result<std::size_t> Service::Reload() {
  const std::lock_guard reload(reload_mu_);
  auto store = OpenStore(db_path_, needs_);
  if (!store) return Fail(std::move(store.error()));
  // Every file must answer before it replaces one that does: a file that
  // is no dictionary fails the reload, not the lookups after it.
  const Context check = Context::WithTimeout(Context::Background(), kReloadCheckTime);
  if (auto groups = lookup::Groups(check, **store); !groups) return Fail(std::move(groups.error()));
  auto g = std::make_shared<Generation>();
  g->store = std::move(*store);
  if (forms_on_) {
    // Loaded before the switch, so that no call meets a generation without
    // the forms the one before had.
    g->forms.emplace();
    g->forms->Load();
  }
  if (serving_) g->headwords.emplace(*g->store).BuildInBackground();
  const std::size_t files = g->store->size();
  std::shared_ptr<Generation> old;
  {
    const std::lock_guard lock(mu_);
    if (!current_) return Fail("the dictionaries are closed");
    old = std::exchange(current_, std::move(g));
  }
  // `old` closes here, or with the last call still using it.
  return files;
}

// One lookup waits for the data; a server's lookups take what has loaded.
forms::Wait Service::forms_wait() const {
  return needs_ == ops::Needs::kServing ? forms::Wait::kIfReady : forms::Wait::kLoad;
}

Result<std::vector<std::string>> Service::Groups(const Context& ctx) const {
  const auto g = Current();
  return lookup::Groups(ctx, *g->store);
}

Result<lookup::Outcome> Service::Find(const Context& ctx, lookup::Request request) const {
  const auto g = Current();
  if (request.kind == lookup::Kind::kExact && g->forms) {
    request.forms = &*g->forms;
    request.forms_wait = forms_wait();
  }
  // What a Korean typist may have meant goes with the dictionary forms.
  request.typing = g->forms && request.kind != lookup::Kind::kMeaning;
  return lookup::Find(ctx, *g->store, request);
}

Result<std::vector<lookup::Suggestion>> Service::Suggest(const Context& ctx,
                                                         lookup::SuggestRequest request) const {
  const auto g = Current();
  request.forms = g->forms ? &*g->forms : nullptr;
  request.wait = forms_wait();
  request.headwords = g->headwords ? &*g->headwords : nullptr;
  return lookup::Suggest(ctx, *g->store, request);
}

Result<std::vector<lookup::GlossWord>> Service::Gloss(const Context& ctx, lookup::GlossRequest request,
                                                      std::string_view text) const {
  const auto g = Current();
  request.forms = g->forms ? &*g->forms : nullptr;
  request.forms_wait = forms_wait();
  lookup::Glosser glosser(*g->store, std::move(request));
  return lookup::GlossText(ctx, glosser, text);
}

Result<std::vector<lookup::Suggestion>> Service::NearMisses(const Context& ctx, const std::string& group,
                                                            std::string_view term, std::int64_t limit,
                                                            std::string_view source_prefix) const {
  const auto g = Current();
  return lookup::NearMisses(ctx, *g->store, group, term, limit, source_prefix);
}

Status Service::Close() {
  std::shared_ptr<Generation> g;
  {
    const std::lock_guard lock(mu_);
    g = std::move(current_);
  }
  if (!g) return {};
  g->headwords.reset();  // its reader stops before the store closes
  g->forms.reset();
  return g->store->Close();
}

namespace {

lookup::Kind KindOf(ops::Id id) {
  switch (id) {
    case ops::Id::kPrefix:
      return lookup::Kind::kPrefix;
    case ops::Id::kMeaning:
      return lookup::Kind::kMeaning;
    default:
      return lookup::Kind::kExact;
  }
}

}  // namespace

lookup::Request LookupRequest(const ops::Operation& op, const ops::Args& args) {
  const lookup::Kind kind = KindOf(op.id);
  // The console's --fast=false selects the ranked mode too.
  const bool ranked =
      kind == lookup::Kind::kMeaning && (args.Bool("ranking") || (args.Has("fast") && !args.Bool("fast")));
  return {.kind = kind,
          .group = args.Text("group"),
          .term = args.Text(op.Text()->name),
          .limit = args.Int("limit"),
          .ranked = ranked,
          .source_prefix = args.Text("source_prefix")};
}

lookup::SuggestRequest SuggestRequest(const ops::Args& args) {
  return {.group = args.Text("group"),
          .term = args.Text("term"),
          .limit = args.Int("limit"),
          .source_prefix = args.Text("source_prefix")};
}

lookup::GlossRequest GlossRequest(const ops::Args& args) {
  return {.group = args.Text("group"), .source_prefix = args.Text("source_prefix")};
}

}  // namespace quillix::service
