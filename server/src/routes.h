/*
 * Adapts plain functions that take the shared Context into handlers httplib can store, and
 * declares the functions that add groups of routes to a server. Each registration function takes
 * the server and the Context by reference.
 */
#pragma once

#include <httplib.h>

#include "request_limits.h"
#include "shop.h"

namespace talvor {

using Handler = void (*)(Context&, const httplib::Request&, httplib::Response&);

// A route handler that carries the shared context. Bodies reach it already bounded by their route's
// limit (request_limits.h).
inline httplib::Server::Handler withContext(Context& ctx, Handler fn) {
    // The lambda keeps a reference to ctx and a copy of fn, so the Context must outlive the server
    // that stores it. A Handler is a plain function pointer, so a lambda with captures does not
    // convert to it.
    return [&ctx, fn](const httplib::Request& req, httplib::Response& res) { fn(ctx, req, res); };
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
