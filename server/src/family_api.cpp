// The family registry with this install's published shop releases, and the archives themselves.
#include <filesystem>
#include <regex>

#include "http_util.h"
#include "release.h"
#include "routes.h"

namespace talvor {
namespace {

const char* kRegistry =
#include "family_registry.inc"
    ;

// The address the client reached us at, for links back to this server on the same scheme.
std::string baseOf(Context& ctx, const httplib::Request& req) {
    static const std::regex plainHost(R"(^[A-Za-z0-9.\-]+(:[0-9]{1,5})?$|^\[[0-9A-Fa-f:.]+\](:[0-9]{1,5})?$)");
    const std::string host = req.get_header_value("Host");
    if (!std::regex_match(host, plainHost)) return ctx.publicUrl;
    return (req.ssl ? "https://" : "http://") + host;
}

}  // namespace

void registerFamilyRoutes(httplib::Server& svr, Context& ctx) {
    // Published archives; a resumed download asks for a range of one.
    const std::filesystem::path downloads = downloadsDir(ctx.options.data);
    std::filesystem::create_directories(downloads);
    svr.set_mount_point("/downloads", downloads.string(), {{"X-Content-Type-Options", "nosniff"}});

    svr.Get("/static/velk-apps.json", [&ctx](const httplib::Request& req, httplib::Response& res) {
        json doc = json::parse(kRegistry);
        const std::string base = baseOf(ctx, req);
        for (const Release& r : readReleases(ctx.options.data)) {
            for (auto& app : doc["apps"]) {
                if (app["id"] != "shop") continue;
                app[r.platform] = {{"build", r.build},
                                   {"zip", base + "/downloads/" + r.file},
                                   {"size", r.size},
                                   {"sha256", r.sha256},
                                   {"sig", r.sig}};
            }
        }
        res.set_header("Cache-Control", "no-cache");
        res.set_content(doc.dump(), "application/json; charset=utf-8");
    });
}

}  // namespace talvor
