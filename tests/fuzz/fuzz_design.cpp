// A store's design document as the name plate reads it, at a few scales.
#include <QJsonDocument>
#include <QJsonObject>

#include "qt_fuzz.h"
#include "link/velk_brand.h"
#include "link/velk_plate_style.h"

// Feeds one parsed JSON object to the plate readers whole, then value by value; results are
// dropped, so only a crash or sanitizer report fails.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QJsonDocument document = QJsonDocument::fromJson(fuzzBytes(data, size));
    if (!document.isObject())
        return 0;
    const QJsonObject design = document.object();
    for (const qreal scale : {0.0, 1.0, 2.5})
        (void)velkPlateStyle(&design, QStringLiteral("Annapoorna Fresh Mart"), scale, Qt::white);
    // Keys are ignored, so each reader also meets values of JSON types meant for some other field.
    for (auto it = design.begin(); it != design.end(); ++it) {
        (void)VelkBrand::colour(it.value(), Qt::black);
        (void)velkPlateWeight(it.value());
        (void)velkPlateSplit(it.value());
    }
    return 0;
}
