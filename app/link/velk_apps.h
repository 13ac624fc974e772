#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <optional>

#include "app_export.h"

// One family app as the registry lists it.
struct TALVOR_APP_API VelkApp
{
    QString id;
    QString name;
    QString emoji;
    QString scheme;  // opens the app where apps open by scheme; unused on the desktop
    QString package; // Android package; unused on the desktop
    QString web;     // path segment of its web page under /static/
    QString about;   // English description
    QString section;
    QMap<QString, QString> aboutT; // description by language code
    std::optional<QJsonObject> android;
    std::optional<QJsonObject> windows;
    // The Linux build's release block ("linux"): a Linux installation must never unpack a Windows archive.
    std::optional<QJsonObject> linuxRelease;

    // The server's base URL, "/static/", web, "/".
    QString webUrl() const;

    // None when the entry is not an object or one of its blocks is not an object.
    static std::optional<VelkApp> fromJson(const QJsonValue &entry);
};

struct VelkSection
{
    QString id;
    QString emoji;
    QString title;
    QString about;
};

// The five sections of the apps page, in page order.
const QList<VelkSection> &velkSections();

// The family as this build knows it, used until a registry is accepted.
TALVOR_APP_API const QList<VelkApp> &velkBuiltInApps();

// The section an app is filed under: `section` when it is one of the five, else the built-in
// row's section, else "general".
TALVOR_APP_API QString sectionOf(const QString &id, const QString &section);

// The apps grouped by section in section order; empty sections are left out.
TALVOR_APP_API QList<QPair<VelkSection, QList<VelkApp>>> velkBySection(const QList<VelkApp> &apps);

// The release block this desktop reads: "windows" on Windows, "linux" on Linux.
const std::optional<QJsonObject> &velkDesktopRelease(const VelkApp &app);
