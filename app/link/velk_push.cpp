/*
 * Completes at once with an empty result, so awaiting callers go straight on.
 */
#include "velk_push.h"

QCoro::Task<std::optional<QString>> VelkPush::start() { co_return std::nullopt; }
