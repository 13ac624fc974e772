import QtQuick
import QtQuick.Controls
import TalvorHud
import Talvor

// The explicit update's download: shown while it runs and closed only by its end.
Dialog {
    id: dialog
    objectName: "velk-update-dialog"
    modal: true
    focus: true
    closePolicy: Popup.NoAutoClose
    visible: VelkUpdates.downloading
    title: VelkUpdates.dialogTitle
    width: Math.min(parent ? parent.width - 48 : 420, 420)

    Column {
        width: parent.width
        spacing: 14
        Label {
            objectName: "velk-update-progress-text"
            width: parent.width
            text: VelkUpdates.progressText
            wrapMode: Text.Wrap
        }
        ProgressBar {
            objectName: "velk-update-progress"
            width: parent.width
            indeterminate: !VelkUpdates.hasProgress
            value: VelkUpdates.progress
            Accessible.name: VelkUpdates.progressText
        }
    }
}
