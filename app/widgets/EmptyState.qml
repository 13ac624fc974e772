import QtQuick
import QtQuick.Controls
import QtQuick.Shapes
import TalvorHud

// A centred notice for an empty list: a glowing icon, an optional title and the text.
Item {
    id: root
    property string iconName
    property string text
    property string title

    implicitWidth: Math.max(titleLabel.implicitWidth, textLabel.implicitWidth, 40)
    implicitHeight: column.implicitHeight + 56
    Accessible.role: Accessible.StaticText
    Accessible.name: title !== "" ? title + ". " + text : text

    Column {
        id: column
        anchors.centerIn: parent
        width: root.width

        Item {
            width: 40
            height: 40
            anchors.horizontalCenter: parent.horizontalCenter
            // The icon's soft glow: pink at 60 % fading out over 16 px.
            Shape {
                anchors.centerIn: parent
                width: 72
                height: 72
                ShapePath {
                    strokeWidth: -1
                    fillGradient: RadialGradient {
                        centerX: 36; centerY: 36; centerRadius: 36
                        focalX: 36; focalY: 36
                        GradientStop { position: 0.0; color: HudTheme.alpha(HudTheme.pink, 0.6 * 0.45) }
                        GradientStop { position: 1.0; color: "transparent" }
                    }
                    PathAngleArc { centerX: 36; centerY: 36; radiusX: 36; radiusY: 36; startAngle: 0; sweepAngle: 360 }
                }
            }
            Icon {
                anchors.centerIn: parent
                name: root.iconName
                size: 40
                color: HudTheme.alpha(HudTheme.pink, 0.7)
            }
        }
        Item { width: 1; height: 10 }
        Label {
            id: titleLabel
            visible: root.title !== ""
            width: parent.width
            text: root.title
            font: HudTheme.titleMedium
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Item { visible: root.title !== ""; width: 1; height: 4 }
        Label {
            id: textLabel
            width: parent.width
            text: root.text
            font: HudTheme.body
            color: HudTheme.muted
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
    }
}
