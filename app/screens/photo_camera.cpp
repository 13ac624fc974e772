/*
 * Stands between the capture dialog and a camera backend whose entry points are looked up by
 * symbol name at run time. Calls from the view go down to the backend, and its listener calls come
 * back up as changed, taken or failed. While m_shooting is set, from a shot's request to its
 * answer, ready() stays false.
 */
#include "photo_camera.h"

#include "platform/app_parts.h"
#include "screens/photo_picker.h"

#include <QDir>
#include <QUuid>

namespace {

// The pictures wait in the temporary folder until they are sent or the return screen closes; the
// name is ours, never guessed.
QString newPicturePath()
{
    return QDir(cameraPictureFolder())
        .filePath(QStringLiteral("photo-") + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".jpg"));
}

QFunctionPointer cameraEntry(const char *symbol)
{
    QString why;
    const QFunctionPointer entry = appPartEntry(QStringLiteral("camera"), symbol, &why);
    if (!entry)
        qWarning("No camera: %s", qPrintable(why));
    return entry;
}

} // namespace

PhotoCamera::PhotoCamera(QObject *parent) : ScreenState(parent)
{
    // Without the entry m_camera stays null, and the other methods check for that before using it.
    if (const auto create = reinterpret_cast<CameraCreateEntry>(cameraEntry(kCameraCreateEntry)))
        m_camera.reset(create(this));
}

PhotoCamera::~PhotoCamera() = default;

bool PhotoCamera::present()
{
    const auto present = reinterpret_cast<CameraPresentEntry>(cameraEntry(kCameraPresentEntry));
    return present && present();
}

void PhotoCamera::setViewfinder(QObject *output)
{
    if (output == m_viewfinder)
        return;
    m_viewfinder = output;
    if (m_camera)
        m_camera->setViewfinder(output);
    emit changed();
}

bool PhotoCamera::ready() const { return m_camera && m_camera->ready() && !m_shooting; }

void PhotoCamera::start()
{
    if (m_camera)
        m_camera->start();
    else // after the caller's own start, as a camera's error would come
        QMetaObject::invokeMethod(this, &PhotoCamera::failed, Qt::QueuedConnection);
}

void PhotoCamera::stop()
{
    if (m_camera)
        m_camera->stop();
}

void PhotoCamera::shoot()
{
    // ready() also proves that m_camera is not null, which the call below relies on.
    if (!ready())
        return;
    // Set before the backend is asked, so an answer that comes during the call clears it rather
    // than being overwritten.
    m_shooting = true;
    emit changed();
    if (!m_camera->shoot(newPicturePath())) {
        m_shooting = false;
        emit failed();
    }
}

void PhotoCamera::cameraChanged() { emit changed(); }

void PhotoCamera::cameraSaved(const QString &file)
{
    m_shooting = false;
    emit taken(QUrl::fromLocalFile(file));
}

void PhotoCamera::cameraFailed()
{
    m_shooting = false;
    emit failed();
}
