import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtMultimedia
import TalvorHud
import Talvor

// "Take a photo" with the computer's camera: a viewfinder, the shutter and a way out. Answers the
// photo picker once: the saved picture, or nothing when closed or when the camera fails.
Dialog {
    id: dialog
    objectName: "camera-dialog"
    title: qsTr("Take a photo")
    width: Math.min(parent ? parent.width - 48 : 640, 640)
    parent: Overlay.overlay
    modal: true

    property bool answered: false

    function answer(file) {
        if (answered)
            return
        answered = true
        PhotoPicker.answer(file)
        close()
    }

    PhotoCamera {
        id: camera
        viewfinder: viewfinder
        onTaken: (file) => dialog.answer(file)
        onFailed: dialog.answer("")
    }

    onAboutToShow: {
        answered = false
        camera.start()
    }
    onOpened: shutter.forceActiveFocus()
    onClosed: {
        camera.stop()
        answer("")
    }

    VideoOutput {
        id: viewfinder
        anchors { left: parent.left; right: parent.right }
        height: width * 3 / 4
        fillMode: VideoOutput.PreserveAspectFit
        Accessible.role: Accessible.Graphic
        Accessible.name: qsTr("Camera")
    }

    footer: DialogButtonBox {
        Button {
            objectName: "camera-cancel"
            kind: "text"
            text: qsTr("Cancel")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
        Button {
            id: shutter
            objectName: "camera-shoot"
            iconName: "photo_camera"
            text: qsTr("Take a photo")
            enabled: camera.ready
            onClicked: camera.shoot()
            Keys.onReturnPressed: camera.shoot()
            Keys.onEnterPressed: camera.shoot()
        }
    }
}
