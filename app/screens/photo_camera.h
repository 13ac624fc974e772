#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QUrl>
#include <memory>

#include "app_export.h"
#include "screens/camera_backend.h"
#include "widgets/screen_state.h"

// The capture dialog's camera: the system's default camera shown in a viewfinder and one still
// picture saved to a temporary file. Used only when the computer has a camera. The camera itself is
// the camera part's; without that part there is no camera, and one made anyway fails at start.
class TALVOR_APP_API PhotoCamera : public ScreenState, private CameraBackend::Listener
{
    Q_OBJECT
    QML_ELEMENT
    // The dialog's VideoOutput.
    Q_PROPERTY(QObject *viewfinder READ viewfinder WRITE setViewfinder NOTIFY changed)
    Q_PROPERTY(bool ready READ ready NOTIFY changed)

public:
    explicit PhotoCamera(QObject *parent = nullptr);
    ~PhotoCamera() override;

    // Whether the system lists any camera (false when the camera part cannot be loaded).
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
    void cameraChanged() override;
    void cameraSaved(const QString &file) override;
    void cameraFailed() override;

    std::unique_ptr<CameraBackend> m_camera;
    QPointer<QObject> m_viewfinder;
    bool m_shooting = false;
};
