/*
 * Appends the certificates of a PEM file to the process-wide default TLS configuration, keeping
 * the authorities already there; a file that yields none leaves it untouched.
 */
#include "extra_ca.h"

#include <QSslCertificate>
#include <QSslConfiguration>

bool trustExtraCa(const QString &file)
{
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(file, QSsl::Pem);
    if (certificates.isEmpty())
        return false;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificates(certificates);
    QSslConfiguration::setDefaultConfiguration(configuration);
    return true;
}
