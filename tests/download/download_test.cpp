// The HTTP client and the file download through the real module, against the
// local release server.
#include <gtest/gtest.h>

#include "download/fetch.h"
#include "module_fixture.h"

namespace quillix::download {
namespace {

using testing::FilesIn;
using testing::ModeOf;
using testing::ModuleTest;
using testing::NewFileMode;
using testing::TempDir;
using FileMap = std::map<std::string, std::string>;

// The alphabet repeated up to 200000 bytes. PayloadSha256() returns a fixed digest of exactly
// these bytes, so a change to the length or the pattern needs a new digest there.
const std::string kPayload = [] {
  std::string s;
  for (int i = 0; i < 200000; ++i) s += static_cast<char>('a' + i % 26);
  return s;
}();
// sha256 of kPayload
std::string PayloadSha256();

class HttpTest : public ModuleTest {};

TEST_F(HttpTest, GetStringAnswersAndFailures) {
  // The server fills in {base} when it answers, so the expected body below holds the real address.
  // The spaces and the newline around the document show that a successful body comes back as it
  // was sent.
  server().Put("doc.json", "  {\"at\": \"{base}\"}\n");
  auto ok = HttpGetString(module(), Context::Background(), server().url("doc.json"), "application/json");
  ASSERT_TRUE(ok) << ok.error().message();
  EXPECT_EQ(*ok, "  {\"at\": \"" + server().base() + "\"}\n");  // untrimmed

  struct Case {
    std::string path;
    std::string want;  // body or error
  };
  // A 201 is a failure here although it is in the 2xx range. Ten redirects still succeed, and the
  // next test shows that eleven do not, which fixes the limit at exactly ten.
  const std::vector<Case> cases = {
      {"status/403", "request failed (403): {\n  \"message\": \"API rate limit exceeded\"\n}"},
      {"status/404", "request failed (404): no such thing"},
      {"status/201", "request failed (201): no such thing"},
      {"redirect/10/doc.json", *ok},
  };
  for (const auto& c : cases) {
    auto r = HttpGetString(module(), Context::Background(), server().url(c.path), "application/json");
    // Body and error message go through one comparison, so a row that succeeds where it should
    // fail shows up as a text mismatch.
    EXPECT_EQ(r ? *r : r.error().message(), c.want) << c.path;
  }
  // A log line holds the path, a client name and the accepted type, separated by tabs. The type is
  // the last argument given to HttpGetString.
  const std::string log = server().RequestLog();
  EXPECT_NE(log.find("/doc.json\tvantorel\tapplication/json\n"), std::string::npos) << log;
}

TEST_F(HttpTest, RedirectLimitAndSchemesAreEnforced) {
  server().Put("doc.json", "{}");
  // The encoded targets decode to a file: and an ftp: address. The first request is plain HTTP in
  // each row, so the refusal has to come while redirects are followed.
  const std::vector<std::string> refused = {
      "redirect/11/doc.json",
      "redirect-to/file%3A%2F%2F%2Fetc%2Fpasswd",
      "redirect-to/ftp%3A%2F%2F127.0.0.1%2Fx",
  };
  for (const auto& path : refused) {
    auto r = HttpGetString(module(), Context::Background(), server().url(path), "application/json");
    ASSERT_FALSE(r) << path;
    // The error names the address first asked for, not the redirect target.
    EXPECT_TRUE(r.error().message().starts_with("Get \"" + server().url(path) + "\": "))
        << r.error().message();
  }
  // The same scheme rule without a redirect, then an address whose IPv6 bracket is never closed.
  // Only the failure is checked, not its wording.
  auto scheme = HttpGetString(module(), Context::Background(), "file:///etc/passwd", "application/json");
  ASSERT_FALSE(scheme);
  auto malformed = HttpGetString(module(), Context::Background(), "http://[::1", "application/json");
  ASSERT_FALSE(malformed);
}

class DownloadFileTest : public ModuleTest {
 protected:
  // Runs DownloadFile into dir/dict.zip, which holds "old" beforehand.
  Status Fetch(const std::string& path, const std::optional<std::string>& sha = std::nullopt,
               long stall = 60) {
    // Written anew on each call, so a second Fetch in one test again starts from "old" and cannot
    // pass on the result of the first.
    dir_.Write("dict.zip", "old");
    ProgressBar quiet(false);
    return DownloadFile(module(), Context::Background(), server().url(path), dir_.file("dict.zip"), sha,
                        quiet, stall);
  }
  TempDir dir_;
};

TEST_F(DownloadFileTest, CompleteTransferReplacesTheFile) {
  server().Put("files/dict.zip", kPayload);
  ASSERT_TRUE(Fetch("redirect/3/files/dict.zip"));
  // The map covers the whole folder, so a leftover temporary file would fail this as surely as
  // wrong content.
  EXPECT_EQ(FilesIn(dir_.path()), (FileMap{{"dict.zip", kPayload}}));
  EXPECT_EQ(ModeOf(dir_.file("dict.zip")), NewFileMode());
  EXPECT_NE(server().RequestLog().find("/files/dict.zip\tvantorel\tapplication/octet-stream\n"),
            std::string::npos);

  ASSERT_TRUE(Fetch("files/dict.zip", PayloadSha256()));
  EXPECT_EQ(FilesIn(dir_.path()), (FileMap{{"dict.zip", kPayload}}));
}

TEST_F(DownloadFileTest, FailuresLeaveTheEarlierFileAlone) {
  server().Put("files/dict.zip", kPayload);
  // As long as a real digest but different from PayloadSha256(), so the transfer itself succeeds
  // and only the comparison of digests can fail.
  const std::string wrong(64, '0');
  struct Case {
    std::string path;
    std::optional<std::string> sha;
    std::string want_prefix;
  };
  // Failures from each stage: an error status, a body cut off midway, a digest that does not match
  // and too many redirects. Only the start of each message is compared, which leaves the
  // transport's own wording open.
  const std::vector<Case> cases = {
      {"status/404", std::nullopt, "download failed (404): no such thing"},
      {"status/403", std::nullopt, "download failed (403): {\n  \"message\""},
      {"cut/files/dict.zip", std::nullopt, "Get \"" + server().url("cut/files/dict.zip") + "\": "},
      {"files/dict.zip", wrong,
       "digest mismatch for " + dir_.file("dict.zip") + ": the release lists sha256:" + wrong +
           ", the download has sha256:" + PayloadSha256()},
      {"redirect/11/files/dict.zip", std::nullopt, "Get \""},
  };
  for (const auto& c : cases) {
    auto st = Fetch(c.path, c.sha);
    ASSERT_FALSE(st) << c.path;
    EXPECT_TRUE(st.error().message().starts_with(c.want_prefix)) << st.error().message();
    EXPECT_EQ(FilesIn(dir_.path()), (FileMap{{"dict.zip", "old"}})) << c.path;
  }
}

TEST_F(DownloadFileTest, ErrorBodyIsCutAt2048Bytes) {
  // The cut comes before the trim: the first 2048 bytes are 2 spaces and 2046 x, and trimming
  // leaves 2046 x. Trimming first would leave 2048.
  server().Put("long.txt", "  " + std::string(3000, 'x'));
  auto st = Fetch("status/500/long.txt");
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().message(), "download failed (500): " + std::string(2046, 'x'));
  EXPECT_EQ(FilesIn(dir_.path()), (FileMap{{"dict.zip", "old"}}));
}

TEST_F(DownloadFileTest, StalledTransferFails) {
  server().Put("files/dict.zip", kPayload);
  // A limit of 1 second instead of the default 60 keeps the test short, and the same number must
  // appear in the message.
  auto st = Fetch("stall/files/dict.zip", std::nullopt, 1);
  ASSERT_FALSE(st);
  EXPECT_NE(st.error().message().find("transfer stalled (no data for 1 s)"), std::string::npos)
      << st.error().message();
  EXPECT_EQ(FilesIn(dir_.path()), (FileMap{{"dict.zip", "old"}}));
}

// A literal, not a value computed with the module's own hash, so a wrong hash cannot confirm
// itself.
std::string PayloadSha256() { return "215fd793b3307b85788c29cd609b538beebaf5fb352bdf7c549fb6951ce0314d"; }

TEST_F(HttpTest, Sha256MatchesKnownDigests) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {kPayload, PayloadSha256()},
  };
  for (const auto& [text, want] : cases) {
    void* s = module().sha256_new();
    // Feeding the text in two halves checks that the state carries over between updates. "abc" is
    // split into 1 and 2 bytes, and the empty text gives two updates of length 0.
    module().sha256_update(s, text.data(), text.size() / 2);
    module().sha256_update(s, text.data() + text.size() / 2, text.size() - text.size() / 2);
    unsigned char d[32];
    module().sha256_final(s, d);
    EXPECT_EQ(HexOf(d, 32), want);
  }
}

}  // namespace
}  // namespace quillix::download
