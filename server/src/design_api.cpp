// Each store's brand design: how the apps draw its name plate.
#include "routes.h"

namespace talvor {
namespace {

json designOf(const std::string& slug) {
    if (slug == "annapoorna-fresh")
        return {{"ok", true}, {"on", true}, {"text", ""},
                {"plate", {{"bg1", "#E8590C"}, {"bg2", "#B4380A"}, {"color", "#FFFFFF"}, {"size", 1.25}, {"weight", 900},
                           {"radius", 7}, {"stripe1", "#FACC15"}, {"stripe2", "#22C55E"}, {"split", 56}}}};
    if (slug == "volt-bazaar")
        // The stripe splits early: a short cyan spark before the long yellow bar.
        return {{"ok", true}, {"on", true},
                {"plate", {{"bg1", "#1D4ED8"}, {"bg2", "#172554"}, {"color", "#F8FAFC"}, {"size", 1.2}, {"weight", 800},
                           {"radius", 4}, {"stripe1", "#22D3EE"}, {"stripe2", "#FACC15"}, {"split", 28}}}};
    if (slug == "sanjeevani-pharmacy")
        return {{"ok", true}, {"on", true},
                {"plate", {{"bg1", "#0F766E"}, {"bg2", "#134E4A"}, {"color", "#F0FDFA"}, {"font", "serif"}, {"size", 1.2},
                           {"weight", 700}, {"radius", 10}, {"emboss", false}, {"stripe1", "#FFFFFF"},
                           {"stripe2", "#EF4444"}, {"split", 80}}}};
    if (slug == "torque-auto")
        // The workshop keeps its plain name: the plate is on file but switched off.
        return {{"ok", true}, {"on", false},
                {"plate", {{"bg1", "#27272A"}, {"bg2", "#09090B"}, {"color", "#FACC15"}, {"font", "slab"}}}};
    return {{"ok", true}, {"on", false}};
}

void design(Context& ctx, const httplib::Request& req, httplib::Response& res) {
    const Store s = storeFromQuery(ctx, req);
    res.set_header("Cache-Control", "no-cache");
    sendJson(res, designOf(s.slug));
}

}  // namespace

void registerDesignRoutes(httplib::Server& svr, Context& ctx) {
    svr.Get("/api/v1/design", withContext(ctx, design));
}

}  // namespace talvor
