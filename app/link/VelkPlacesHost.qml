import QtQuick

// The family's promotional strips and pop-ups sit over the screens here.
Item {
    id: host
    default property alias content: screens.data
    Item {
        id: screens
        anchors.fill: parent
    }
}
