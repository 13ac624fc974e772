#pragma once

#include <QString>

#include "app_export.h"

// Adds the certificates of a PEM file to the authorities every HTTPS request trusts, for a
// development or test server with its own certificate authority (--ca-cert). False when the file
// holds no certificate.
TALVOR_APP_API bool trustExtraCa(const QString &file);
