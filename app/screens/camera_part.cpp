// The camera part: the system's default camera through Qt Multimedia.
#include "screens/camera_backend.h"

#include <QCamera>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <type_traits>

namespace {

class Camera final : public CameraBackend
{
public:
    explicit Camera(Listener *listener) : m_listener(listener), m_camera(QMediaDevices::defaultVideoInput())
    {
        m_capture.setFileFormat(QImageCapture::JPEG);
        m_session.setCamera(&m_camera);
        m_session.setImageCapture(&m_capture);
        // Readiness depends on both the capture and the camera, so a change in either is reported
        // the same way; the listener asks ready() again for the value.
        QObject::connect(&m_capture, &QImageCapture::readyForCaptureChanged, &m_context,
                         [this] { m_listener->cameraChanged(); });
        QObject::connect(&m_camera, &QCamera::activeChanged, &m_context, [this] { m_listener->cameraChanged(); });
        QObject::connect(&m_capture, &QImageCapture::imageSaved, &m_context,
                         [this](int, const QString &file) { m_listener->cameraSaved(file); });
        QObject::connect(&m_capture, &QImageCapture::errorOccurred, &m_context,
                         [this](int, QImageCapture::Error, const QString &) { m_listener->cameraFailed(); });
        QObject::connect(&m_camera, &QCamera::errorOccurred, &m_context, [this](QCamera::Error error, const QString &) {
            if (error != QCamera::NoError)
                m_listener->cameraFailed();
        });
    }

    void setViewfinder(QObject *output) override { m_session.setVideoOutput(output); }
    bool ready() const override { return m_camera.isActive() && m_capture.isReadyForCapture(); }
    void start() override { m_camera.start(); }
    void stop() override { m_camera.stop(); }
    // captureToFile gives a capture id, or -1 when it cannot start one: an id of 5 gives true, -1
    // gives false. True means only that the request was taken; the saved file is reported by
    // imageSaved.
    bool shoot(const QString &file) override { return m_capture.captureToFile(file) >= 0; }

private:
    // Not owned, and called without a null check, so it has to stay valid for as long as this
    // object lives.
    Listener *m_listener;
    QMediaCaptureSession m_session;
    QCamera m_camera;
    QImageCapture m_capture;
    // Last, so it goes first: what the camera signals while it is taken down reaches nobody.
    QObject m_context;
};

} // namespace

extern "C" Q_DECL_EXPORT bool talvorCameraPresent() { return !QMediaDevices::videoInputs().isEmpty(); }

extern "C" Q_DECL_EXPORT CameraBackend *talvorCameraCreate(CameraBackend::Listener *listener)
{
    // The caller owns the result and has to delete it; PhotoCamera does so through a unique_ptr.
    return new Camera(listener);
}

// The entries are looked up by name and cast to these types, which the compiler cannot check at
// the cast, so a changed signature has to fail the build here.
static_assert(std::is_same_v<decltype(&talvorCameraPresent), CameraPresentEntry>);
static_assert(std::is_same_v<decltype(&talvorCameraCreate), CameraCreateEntry>);
