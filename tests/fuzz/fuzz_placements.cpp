// The placements document: its items list, each item read as the view draws it.
#include <QJsonDocument>
#include <QJsonObject>

#include "qt_fuzz.h"
#include "link/velk_place_view.h"
#include "link/velk_places.h"

// Parses the input and passes each listed item through the view and colour readers; results are
// dropped, so only a crash fails.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QJsonDocument document = QJsonDocument::fromJson(fuzzBytes(data, size));
    // Input that is not a JSON object gives an empty root, so the list reader is still run, on an
    // undefined value.
    const QJsonObject root = document.object();
    const QJsonArray items = VelkPlaces::list(root.value(u"items"));
    for (const QJsonValue &item : items) {
        const QJsonObject placement = item.toObject();
        const QVariantMap view = velkPlaceView(placement);
        (void)view.size();
        for (const char *key : {"bg1", "bg2", "fg", "color"})
            (void)VelkPlaces::hex(placement.value(QLatin1String(key)));
    }
    return 0;
}
