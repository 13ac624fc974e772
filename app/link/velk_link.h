#pragma once

#include <QCoro/QCoroTask>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

#include "app_export.h"

// A link the app was started with: its kind and arguments.
struct VelkLinkIn
{
    QString kind;
    QMap<QString, QString> args;
    bool isEmpty() const { return kind.isEmpty() && args.isEmpty(); }
};

// The desktop is never started with a link, so this is always the empty link here.
QCoro::Task<VelkLinkIn> initialVelkLink();

struct VelkApp;

// The profile the family's apps on this machine share: "APPDATA"\TALVOR\profile.json; on Linux,
// where "APPDATA" is not set, $XDG_CONFIG_HOME/TALVOR/profile.json so the Linux apps share one too.
// None when there is no such folder.
TALVOR_APP_API std::optional<QString> windowsFile();

// Every member of the profile file as text; a missing, empty or damaged file is an empty profile.
TALVOR_APP_API QCoro::Task<QMap<QString, QString>> loadVelkProfile();

// What became of a Connect.
struct VelkProfileShare
{
    enum Outcome {
        Written,
        // A profile file is there but could not be read (locked, damaged, too large): writing would
        // drop what the other apps keep in it, so it was left as it was.
        Unreadable,
        NotWritten,
    };
    Outcome outcome = NotWritten;
    int others = 0; // other family apps, once written
};

// Writes the profile (the nine details that are not empty, then "_at" and "_by") in one piece, unless
// the file already there cannot be read.
TALVOR_APP_API QCoro::Task<VelkProfileShare> shareVelkProfile(QMap<QString, QString> values);

// The profile keys in the order they are written and shown.
TALVOR_APP_API const QStringList &velkProfileKeys();

// Every family app counts as present here: the ids of all apps, this app's own included.
TALVOR_APP_API QCoro::Task<QSet<QString>> installedVelkApps();

// Opens the app's web page in the browser; false when nothing opened it.
QCoro::Task<bool> openVelkApp(VelkApp app);
// The page openVelkApp opens: webUrl with "do=home&from=shop".
TALVOR_APP_API QString velkAppLink(const VelkApp &app);

// Other platforms choose a release by processor ABI; the desktop has none to offer.
TALVOR_APP_API QStringList velkDeviceAbis();
