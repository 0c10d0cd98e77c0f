#include "import/import.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <utility>

#include "base/atomic_file.h"
#include "base/controls.h"
#include "base/path.h"
#include "base/strconv.h"
#include "base/utf8.h"
#include "import/data_file.h"
#include "import/dictd.h"
#include "import/inputs.h"
#include "import/stardict.h"
#include "import/tsv.h"
#include "import/writer.h"

namespace quillix::import {

namespace {

constexpr std::string_view kInputKinds = "a StarDict .ifo, a dictd .index or a .tsv word list";

// An error line stays readable whatever the inputs hold.
constexpr std::size_t kMaxErrorBytes = 2048;

std::int64_t FileSize(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_size) : 0;
}

// Refuses an `out` that must not be replaced: a folder, an existing file
// without --force, or one of the inputs' own files.
Status CheckOut(const ImportOptions& o, const std::vector<Input>& inputs) {
  const std::string folder = DirectoryOf(o.out);
  struct stat dir {};
  if (stat(folder.c_str(), &dir) != 0 && errno == ENOENT)
    return Fail("--out " + o.out + ": no folder " + folder + " (create it first)");
  struct stat out {};
  if (stat(o.out.c_str(), &out) != 0) return {};
  if (S_ISDIR(out.st_mode)) return Fail(o.out + " is a folder (--out names the dictionary file to write)");
  for (const Input& in : inputs) {
    for (const std::string& file : in.Files()) {
      struct stat st {};
      if (stat(file.c_str(), &st) == 0 && st.st_dev == out.st_dev && st.st_ino == out.st_ino)
        return Fail(o.out + " is " + file + ", an input: choose another --out");
    }
  }
  if (!o.force) return Fail(o.out + " exists (use --force to replace it)");
  return {};
}

// The source name of an input: --source, else the name it gives itself,
// else its file name.
std::string SourceName(const ImportOptions& o, const Input& in, std::string_view own) {
  if (!o.source.empty()) return o.source;
  const std::string_view name = utf8::TrimSpace(own);
  return name.empty() ? InputStem(in.path) : std::string(name);
}

Status ReadInput(const ImportOptions& o, const Input& in, const std::optional<IfoInfo>& ifo,
                 const std::string& scratch, Writer& writer, ProgressBar& progress) {
  switch (in.format) {
    case Format::kStarDict:
      writer.BeginInput(SourceName(o, in, ifo->bookname), in.path);
      return ReadStarDict(in, *ifo, scratch, writer, &progress);
    case Format::kDictd: {
      auto data = DataFile::Open(in.data, scratch, &progress);
      if (!data) return Fail(std::move(data.error()));
      std::string own;
      if (o.source.empty()) {
        auto name = DictdShortName(in, *data);
        if (!name) return Fail(std::move(name.error()));
        own = std::move(*name);
      }
      writer.BeginInput(SourceName(o, in, own), in.path);
      return ReadDictd(in, *data, writer, &progress);
    }
    case Format::kTsv:
      writer.BeginInput(SourceName(o, in, ""), in.path);
      return ReadTsv(in, writer, &progress);
  }
  return Fail("unknown input format");
}

// A write that fails under a file size limit (ulimit -f) says so.
Error WriteError(const std::string& out, Error e) {
  Error wrapped = Error::Wrap("write " + out, std::move(e));
  rlimit limit{};
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return wrapped;
  return wrapped.Reworded(wrapped.message() + " (files are limited to " +
                          ByteText(static_cast<std::int64_t>(limit.rlim_cur)) + ", ulimit -f)");
}

Result<std::string> Run(const ImportOptions& o, const Context& ctx, ProgressBar& progress) {
  if (o.out.empty()) return Fail("import requires --out FILE.db");
  if (!o.out.ends_with(".db"))
    return Fail("--out " + o.out +
                " does not end in .db: a folder given to --db opens only its .db files (name it " + o.out +
                ".db)");
  if (o.inputs.empty()) return Fail("import requires an input file (" + std::string(kInputKinds) + ")");
  auto group = ParseGroup(o.group);
  if (!group) return Fail(std::move(group.error()));

  // Everything that can be checked before the output is created.
  std::vector<Input> inputs;
  std::vector<std::optional<IfoInfo>> ifos;
  std::int64_t total = 0;
  for (const std::string& path : o.inputs) {
    auto in = FindInput(path);
    if (!in) return Fail(std::move(in.error()));
    std::optional<IfoInfo> ifo;
    if (in->format == Format::kStarDict) {
      auto info = ReadIfo(*in);
      if (!info) return Fail(std::move(info.error()));
      ifo = std::move(*info);
    }
    for (const std::string& file : in->Files()) total += FileSize(file);
    inputs.push_back(std::move(*in));
    ifos.push_back(std::move(ifo));
  }
  if (auto st = CheckOut(o, inputs); !st) return Fail(std::move(st.error()));
  // What a killed import left in the folder goes first.
  RemoveStalePartFiles(DirectoryOf(o.out));

  // Declared before the writer, so that the database is closed before the
  // temporary file is removed on a failure.
  auto file = AtomicFile::Create(o.out);
  if (!file) return Fail(std::move(file.error()));
  const std::string scratch = DirectoryOf(o.out);
  const auto write_error = [&](Error e) { return WriteError(o.out, std::move(e)); };
  auto writer = Writer::Create(file->temp_path(), std::move(*group), o.license, ctx, &progress);
  if (!writer) return Fail(write_error(std::move(writer.error())));
  // The readers hand each entry on as they go, so the writer's interrupted
  // statements stop them too; the reason is then ctx's, not SQLite's words.
  const auto failure = [&](Error e) { return Fail(ctx.Err().value_or(std::move(e))); };

  progress.Start(total);
  std::int64_t done = 0;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    if (auto st = ReadInput(o, inputs[i], ifos[i], scratch, **writer, progress); !st) {
      progress.Finish();
      return failure(std::move(st.error()));
    }
    // Files read at random (an uncompressed .dict) count once they are done.
    for (const std::string& f : inputs[i].Files()) done += FileSize(f);
    if (done > progress.bytes()) progress.Advance(static_cast<std::size_t>(done - progress.bytes()));
  }
  progress.Finish();
  auto totals = (*writer)->Finish();
  if (!totals) {
    progress.Finish();
    return failure(write_error(std::move(totals.error())));
  }
  writer->reset();
  // Commit flushes the file before the rename and the folder after it.
  if (auto st = file->Commit(/*sync_folder=*/true, /*replace=*/o.force); !st)
    return Fail(std::move(st.error()));

  const auto plural = [](std::int64_t n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
  };
  return "Imported " + plural(totals->entries, "entry", "entries") + " from " +
         plural(totals->sources, "source", "sources") + " (" + std::to_string(totals->skipped) +
         " skipped) into " + o.out + " (group " + o.group + "), " + ByteText(FileSize(o.out));
}

}  // namespace

Result<std::string> Import(const ImportOptions& o, const Context& ctx, ProgressBar& progress) {
  // A write beyond the file size limit fails (EFBIG) instead of ending the
  // process, so that the part file goes and the error is said.
  signal(SIGXFSZ, SIG_IGN);
  auto summary = Run(o, ctx, progress);
  if (summary) return summary;
  // File names and entries of the inputs may hold anything: no control
  // reaches the terminal, and the line stays short.
  std::string text = controls::TerminalSafe(summary.error().message(), controls::Keep::kNothing);
  if (text.size() > kMaxErrorBytes) {
    std::size_t cut = kMaxErrorBytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text.resize(cut);
    text += "...";
  }
  return Fail(summary.error().Reworded(std::move(text)));
}

}  // namespace quillix::import
