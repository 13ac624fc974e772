/*
 * Rebuilds a release's statement from its facts and checks an Ed25519 signature over those exact
 * bytes with libsodium. The key comes from velkUpdateKey(), where one set at run time wins over
 * the one compiled in. Whatever cannot be checked counts as unsigned.
 */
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
    // An override counts even when empty: velkReleaseSigned() then refuses every signature.
    if (overridden())
        return *overridden();
    const QByteArray key = QByteArray::fromBase64(QByteArrayLiteral(TALVOR_UPDATE_KEY));
    return key.size() == crypto_sign_PUBLICKEYBYTES ? key : QByteArray();
}

void setVelkUpdateKey(const QByteArray &publicKey) { overridden() = publicKey; }

QByteArray velkReleaseStatement(const VelkReleaseFacts &facts)
{
    return "talvor-update-v1\napp=" + facts.app.toUtf8() + "\nplatform=" + facts.platform.toUtf8()
           + "\nbuild=" + QByteArray::number(facts.build) + "\nfile=" + facts.file.toUtf8()
           + "\nsize=" + QByteArray::number(facts.size) + "\nsha256=" + facts.sha256.toHex() + '\n';
}

bool velkReleaseSigned(const VelkReleaseFacts &facts, const QByteArray &signature)
{
    // Run once per process; a repeated sodium_init() returns 1, so only a negative result is a
    // failure.
    static const bool ready = sodium_init() >= 0;
    const QByteArray key = velkUpdateKey();
    // Sizes come first, since libsodium gets bare pointers and would read past a short key or
    // signature.
    if (!ready || key.size() != crypto_sign_PUBLICKEYBYTES || signature.size() != crypto_sign_BYTES
        || facts.sha256.size() != crypto_hash_sha256_BYTES)
        return false;
    const QByteArray statement = velkReleaseStatement(facts);
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(signature.constData()),
                                       reinterpret_cast<const unsigned char *>(statement.constData()),
                                       quint64(statement.size()),
                                       reinterpret_cast<const unsigned char *>(key.constData()))
           == 0;
}
