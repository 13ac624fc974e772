#pragma once

#include <QString>

class QObject;

// The camera behind PhotoCamera, in the camera part (data/app-camera.so): the multimedia stack it
// needs is loaded when "Take a photo" is first used, not when the app starts. Only this interface
// crosses between the two libraries; both are built from it together.
class CameraBackend
{
public:
    // What the camera tells its owner, on the thread it lives in; never after it is deleted.
    class Listener
    {
    public:
        virtual void cameraChanged() = 0; // active, ready for a picture
        virtual void cameraSaved(const QString &file) = 0;
        virtual void cameraFailed() = 0;

    protected:
        ~Listener() = default;
    };

    virtual ~CameraBackend() = default;
    // The view's VideoOutput, or null.
    virtual void setViewfinder(QObject *output) = 0;
    virtual bool ready() const = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
    // Saves one picture to `file`; false when it could not start.
    virtual bool shoot(const QString &file) = 0;
};

// The part's entry points: whether the system lists any camera, and the system's default camera.
using CameraPresentEntry = bool (*)();
using CameraCreateEntry = CameraBackend *(*)(CameraBackend::Listener *listener);
inline constexpr char kCameraPresentEntry[] = "talvorCameraPresent";
inline constexpr char kCameraCreateEntry[] = "talvorCameraCreate";
