#include "velk_link.h"

QCoro::Task<VelkLinkIn> initialVelkLink() { co_return VelkLinkIn{}; }
