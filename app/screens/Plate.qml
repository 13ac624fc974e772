import QtQuick
import TalvorHud
import Talvor

// The chosen store's name plate in the app bar: left-aligned, drawn smaller when the bar is narrow.
Item {
    id: plate
    property string slug
    property string title

    implicitWidth: namePlate.implicitWidth
    implicitHeight: namePlate.implicitHeight
    Accessible.role: Accessible.Heading
    Accessible.name: namePlate.shownText

    PlateState { slug: plate.slug }

    VelkNamePlate {
        id: namePlate
        objectName: "store-plate"
        anchors { left: parent.left; verticalCenter: parent.verticalCenter }
        width: Math.min(implicitWidth, plate.width)
        height: Math.min(implicitHeight, plate.height)
        text: plate.title
        plateScale: 0.8
    }
}
