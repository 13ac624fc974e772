#pragma once

#include <httplib.h>

#include "shop.h"

namespace talvor {

using Handler = void (*)(Context&, const httplib::Request&, httplib::Response&);

// JSON calls take bodies up to kMaxJsonBody; only the return upload, which streams its own body,
// takes up to kMaxUploadBody (four 10 MB photos and the form around them). The server refuses
// anything larger before reading it.
constexpr size_t kMaxJsonBody = 1024 * 1024;
constexpr size_t kMaxUploadBody = 41 * 1024 * 1024;

// A route handler that carries the shared context.
inline httplib::Server::Handler withContext(Context& ctx, Handler fn) {
    return [&ctx, fn](const httplib::Request& req, httplib::Response& res) {
        if (req.body.size() > kMaxJsonBody) throw ApiError(413, "The request is too large.");
        fn(ctx, req, res);
    };
}

void registerCatalogRoutes(httplib::Server& svr, Context& ctx);
void registerAccountRoutes(httplib::Server& svr, Context& ctx);
void registerWebRoutes(httplib::Server& svr, Context& ctx);
void registerSubscriptionRoutes(httplib::Server& svr, Context& ctx);
void registerPageRoutes(httplib::Server& svr, Context& ctx);
void registerVehicleRoutes(httplib::Server& svr, Context& ctx);
void registerOrderRoutes(httplib::Server& svr, Context& ctx);
void registerTrackRoutes(httplib::Server& svr, Context& ctx);
void registerReturnRoutes(httplib::Server& svr, Context& ctx);
void registerCourierPage(httplib::Server& svr, Context& ctx);
void registerHelpRoutes(httplib::Server& svr, Context& ctx);
void registerPlacementRoutes(httplib::Server& svr, Context& ctx);
void registerDesignRoutes(httplib::Server& svr, Context& ctx);
void registerFamilyRoutes(httplib::Server& svr, Context& ctx);

}  // namespace talvor
