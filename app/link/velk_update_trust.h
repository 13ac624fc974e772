#pragma once

#include <QByteArray>

// The Ed25519 public key that signs this app's updates: TALVOR_UPDATE_KEY, fixed at build time.
// Empty when the build has none, and then no update is ever offered.
QByteArray velkUpdateKey();

// Replaces the trusted key for this run (tests sign with a key pair of their own).
void setVelkUpdateKey(const QByteArray &publicKey);

// Whether `signature` signs the archive digest `sha256` with the trusted key.
bool velkSignatureValid(const QByteArray &sha256, const QByteArray &signature);
