/*
 * Runs the default camera into a viewfinder and saves one JPEG at a time to a temporary file. The
 * view calls start, waits for ready and calls shoot; the outcome comes later through the capture's
 * signals, which clear the flag that blocks a second shot meanwhile.
 */
#include "photo_camera.h"

#include "screens/photo_picker.h"

#include <QDir>
#include <QMediaDevices>
#include <QUuid>

namespace {

// The pictures wait in the temporary folder until they are sent or the return screen closes; the
// name is ours, never guessed.
QString newPicturePath()
{
    return QDir(cameraPictureFolder())
        .filePath(QStringLiteral("photo-") + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".jpg"));
}

} // namespace

PhotoCamera::PhotoCamera(QObject *parent) : ScreenState(parent), m_camera(QMediaDevices::defaultVideoInput())
{
    m_capture.setFileFormat(QImageCapture::JPEG);
    m_session.setCamera(&m_camera);
    m_session.setImageCapture(&m_capture);
    // ready() is computed on each read, so the camera and capture signals it depends on are passed
    // on as changed.
    connect(&m_capture, &QImageCapture::readyForCaptureChanged, this, &ScreenState::changed);
    connect(&m_camera, &QCamera::activeChanged, this, &ScreenState::changed);
    connect(&m_capture, &QImageCapture::imageSaved, this, [this](int, const QString &file) {
        m_shooting = false;
        emit taken(QUrl::fromLocalFile(file));
    });
    connect(&m_capture, &QImageCapture::errorOccurred, this, [this](int, QImageCapture::Error, const QString &) {
        m_shooting = false;
        emit failed();
    });
    connect(&m_camera, &QCamera::errorOccurred, this, [this](QCamera::Error error, const QString &) {
        if (error != QCamera::NoError)
            emit failed();
    });
}

bool PhotoCamera::present() { return !QMediaDevices::videoInputs().isEmpty(); }

void PhotoCamera::setViewfinder(QObject *output)
{
    if (output == m_viewfinder)
        return;
    m_viewfinder = output;
    m_session.setVideoOutput(output);
    emit changed();
}

bool PhotoCamera::ready() const { return m_camera.isActive() && m_capture.isReadyForCapture() && !m_shooting; }

void PhotoCamera::start() { m_camera.start(); }

void PhotoCamera::stop() { m_camera.stop(); }

void PhotoCamera::shoot()
{
    if (!ready())
        return;
    // Raised before the capture call, so a second shoot returns at ready() until this one is saved
    // or fails.
    m_shooting = true;
    emit changed();
    // A negative id means no capture was started, so no saved picture will come to clear the flag.
    if (m_capture.captureToFile(newPicturePath()) < 0) {
        m_shooting = false;
        emit failed();
    }
}
