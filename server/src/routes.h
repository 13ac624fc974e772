#pragma once

#include <httplib.h>

#include "shop.h"

namespace talvor {

using Handler = void (*)(Context&, const httplib::Request&, httplib::Response&);

// A route handler that carries the shared context.
inline httplib::Server::Handler withContext(Context& ctx, Handler fn) {
    return [&ctx, fn](const httplib::Request& req, httplib::Response& res) { fn(ctx, req, res); };
}

void registerCatalogRoutes(httplib::Server& svr, Context& ctx);
void registerAccountRoutes(httplib::Server& svr, Context& ctx);
void registerWebRoutes(httplib::Server& svr, Context& ctx);

}  // namespace talvor
