#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

// Push registration of the family's apps. The desktop has no push service, so it registers nothing;
// callers (sign-in, the home shell) stay the same on every platform.
class VelkPush
{
public:
    // Completes with a registration token, or none.
    static QCoro::Task<std::optional<QString>> start();
};
