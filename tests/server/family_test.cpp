// The family registry, sibling pages, content files, HTTPS with the local CA, and signed releases.
#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <set>

#include "server_process.h"

using namespace talvor::test;
namespace fs = std::filesystem;

namespace {

// The status stays -1 when the pipe could not be opened or the process did not exit normally, so
// such a run never equals an expected exit code of 0, 1 or 2.
struct CommandRun {
    int status = -1;
    std::string out;
};

// The platform binary as a command line tool.
CommandRun command(const std::string& args) {
    CommandRun run;
    // The line goes through the shell, which splits args at spaces, so paths passed in must hold
    // no spaces or shell characters. Error output is dropped: out holds standard output alone,
    // which lets a test use the printed key as it is.
    FILE* pipe = popen((std::string(TALVOR_PLATFORM_BIN) + " " + args + " 2>/dev/null").c_str(), "r");
    if (!pipe) return run;
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof buf, pipe)) run.out.append(buf, n);
    // pclose waits for the process and returns a wait status, not the exit code, so it has to be
    // unpacked before a test can compare it with 2.
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Takes the line end off printed output. The strict base64 decoding of the public key below is
// given no characters to ignore, so a trailing newline would make it fail.
std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

// The temporary stream closes at the end of the statement, so the bytes are on file before a
// command or the server reads them. The folder must exist already, since a failed open is not
// reported.
void writeFile(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

std::string hostPort(const std::string& url) { return url.substr(url.find("://") + 3); }

// A client of the HTTPS listener that trusts only the install's CA.
std::unique_ptr<httplib::SSLClient> tlsClient(const ServerProcess& server, const std::string& host = "127.0.0.1") {
    // Only the port comes from the server's address. The host is the caller's, because the
    // certificate is checked against the name the client connects with.
    const std::string address = hostPort(server.tlsUrl());
    auto client = std::make_unique<httplib::SSLClient>(host, std::stoi(address.substr(address.rfind(':') + 1)));
    client->set_ca_cert_path((server.dataDir() / "data" / "tls" / "ca.pem").c_str());
    client->enable_server_certificate_verification(true);
    client->set_read_timeout(30);
    return client;
}

// The result points into the registry passed in, so that object must outlive it; a temporary would
// leave it dangling. Null means no app has the id "shop", which callers assert before use or rely
// on not happening.
const json* shopEntry(const json& registry) {
    for (const auto& app : registry["apps"])
        if (app["id"] == "shop") return &app;
    return nullptr;
}

}  // namespace

TEST(Family, RegistryListsTheFamilyBySectionWithTheirPages) {
    ServerProcess server;
    Api api(server);
    const Reply r = api.get("/static/velk-apps.json");
    ASSERT_EQ(r.status, 200);
    const json& apps = r.body["apps"];
    ASSERT_EQ(apps.size(), 21u);
    std::set<std::string> ids, sections;
    for (const auto& app : apps) {
        ids.insert(app["id"].get<std::string>());
        sections.insert(app["section"].get<std::string>());
        EXPECT_FALSE(app["name"].get<std::string>().empty());
        EXPECT_FALSE(app["emoji"].get<std::string>().empty());
        EXPECT_FALSE(app["about"].get<std::string>().empty());
        if (app.contains("about_t")) {
            EXPECT_TRUE(app["about_t"].is_object());
        }
        // Every listed app must have a page that really opens, and its text must contain the same
        // name the registry shows.
        const Reply page = api.get("/static/" + app["web"].get<std::string>() + "/");
        EXPECT_EQ(page.status, 200) << app["web"];
        EXPECT_NE(page.raw.find(app["name"].get<std::string>()), std::string::npos);
    }
    // Repeated ids collapse in the set, so 21 here together with 21 entries above means each id is
    // unique.
    EXPECT_EQ(ids.size(), 21u);
    EXPECT_EQ(sections, (std::set<std::string>{"general", "social", "business", "occult", "vaastu"}));
    const json* shop = shopEntry(r.body);
    ASSERT_TRUE(shop);
    EXPECT_EQ((*shop)["name"], "TALVOR Shop");
    EXPECT_EQ((*shop)["scheme"], "velkshop");
    // Nothing published: no desktop release to offer.
    EXPECT_FALSE(shop->contains("linux"));
    EXPECT_FALSE(shop->contains("windows"));
}

TEST(Family, ContentManifestMatchesItsFiles) {
    ServerProcess server;
    Api api(server);
    const Reply manifest = api.get("/static/app-content/shop/manifest.json");
    ASSERT_EQ(manifest.status, 200);
    ASSERT_GE(manifest.body["files"].size(), 3u);
    std::set<std::int64_t> versions;
    for (const auto& [name, entry] : manifest.body["files"].items()) {
        const Reply file = api.get("/static/app-content/shop/" + entry["path"].get<std::string>());
        ASSERT_EQ(file.status, 200) << name;
        // The size is taken from the body as received and must equal the manifest's byte count
        // exactly, so editing a content file without updating its entry fails here.
        EXPECT_EQ(static_cast<std::int64_t>(file.raw.size()), entry["bytes"].get<std::int64_t>()) << name;
        EXPECT_FALSE(file.body.is_null()) << name << " is not JSON";
        versions.insert(entry["v"].get<std::int64_t>());
    }
    // Counts different version numbers, not files: three files all at one version would give 1 and
    // fail.
    EXPECT_GE(versions.size(), 3u);
}

TEST(Family, HttpsWithTheInstallsOwnAuthority) {
    ServerProcess server({"--tls-port", "0"});
    // The port is read back from tlsUrl() instead of being assumed, so the test depends on no
    // fixed number.
    ASSERT_TRUE(server.tlsUrl().starts_with("https://127.0.0.1:")) << server.tlsUrl();
    const fs::path tls = server.dataDir() / "data" / "tls";
    for (const char* secret : {"ca.key", "server.key"}) {
        struct stat st {};
        ASSERT_EQ(stat((tls / secret).c_str(), &st), 0) << secret;
        // The mask drops the file type bits of st_mode and leaves the permissions; 0600 is read
        // and write for the owner and nothing for group or others.
        EXPECT_EQ(st.st_mode & 0777, 0600u) << secret;
    }
    // Both names are tried because verification compares the host with the certificate, which
    // therefore has to cover the IP address as well as the name.
    for (const std::string host : {"127.0.0.1", "localhost"}) {
        auto client = tlsClient(server, host);
        auto r = client->Get("/api/v1/shop/stores");
        ASSERT_TRUE(r) << host << ": " << httplib::to_string(r.error());
        EXPECT_EQ(r->status, 200);
    }
    // A client that does not trust the install's authority gets no answer.
    const std::string address = hostPort(server.tlsUrl());
    httplib::SSLClient stranger("127.0.0.1", std::stoi(address.substr(address.rfind(':') + 1)));
    stranger.set_ca_cert_path("/nonexistent");
    stranger.enable_server_certificate_verification(true);
    // The result is empty because the handshake fails, so there is no HTTP status to look at.
    EXPECT_FALSE(stranger.Get("/api/v1/shop/stores"));
}

TEST(Family, PublishedBuildIsSignedAndServedForResume) {
    ServerProcess server({"--tls-port", "0"});
    const fs::path data = server.dataDir() / "data";
    const fs::path archive = server.dataDir() / "build.zip";
    // The four bytes that open a zip entry, followed by 5000 letters: 5004 bytes in all. The
    // content past the header is no real zip data.
    std::string bytes = "PK\x03\x04";
    for (int i = 0; i < 5000; ++i) bytes += static_cast<char>('a' + i % 26);
    writeFile(archive, bytes);

    // The key is printed before anything is published, and that output serves twice: to check that
    // publishing leaves the pair alone, and as the public key for the signatures below.
    const CommandRun key = command("update-key --data " + data.string());
    ASSERT_EQ(key.status, 0);
    // The server is already running on this data folder and is not restarted, so it has to pick up
    // what the command writes by the time the registry is fetched.
    const CommandRun published = command("publish --data " + data.string() + " " + archive.string() + " 491600");
    ASSERT_EQ(published.status, 0);
    // The same archive as the Windows build of another number: its own block, its own signature.
    ASSERT_EQ(command("publish --data " + data.string() + " --platform windows " + archive.string() + " 491601").status, 0);
    EXPECT_EQ(command("update-key --data " + data.string()).out, key.out) << "the key pair is kept";

    auto client = tlsClient(server);
    auto r = client->Get("/static/velk-apps.json");
    ASSERT_TRUE(r);
    const json registry = json::parse(r->body);
    // Refers into registry, which is kept as a named local for that reason.
    const json& block = (*shopEntry(registry))["linux"];
    EXPECT_EQ(block["build"], 491600);
    EXPECT_EQ(block["size"], static_cast<std::int64_t>(bytes.size()));
    EXPECT_EQ(block["zip"], server.tlsUrl() + "/downloads/shop-491600-linux.zip");

    // The signature, with the key update-key printed, is over the statement of app, platform, build,
    // file, size and digest; not over the digest alone, nor over another platform's statement.
    ASSERT_GE(sodium_init(), 0);
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    // Two digits for each of the 32 digest bytes plus the terminating zero: 65 characters.
    char hex[sizeof digest * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    EXPECT_EQ(block["sha256"], hex);
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    size_t len = 0;
    const std::string pkText = trimmed(key.out);
    ASSERT_EQ(sodium_base642bin(pk, sizeof pk, pkText.c_str(), pkText.size(), nullptr, &len, nullptr,
                                sodium_base64_VARIANT_ORIGINAL), 0);
    // True only if the text decodes to exactly the 64 bytes of a signature and that signature fits
    // the message under pk. Undecodable or short text gives false, so the negative checks below
    // also need the positive ones to mean something.
    const auto signs = [&pk](const json& release, const std::string& message) {
        unsigned char sig[crypto_sign_BYTES];
        size_t sigLen = 0;
        const std::string text = release["sig"];
        if (sodium_base642bin(sig, sizeof sig, text.c_str(), text.size(), nullptr, &sigLen, nullptr,
                              sodium_base64_VARIANT_ORIGINAL) != 0 || sigLen != sizeof sig)
            return false;
        return crypto_sign_verify_detached(sig, reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                                           pk) == 0;
    };
    const std::string size = std::to_string(bytes.size());
    // The signature covers these exact bytes, so field order, the line ends and the last newline
    // all count. Here size is 5004, and the file name repeats the platform and build of the lines
    // above it.
    const std::string linuxStatement = "talvor-update-v1\napp=shop\nplatform=linux\nbuild=491600\n"
                                       "file=shop-491600-linux.zip\nsize=" + size + "\nsha256=" + hex + "\n";
    const std::string windowsStatement = "talvor-update-v1\napp=shop\nplatform=windows\nbuild=491601\n"
                                         "file=shop-491601-windows.zip\nsize=" + size + "\nsha256=" + hex + "\n";
    const json& windows = (*shopEntry(registry))["windows"];
    EXPECT_EQ(windows["zip"], server.tlsUrl() + "/downloads/shop-491601-windows.zip");
    EXPECT_TRUE(signs(block, linuxStatement));
    EXPECT_TRUE(signs(windows, windowsStatement));
    // Both builds share one archive, so size and digest are equal and the two statements differ
    // just in platform, build and file name. A signature bound to less than those would pass here.
    EXPECT_FALSE(signs(block, windowsStatement));
    EXPECT_FALSE(signs(block, std::string(reinterpret_cast<const char*>(digest), sizeof digest)));
    struct stat st {};
    ASSERT_EQ(stat((data / "update.key").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The archive whole, and from where a broken download stopped.
    auto whole = client->Get("/downloads/shop-491600-linux.zip");
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->status, 200);
    EXPECT_EQ(whole->body, bytes);
    // An open range from offset 1000: status 206 and the last 4004 of the 5004 bytes, which a
    // client can append to the part it already has.
    auto rest = client->Get("/downloads/shop-491600-linux.zip", {{"Range", "bytes=1000-"}});
    ASSERT_TRUE(rest);
    EXPECT_EQ(rest->status, 206);
    EXPECT_EQ(rest->body, bytes.substr(1000));

    // Over plain HTTP the archive is offered on http, which the app does not take.
    Api plain(server);
    // Same server and same published build, asked through the other listener: the scheme of the
    // zip address follows the one the registry was fetched over.
    const Reply overHttp = plain.get("/static/velk-apps.json");
    const json* shop = shopEntry(overHttp.body);
    EXPECT_TRUE((*shop)["linux"]["zip"].get<std::string>().starts_with("http://"));
}

TEST(Family, ReleasesNotSignedOverTheStatementAreNotOffered) {
    ServerProcess server;
    const fs::path data = server.dataDir() / "data";
    // Digest and signature have the right length, 64 hex digits and 88 base64 characters, so
    // neither entry can be turned down for its shape.
    const std::string digest(64, 'a');
    const std::string sig = std::string(86, 'A') + "==";
    // Published before signatures covered the statement, and a block whose file breaks the name rule.
    writeFile(data / "releases.json",
              json{{"linux", {{"build", 491600}, {"file", "shop-491600-linux.zip"}, {"size", 10}, {"sha256", digest},
                              {"sig", sig}}},
                   {"windows", {{"build", 491600}, {"file", "shop-491500-windows.zip"}, {"size", 10},
                                {"sha256", digest}, {"sig", sig}, {"signed", "talvor-update-v1"}}}}
                  .dump());
    Api api(server);
    const Reply r = api.get("/static/velk-apps.json");
    ASSERT_EQ(r.status, 200);
    const json* shop = shopEntry(r.body);
    ASSERT_TRUE(shop);
    // This entry's file name agrees with its build, but it has no "signed" field. The windows
    // entry has the field, yet names build 491500 in its file while stating 491600.
    EXPECT_FALSE(shop->contains("linux"));
    EXPECT_FALSE(shop->contains("windows"));
}

TEST(Family, PublishRefusesWhatIsNoBuild) {
    TempDir dir;
    const fs::path data = dir.path() / "data";
    const fs::path text = dir.path() / "notes.txt";
    writeFile(text, "not an archive");
    // Exit code 1 is for a well-formed call whose file is no archive. Code 2 is for arguments that
    // cannot be used: a build that is no number, an unknown platform, a missing --data.
    EXPECT_EQ(command("publish --data " + data.string() + " " + text.string() + " 491600").status, 1);
    EXPECT_EQ(command("publish --data " + data.string() + " " + text.string() + " soon").status, 2);
    EXPECT_EQ(command("publish --data " + data.string() + " --platform mac " + text.string() + " 5").status, 2);
    EXPECT_EQ(command("publish " + text.string() + " 5").status, 2);
    // None of the four refused calls may leave a release list behind, not even the first, whose
    // arguments were in order.
    EXPECT_FALSE(fs::exists(data / "releases.json"));
}
