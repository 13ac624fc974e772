#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <QUrl>
#include <functional>
#include <optional>

#include "api/api.h"
#include "app_export.h"

// One picture for a return: from the camera (true) or the picture library (false). None when the
// shopper cancels or the file cannot be read; no message either way.
TALVOR_APP_API QCoro::Task<std::optional<UploadFile>> pick(bool fromCamera);

// The picker the return screen uses; `pick` unless replaced (tests put their own files here).
using ReturnPhotoPicker = std::function<QCoro::Task<std::optional<UploadFile>>(bool fromCamera)>;
extern TALVOR_APP_API ReturnPhotoPicker pickReturnPhoto;

// A local picture file as an upload, or none when it is not a readable file.
TALVOR_APP_API std::optional<UploadFile> pictureFile(const QUrl &url);

// Where the capture dialog saves its pictures (a folder of ours under the temporary folder, made
// when missing). Files there are the app's own: whoever took them removes them when done.
TALVOR_APP_API QString cameraPictureFolder();
bool isCameraPicture(const QString &path);

// The desktop picker's way to the view: `pick` asks for the system's file dialog through `requested`,
// or for the capture dialog through `cameraRequested` when a photo is taken and a camera is present,
// and waits for `answer`. Without a view listening, a pick gives none at once.
class TALVOR_APP_API PhotoPicker : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static PhotoPicker *instance();
    static PhotoPicker *create(QQmlEngine *, QJSEngine *);

    bool hasView() const;
    // Whether "Take a photo" can use a camera; the system's answer unless replaced (tests; an empty
    // check gives the system's answer again).
    bool cameraPresent() const;
    void setCameraCheck(std::function<bool()> check);
    // The empty URL answers a cancelled dialog.
    Q_INVOKABLE void answer(const QUrl &file);

signals:
    // `folder` is where the dialog starts.
    void requested(bool fromCamera, const QUrl &folder);
    void cameraRequested();
    void answered(const QUrl &file);

private:
    PhotoPicker() = default;

    std::function<bool()> m_cameraCheck;
};
