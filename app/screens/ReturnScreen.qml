import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import QtQuick.Window
import TalvorHud
import Talvor

// Asking for a return: how many of each item and in what state, the reason and up to four photos
// (picked, or dropped on the page from the file manager). Closes itself once the return is asked for.
HudBackground {
    id: screen
    objectName: "return-screen"

    property string number
    // The order page that opened this one; it reloads after a return was sent.
    property var orderPage: null

    ReturnScreenState {
        id: returnState
        number: screen.number
        orderPage: screen.orderPage
        Component.onCompleted: load()
    }

    StackView.onActivated: forceActiveFocus()

    // Tabbing to a control below the fold scrolls the page to it.
    Connections {
        target: screen.Window.window
        function onActiveFocusItemChanged() {
            const item = screen.Window.activeFocusItem
            let inside = item
            while (inside && inside !== body)
                inside = inside.parent
            if (!inside || !page.visible)
                return
            const top = item.mapToItem(body, 0, 0).y + body.y
            const bottom = top + item.height
            if (top < page.contentY)
                page.contentY = Math.max(0, top - 12)
            else if (bottom > page.contentY + page.height)
                page.contentY = Math.min(page.contentHeight - page.height, bottom - page.height + 12)
        }
    }

    ToolBar {
        id: bar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        RowLayout {
            anchors.fill: parent
            ToolButton {
                objectName: "back"
                iconName: "arrow_back"
                text: qsTr("Back")
                onClicked: Navigator.pop()
            }
            Label {
                Layout.fillWidth: true
                text: qsTr("Return items")
                font.pixelSize: 19
                font.weight: 800
                font.letterSpacing: 1.2
                elide: Text.ElideRight
                Accessible.role: Accessible.Heading
            }
        }
    }

    readonly property bool showsForm: returnState.hasTerms && returnState.eligible

    BusyIndicator {
        anchors.centerIn: parent
        visible: !returnState.hasTerms && returnState.error === ""
        running: visible
    }
    LoadError {
        objectName: "return-error"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 520)
        visible: !returnState.hasTerms && returnState.error !== ""
        text: returnState.error
        onRetry: returnState.load()
    }
    Label {
        objectName: "return-message"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 520)
        visible: returnState.hasTerms && !screen.showsForm && text !== ""
        text: returnState.why
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
    }

    component Note: Label {
        Layout.fillWidth: true
        font: HudTheme.bodySmall
        color: HudTheme.muted
        wrapMode: Text.Wrap
    }

    Flickable {
        id: page
        visible: screen.showsForm
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: sendBar.top }
        contentWidth: width
        contentHeight: body.implicitHeight + 40
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: body
            x: (page.width - width) / 2
            y: 20
            width: Math.min(page.width - 32, 760)
            spacing: 12

            Note {
                objectName: "return-until"
                visible: returnState.until !== ""
                text: returnState.until
            }

            // By count, so a change of a quantity or condition updates the cards in place and the
            // control that was used keeps the keyboard focus.
            Repeater {
                model: returnState.itemCount
                Frame {
                    id: itemCard
                    required property int index
                    readonly property var modelData: returnState.items[index] ?? ({})
                    objectName: "return-item-" + modelData.id
                    Layout.fillWidth: true
                    ColumnLayout {
                        anchors.fill: parent
                        spacing: 8
                        Label {
                            Layout.fillWidth: true
                            text: itemCard.modelData.name
                            font.weight: Font.Bold
                            wrapMode: Text.Wrap
                        }
                        RowLayout {
                            spacing: 10
                            Label {
                                text: qsTr("How many") + ":"
                            }
                            RoundButton {
                                objectName: "rminus-" + itemCard.modelData.id
                                iconName: "remove"
                                text: qsTr("One less")
                                Accessible.name: text + ", " + itemCard.modelData.name
                                enabled: itemCard.modelData.canLess
                                opacity: enabled ? 1 : 0.45
                                onClicked: returnState.less(itemCard.modelData.id)
                            }
                            Label {
                                objectName: "rq-" + itemCard.modelData.id
                                Layout.minimumWidth: 48
                                horizontalAlignment: Text.AlignHCenter
                                text: itemCard.modelData.counter
                                font.pixelSize: 16
                                font.weight: 800
                            }
                            RoundButton {
                                objectName: "rplus-" + itemCard.modelData.id
                                iconName: "add"
                                text: qsTr("One more")
                                Accessible.name: text + ", " + itemCard.modelData.name
                                enabled: itemCard.modelData.canMore
                                opacity: enabled ? 1 : 0.45
                                onClicked: returnState.more(itemCard.modelData.id)
                            }
                        }
                        Flow {
                            objectName: "rconditions-" + itemCard.modelData.id
                            Layout.fillWidth: true
                            visible: itemCard.modelData.chosen > 0
                            spacing: 8
                            Repeater {
                                model: [
                                    { value: "good", label: qsTr("Unopened") },
                                    { value: "opened", label: qsTr("Opened") },
                                    { value: "damaged", label: qsTr("Damaged") }
                                ]
                                Chip {
                                    required property var modelData
                                    objectName: "rcond-" + itemCard.modelData.id + "-" + modelData.value
                                    text: modelData.label
                                    checked: itemCard.modelData.condition === modelData.value
                                    Accessible.checkable: true
                                    Accessible.checked: checked
                                    onClicked: returnState.setCondition(itemCard.modelData.id, modelData.value)
                                }
                            }
                        }
                    }
                }
            }

            NoteArea {
                id: reasonField
                objectName: "return-reason"
                Layout.fillWidth: true
                Layout.topMargin: 4
                placeholderText: qsTr("Why are you returning it?")
                minLines: 2
                maxLines: 4
                onTextChanged: returnState.reason = text
                onSubmit: returnState.send()
            }

            Label {
                Layout.topMargin: 6
                text: qsTr("Photos") + " (" + returnState.photoCount + "/4)"
                font: HudTheme.titleMedium
                Accessible.role: Accessible.Heading
            }
            Note {
                text: qsTr("A clear photo of the item and any damage helps the store approve it quickly.")
            }
            Flow {
                objectName: "return-photos"
                Layout.fillWidth: true
                spacing: 8
                Repeater {
                    model: returnState.photos
                    Rectangle {
                        id: photoChip
                        required property var modelData
                        required property int index
                        objectName: "return-photo-" + index
                        width: photoRow.implicitWidth + 12
                        height: 40
                        radius: 20
                        color: HudTheme.chip
                        border.color: HudTheme.line
                        Row {
                            id: photoRow
                            x: 6
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 8
                            Rectangle {
                                width: 28
                                height: 28
                                radius: 14
                                clip: true
                                color: HudTheme.surfaceHighest
                                Image {
                                    anchors.fill: parent
                                    source: photoChip.modelData.source
                                    // Decoded at the chip's size, never the camera's full picture.
                                    sourceSize: Qt.size(28 * Screen.devicePixelRatio, 28 * Screen.devicePixelRatio)
                                    fillMode: Image.PreserveAspectCrop
                                    asynchronous: true
                                }
                            }
                            Label {
                                anchors.verticalCenter: parent.verticalCenter
                                text: photoChip.modelData.label
                                font.pixelSize: 13
                                font.weight: 600
                            }
                            ToolButton {
                                objectName: "return-photo-remove-" + photoChip.index
                                anchors.verticalCenter: parent.verticalCenter
                                implicitWidth: 28
                                implicitHeight: 28
                                padding: 4
                                iconName: "close"
                                text: qsTr("Remove photo") + " " + (photoChip.index + 1)
                                onClicked: returnState.removePhoto(photoChip.index)
                            }
                        }
                    }
                }
                Chip {
                    objectName: "return-camera"
                    visible: returnState.canAddPhoto
                    iconName: "photo_camera"
                    text: qsTr("Take a photo")
                    onClicked: returnState.addPhoto(true)
                }
                Chip {
                    objectName: "return-gallery"
                    visible: returnState.canAddPhoto
                    iconName: "photo_library"
                    text: qsTr("From gallery")
                    onClicked: returnState.addPhoto(false)
                }
            }
            Label {
                Layout.fillWidth: true
                Layout.topMargin: 4
                text: qsTr("Keep the item with its pack and labels. Once the store approves, a rider may come to collect it.")
                font: HudTheme.bodySmall
                color: HudTheme.amber
                wrapMode: Text.Wrap
            }
        }
    }

    Rectangle {
        id: sendBar
        visible: screen.showsForm
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: visible ? sendColumn.implicitHeight + 24 : 0
        color: HudTheme.bar
        Rectangle {
            anchors { left: parent.left; right: parent.right; top: parent.top }
            height: 1
            color: HudTheme.alpha(HudTheme.accent, 0.35)
        }
        Column {
            id: sendColumn
            anchors.centerIn: parent
            width: body.width
            spacing: 8
            // Photos can make the form tens of megabytes: show how much of it has gone.
            Label {
                objectName: "return-progress-text"
                width: parent.width
                visible: returnState.busy
                text: returnState.progressText
                font: HudTheme.bodySmall
                elide: Text.ElideRight
            }
            ProgressBar {
                objectName: "return-progress"
                width: parent.width
                visible: returnState.busy
                indeterminate: returnState.totalBytes <= 0
                value: returnState.totalBytes > 0 ? returnState.sentBytes / returnState.totalBytes : 0
                Accessible.name: returnState.progressText
            }
            Button {
                objectName: "return-send"
                width: parent.width
                height: 50
                iconName: "assignment_return"
                text: qsTr("Ask for the return")
                enabled: returnState.canSend
                onClicked: returnState.send()
            }
        }
    }

    // Picture files dragged from the file manager join the photos.
    DropArea {
        id: drop
        anchors.fill: parent
        enabled: screen.showsForm && returnState.canAddPhoto
        onEntered: (drag) => drag.accepted = drag.hasUrls
        onDropped: (event) => returnState.addDropped(event.urls)
    }
    Rectangle {
        anchors.fill: parent
        visible: drop.containsDrag
        color: HudTheme.alpha(HudTheme.accent, 0.08)
        border.width: 2
        border.color: HudTheme.accent
    }

    // The system's file dialog answers the photo picker while this page is shown.
    FileDialog {
        id: photoDialog
        objectName: "photo-dialog"
        title: qsTr("Choose a photo")
        fileMode: FileDialog.OpenFile
        nameFilters: [qsTr("Pictures") + " (*.jpg *.jpeg *.png *.webp)"]
        onAccepted: PhotoPicker.answer(selectedFile)
        onRejected: PhotoPicker.answer("")
    }
    // With a camera present, "Take a photo" shows the capture dialog; loaded only then.
    Loader {
        id: cameraDialog
        active: false
        source: "CameraDialog.qml"
        onLoaded: item.open()
        // Without the camera's parts installed the pick gives nothing, as a failed camera does.
        onStatusChanged: if (status === Loader.Error) {
            active = false
            PhotoPicker.answer("")
        }
    }
    Connections {
        target: PhotoPicker
        function onRequested(fromCamera, folder) {
            if (folder.toString() !== "")
                photoDialog.currentFolder = folder
            photoDialog.open()
        }
        function onCameraRequested() {
            if (cameraDialog.item)
                cameraDialog.item.open()
            else
                cameraDialog.active = true
        }
    }
    Component.onDestruction: {
        if (photoDialog.visible || (cameraDialog.item && cameraDialog.item.visible))
            PhotoPicker.answer("")
    }
}
