#include "velk_update_trust.h"

#include <sodium.h>

#include <optional>

namespace {

std::optional<QByteArray> &overridden()
{
    static std::optional<QByteArray> key;
    return key;
}

} // namespace

QByteArray velkUpdateKey()
{
    if (overridden())
        return *overridden();
    const QByteArray key = QByteArray::fromBase64(QByteArrayLiteral(TALVOR_UPDATE_KEY));
    return key.size() == crypto_sign_PUBLICKEYBYTES ? key : QByteArray();
}

void setVelkUpdateKey(const QByteArray &publicKey) { overridden() = publicKey; }

bool velkSignatureValid(const QByteArray &sha256, const QByteArray &signature)
{
    static const bool ready = sodium_init() >= 0;
    const QByteArray key = velkUpdateKey();
    if (!ready || key.size() != crypto_sign_PUBLICKEYBYTES || signature.size() != crypto_sign_BYTES
        || sha256.size() != crypto_hash_sha256_BYTES)
        return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(signature.constData()),
                                       reinterpret_cast<const unsigned char *>(sha256.constData()),
                                       quint64(sha256.size()),
                                       reinterpret_cast<const unsigned char *>(key.constData()))
           == 0;
}
