/*
 * Turns a signal-driven dialog into one awaitable call: pick emits a request on the shared picker,
 * waits until the view hands back a URL through answer, and resolves that URL to an upload. A
 * cancelled dialog, an unreadable file and a missing view end alike, with none. It also names the
 * folder for camera pictures and can tell whether a path lies in it.
 */
#include "photo_picker.h"

#include "screens/photo_camera.h"

#include <QCoroSignal>
#include <QDir>
#include <QFileInfo>
#include <QMetaMethod>
#include <QStandardPaths>

namespace {

// Where pictures wait to be chosen; for the camera, the folder a camera app saves into when there is one.
QUrl startFolder(bool fromCamera)
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (fromCamera) {
        const QString roll = QDir(pictures).filePath(QStringLiteral("Camera Roll"));
        if (QFileInfo(roll).isDir())
            return QUrl::fromLocalFile(roll);
    }
    return pictures.isEmpty() ? QUrl() : QUrl::fromLocalFile(pictures);
}

} // namespace

ReturnPhotoPicker pickReturnPhoto = pick;

PhotoPicker *PhotoPicker::instance()
{
    static PhotoPicker *picker = new PhotoPicker;
    return picker;
}

PhotoPicker *PhotoPicker::create(QQmlEngine *, QJSEngine *)
{
    // Without C++ ownership the QML engine could delete the object that instance() keeps handing
    // out.
    QJSEngine::setObjectOwnership(instance(), QJSEngine::CppOwnership);
    return instance();
}

bool PhotoPicker::cameraPresent() const { return m_cameraCheck ? m_cameraCheck() : PhotoCamera::present(); }

void PhotoPicker::setCameraCheck(std::function<bool()> check) { m_cameraCheck = std::move(check); }

// Only requested is checked, so a view must connect to it even if it answers camera picks alone.
bool PhotoPicker::hasView() const { return isSignalConnected(QMetaMethod::fromSignal(&PhotoPicker::requested)); }

void PhotoPicker::answer(const QUrl &file) { emit answered(file); }

QString cameraPictureFolder()
{
    QDir folder(QStandardPaths::writableLocation(QStandardPaths::TempLocation));
    folder.mkpath(QStringLiteral("talvor-photos"));
    return folder.filePath(QStringLiteral("talvor-photos"));
}

bool isCameraPicture(const QString &path)
{
    // Canonical paths resolve links, so two spellings of the folder compare equal. A missing
    // folder gives an empty path, and the empty check keeps two such from matching. Files in
    // subfolders do not count.
    const QString folder = QFileInfo(cameraPictureFolder()).canonicalFilePath();
    const QString parent = QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath();
    return !folder.isEmpty() && parent == folder;
}

std::optional<UploadFile> pictureFile(const QUrl &url)
{
    if (!url.isLocalFile())
        return std::nullopt;
    const QFileInfo info(url.toLocalFile());
    if (!info.isFile() || !info.isReadable())
        return std::nullopt;
    return UploadFile{info.fileName(), info.absoluteFilePath()};
}

QCoro::Task<std::optional<UploadFile>> pick(bool fromCamera)
{
    PhotoPicker *picker = PhotoPicker::instance();
    if (!picker->hasView())
        co_return std::nullopt;
    // Without a camera "Take a photo" chooses a picture file too, starting where the system's
    // camera app keeps its pictures.
    const bool camera = fromCamera && picker->cameraPresent();
    // Listen before asking: a view may answer at once.
    QCoro::Task<QUrl> answer = qCoro(picker, &PhotoPicker::answered);
    if (camera)
        emit picker->cameraRequested();
    else
        emit picker->requested(fromCamera, startFolder(fromCamera));
    // An answer given during the emit is already held by the task, so this does not wait for
    // another.
    const QUrl file = co_await std::move(answer);
    co_return pictureFile(file);
}
