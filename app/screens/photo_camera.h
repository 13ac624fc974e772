#pragma once

#include <QCamera>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QUrl>

#include "widgets/screen_state.h"

// The capture dialog's camera: the system's default camera shown in a viewfinder and one still
// picture saved to a temporary file. Used only when the computer has a camera.
class PhotoCamera : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT
    // The dialog's VideoOutput.
    Q_PROPERTY(QObject *viewfinder READ viewfinder WRITE setViewfinder NOTIFY changed)
    Q_PROPERTY(bool ready READ ready NOTIFY changed)

public:
    explicit PhotoCamera(QObject *parent = nullptr);

    // Whether the system lists any camera.
    static bool present();

    QObject *viewfinder() const { return m_viewfinder; }
    void setViewfinder(QObject *output);
    bool ready() const;

    Q_INVOKABLE void start();
    Q_INVOKABLE void stop();
    // Takes the picture; `taken` or `failed` follows.
    Q_INVOKABLE void shoot();

signals:
    void taken(const QUrl &file);
    // The camera or the picture failed; the shopper sees no message, the pick gives nothing.
    void failed();

private:
    QMediaCaptureSession m_session;
    QCamera m_camera;
    QImageCapture m_capture;
    QPointer<QObject> m_viewfinder;
    bool m_shooting = false;
};
