// A help document to its topics, then search, ordering and answers over them.
#include "qt_fuzz.h"
#include "link/velk_help.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = fuzzText(data, size);
    const QJsonArray topics = VelkHelp::decode(text);
    for (const QJsonValue &topic : topics) {
        (void)VelkHelp::searchText(topic.toObject());
        (void)VelkHelp::plainAnswer(topic.toObject().value(u"answer").toString());
    }
    (void)VelkHelp::shown(topics, QStringLiteral("pay order"));
    (void)VelkHelp::openFirst(topics, QStringLiteral("cart"));
    (void)VelkHelp::plainAnswer(text);
    return 0;
}
