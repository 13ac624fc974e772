#pragma once

#include <QTranslator>

#include "app_export.h"

// Serves qsTr() in QML from the same catalogue as t(), whatever the context.
class TALVOR_APP_API CatalogueTranslator : public QTranslator
{
public:
    using QTranslator::QTranslator;
    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }
};
