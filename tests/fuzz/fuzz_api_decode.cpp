// A reply's status and body to an object or an ApiException with a message.
#include <iterator>

#include "api/api.h"
#include "qt_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    static const int statuses[] = {200, 201, 204, 302, 400, 401, 403, 404, 409, 413, 422, 429, 500, 503};
    const int status = statuses[data[0] % std::size(statuses)];
    try {
        const QJsonObject object = Api::decode(status, fuzzBytes(data + 1, size - 1));
        if (status >= 400)
            __builtin_trap(); // a failure status must never decode as success
        (void)object.size();
    } catch (const ApiException &e) {
        if (e.status != status)
            __builtin_trap();
    }
    return 0;
}
