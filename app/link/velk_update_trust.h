#pragma once

#include <QByteArray>
#include <QString>

#include "app_export.h"

// The Ed25519 public key that signs this app's updates: TALVOR_UPDATE_KEY, fixed at build time.
// Empty when the build has none, and then no update is ever offered.
QByteArray velkUpdateKey();

// Replaces the trusted key for this run (tests sign with a key pair of their own).
TALVOR_APP_API void setVelkUpdateKey(const QByteArray &publicKey);

// What one release signature vouches for.
struct VelkReleaseFacts
{
    QString app;      // "shop"
    QString platform; // "linux", "windows"
    qint64 build = 0;
    QString file; // the archive's name, "shop-<build>-<platform>.zip"
    qint64 size = 0;
    QByteArray sha256; // 32 bytes
};

// The text the signature is made over, byte for byte (the server's publish writes the same):
//   talvor-update-v1\napp=shop\nplatform=linux\nbuild=491600\nfile=shop-491600-linux.zip\n
//   size=123\nsha256=<64 lowercase hex digits>\n
// Numbers in decimal without sign or leading zeros. The fields must already be checked: no line
// breaks, a 32-byte digest.
QByteArray velkReleaseStatement(const VelkReleaseFacts &facts);

// Whether `signature` (64 bytes) is the trusted key's signature of the facts' statement.
bool velkReleaseSigned(const VelkReleaseFacts &facts, const QByteArray &signature);
