#pragma once

#include <QString>

// Adds the certificates of a PEM file to the authorities every HTTPS request trusts, for a
// development or test server with its own certificate authority (--ca-cert). False when the file
// holds no certificate.
bool trustExtraCa(const QString &file);
