// Which certificate authorities the HTTPS client trusts: the system store,
// or those the environment names as the curl command takes them
// (CURL_CA_BUNDLE, else SSL_CERT_FILE and SSL_CERT_DIR).
#include <gtest/gtest.h>

#include <filesystem>

#include "support/fixture.h"
#include "support/process.h"
#include "support/release_server.h"

namespace quillix::download {
namespace {

using testing::TempDir;
using Env = std::map<std::string, std::optional<std::string>>;

// A self-signed certificate for 127.0.0.1 and its key in `dir`; false
// when the openssl command is missing.
bool MakeCertificate(const TempDir& dir, const std::string& name) {
  // The address must stand in subjectAltName, because the client connects to an IP address and
  // checks it there. With -nodes the key is written unencrypted, so no passphrase is asked for.
  const auto r = testing::RunProcess(
      {"/usr/bin/openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
       "-nodes", "-keyout", dir.file(name + ".key"), "-out", dir.file(name + ".pem"), "-days", "2", "-subj",
       "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"},
      dir.path());
  return r.status == 0;
}

TEST(Trust, CertificateAuthoritiesFromTheEnvironment) {
  TempDir certs;
  // The order matters: the openssl command is run only once it is known to exist. "other" is a
  // valid certificate that did not sign the server's, for the case that must fail.
  if (!std::filesystem::exists("/usr/bin/openssl") || !MakeCertificate(certs, "server") ||
      !MakeCertificate(certs, "other")) {
    GTEST_SKIP() << "no openssl command to make a test certificate";
  }
  // SSL_CERT_DIR holds certificates under the names of their subject hashes.
  const auto hash = testing::RunProcess(
      {"/usr/bin/openssl", "x509", "-hash", "-noout", "-in", certs.file("server.pem")}, certs.path());
  std::filesystem::create_directory(certs.file("hashed"));
  // The hash is eight hex digits and a newline; substr drops the newline. An output of
  // "1a2b3c4d\n" gives the file name "1a2b3c4d.0", where 0 numbers the first certificate with that
  // hash.
  std::filesystem::copy_file(certs.file("server.pem"), certs.file("hashed/" + hash.out.substr(0, 8) + ".0"));

  // The server's certificate is self-signed, so naming that same file as an authority is enough to
  // trust it.
  testing::ReleaseServer server(certs.file("server.pem"), certs.file("server.key"));
  server.Put("release.json", R"({"assets": [{"name": "a.zip", "browser_download_url": "{base}/a.zip"}]})");
  const Env none = {
      {"CURL_CA_BUNDLE", std::nullopt}, {"SSL_CERT_FILE", std::nullopt}, {"SSL_CERT_DIR", std::nullopt}};
  // try_emplace leaves the variables a case has set and adds the others as null, so settings of
  // the machine running the tests cannot decide a result.
  const auto with = [&none](Env set) {
    for (const auto& [k, v] : none) set.try_emplace(k, v);
    return set;
  };
  const std::string listing = "Downloadable dictionaries (1)\n- a.zip\n";
  // In the precedence case SSL_CERT_FILE alone would succeed, so the expected failure shows that
  // CURL_CA_BUNDLE replaces it and the two are not merged. An empty string differs from null: the
  // variable is set, yet must not hide SSL_CERT_FILE.
  const struct {
    std::string name;
    Env env;
    bool trusted;
  } cases[] = {
      {"system store only", none, false},
      {"CURL_CA_BUNDLE", with({{"CURL_CA_BUNDLE", certs.file("server.pem")}}), true},
      {"SSL_CERT_FILE", with({{"SSL_CERT_FILE", certs.file("server.pem")}}), true},
      {"SSL_CERT_DIR", with({{"SSL_CERT_DIR", certs.file("hashed")}}), true},
      {"CURL_CA_BUNDLE before SSL_CERT_FILE",
       with({{"CURL_CA_BUNDLE", certs.file("other.pem")}, {"SSL_CERT_FILE", certs.file("server.pem")}}),
       false},
      {"empty CURL_CA_BUNDLE is unset",
       with({{"CURL_CA_BUNDLE", ""}, {"SSL_CERT_FILE", certs.file("server.pem")}}), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r =
        testing::RunProcess({QUILLIX_BIN, "download", "--release-api", server.url("release.json"), "--list"},
                            certs.path(), c.env, {.time_limit = std::chrono::seconds(30)});
    EXPECT_EQ(r.status, c.trusted ? 0 : 1);
    EXPECT_EQ(r.out, c.trusted ? listing : "");
    // Only the start of the message is compared; the reason after the URL is left open.
    if (!c.trusted) {
      EXPECT_TRUE(
          r.err.starts_with("error: fetch latest release: Get \"" + server.url("release.json") + "\": "))
          << r.err;
    }
  }
}

}  // namespace
}  // namespace quillix::download
