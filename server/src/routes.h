#pragma once

#include <httplib.h>

#include "shop.h"

namespace talvor {

void registerCatalogRoutes(httplib::Server& svr, Context& ctx);
void registerAccountRoutes(httplib::Server& svr, Context& ctx);
void registerWebRoutes(httplib::Server& svr, Context& ctx);

}  // namespace talvor
