#include "service/service.h"

namespace quillix::service {

Result<std::unique_ptr<Service>> Service::Open(const std::string& db_path, ops::Needs needs, bool forms) {
  auto store = needs == ops::Needs::kServing
                   ? db::Store::Open(db_path, db::PageCache::kKeep, db::ServingHandles())
                   : db::Store::Open(db_path, db::PageCache::kFreeAfterRead);
  if (!store) return Fail(std::move(store.error()));
  return std::unique_ptr<Service>(new Service(std::move(*store), needs, forms));
}

Service::Service(std::unique_ptr<db::Store> store, ops::Needs needs, bool forms)
    : store_(std::move(store)), needs_(needs) {
  // The language data load only when a lookup needs them.
  if (forms) forms_.emplace();
}

Service::~Service() { (void)Close(); }

void Service::StartServing() {
  if (forms_) forms_->LoadInBackground();
  if (!headwords_) headwords_.emplace(*store_).BuildInBackground();
}

// One lookup waits for the data; a server's lookups take what has loaded.
forms::Wait Service::forms_wait() const {
  return needs_ == ops::Needs::kServing ? forms::Wait::kIfReady : forms::Wait::kLoad;
}

Result<std::vector<std::string>> Service::Groups(const Context& ctx) const {
  return lookup::Groups(ctx, *store_);
}

Result<lookup::Outcome> Service::Find(const Context& ctx, lookup::Request request) const {
  if (request.kind == lookup::Kind::kExact && forms_) {
    request.forms = &*forms_;
    request.forms_wait = forms_wait();
  }
  // What a Korean typist may have meant goes with the dictionary forms.
  request.typing = forms_ && request.kind != lookup::Kind::kMeaning;
  return lookup::Find(ctx, *store_, request);
}

Result<std::vector<lookup::Suggestion>> Service::Suggest(const Context& ctx,
                                                         lookup::SuggestRequest request) const {
  request.forms = forms();
  request.wait = forms_wait();
  request.headwords = headwords_ ? &*headwords_ : nullptr;
  return lookup::Suggest(ctx, *store_, request);
}

Result<std::vector<lookup::GlossWord>> Service::Gloss(const Context& ctx, lookup::GlossRequest request,
                                                      std::string_view text) const {
  request.forms = forms();
  request.forms_wait = forms_wait();
  lookup::Glosser glosser(*store_, std::move(request));
  return lookup::GlossText(ctx, glosser, text);
}

Result<std::vector<lookup::Suggestion>> Service::NearMisses(const Context& ctx, const std::string& group,
                                                            std::string_view term, std::int64_t limit,
                                                            std::string_view source_prefix) const {
  return lookup::NearMisses(ctx, *store_, group, term, limit, source_prefix);
}

Status Service::Close() {
  headwords_.reset();  // its reader stops before the store closes
  forms_.reset();
  return store_->Close();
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
