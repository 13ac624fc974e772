import QtQuick
import QtQuick.Templates as T
import TalvorHud

T.MenuSeparator {
    padding: 4
    contentItem: Rectangle {
        implicitHeight: 1
        color: HudTheme.line
    }
}
