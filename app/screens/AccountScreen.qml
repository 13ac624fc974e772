import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Templates as T
import TalvorHud
import Talvor

// The Account tab's body: the sign-in form or the account's summary and lists, then what every
// shopper has (tracking, store pages, the store and the language). The shell's background shows through.
Item {
    id: screen
    objectName: "account-screen"

    AccountScreenState { id: account }

    Shortcut {
        sequence: StandardKey.Refresh
        enabled: screen.visible && account.signedIn
        onActivated: account.refresh()
    }

    // A row that opens something: icon, title, an optional second line, and what is at its end.
    component LinkCard: T.ItemDelegate {
        id: card
        property string iconName
        property color iconColor: HudTheme.accent
        property string subtitle
        property string endText
        property string endIcon: "chevron_right"

        Layout.fillWidth: true
        implicitHeight: Math.max(64, implicitContentHeight + topPadding + bottomPadding)
        padding: 14
        hoverEnabled: true
        focusPolicy: Qt.StrongFocus
        Accessible.name: text
        Accessible.description: subtitle
        Accessible.onPressAction: card.clicked()
        Keys.onReturnPressed: card.clicked()
        Keys.onEnterPressed: card.clicked()

        background: Rectangle {
            radius: 16
            color: card.down ? HudTheme.mix(HudTheme.alpha(HudTheme.accent, 0.08), HudTheme.surface)
                             : HudTheme.alpha(HudTheme.surface, 0.92)
            border.width: card.visualFocus ? 2 : 1
            border.color: card.visualFocus || card.hovered ? HudTheme.accent : HudTheme.alpha(HudTheme.accent, 0.30)
        }
        contentItem: RowLayout {
            spacing: 14
            Icon {
                Layout.alignment: Qt.AlignVCenter
                name: card.iconName
                color: card.iconColor
            }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                spacing: 2
                Label {
                    Layout.fillWidth: true
                    text: card.text
                    font.pixelSize: 15
                    font.weight: 700
                    wrapMode: Text.Wrap
                }
                Label {
                    Layout.fillWidth: true
                    visible: card.subtitle !== ""
                    text: card.subtitle
                    font: HudTheme.bodySmall
                    color: HudTheme.muted
                    wrapMode: Text.Wrap
                }
            }
            Label {
                Layout.alignment: Qt.AlignVCenter
                visible: card.endText !== ""
                text: card.endText
                color: HudTheme.accent
                font.weight: Font.Bold
            }
            Icon {
                Layout.alignment: Qt.AlignVCenter
                visible: card.endIcon !== ""
                name: card.endIcon
                color: HudTheme.muted
            }
        }
    }

    Flickable {
        id: page
        objectName: "account-page"
        anchors.fill: parent
        contentWidth: width
        contentHeight: body.implicitHeight + 48
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        FocusScroller { flickable: page }

        ColumnLayout {
            id: body
            x: (page.width - width) / 2
            y: 24
            width: Math.min(page.width - 32, 640)
            spacing: 10

            // Signed out: the sign-in form; once signed in the session's change brings the summary.
            HudPanel {
                id: formPanel
                Layout.fillWidth: true
                Layout.preferredHeight: formLoader.implicitHeight + 48
                visible: !account.signedIn
                glow: 0.5
                Loader {
                    id: formLoader
                    anchors { fill: parent; margins: 24 }
                    active: !account.signedIn
                    source: "AccountForm.qml"
                }
            }

            HudPanel {
                objectName: "acc-summary"
                Layout.fillWidth: true
                Layout.preferredHeight: summary.implicitHeight + 40
                Layout.bottomMargin: 8
                visible: account.signedIn
                glow: 0.5
                RowLayout {
                    id: summary
                    anchors { fill: parent; margins: 20 }
                    spacing: 16
                    Rectangle {
                        Layout.alignment: Qt.AlignVCenter
                        width: 56
                        height: 56
                        radius: 28
                        color: HudTheme.alpha(HudTheme.accent, 0.18)
                        border.color: HudTheme.alpha(HudTheme.accent, 0.6)
                        Icon {
                            anchors.centerIn: parent
                            name: "person"
                            size: 30
                            color: HudTheme.accent
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignVCenter
                        spacing: 4
                        Label {
                            objectName: "acc-name"
                            Layout.fillWidth: true
                            text: account.name
                            font.pixelSize: 22
                            font.weight: 800
                            wrapMode: Text.Wrap
                            Accessible.role: Accessible.Heading
                        }
                        Label {
                            objectName: "acc-details"
                            Layout.fillWidth: true
                            visible: text !== ""
                            text: account.details
                            font: HudTheme.bodySmall
                            color: HudTheme.muted
                            wrapMode: Text.Wrap
                        }
                        Label {
                            objectName: "acc-trade"
                            visible: account.trade
                            text: qsTr("Trade prices")
                            color: HudTheme.violet
                            font.weight: Font.Bold
                        }
                    }
                }
            }

            Frame {
                objectName: "acc-points-card"
                Layout.fillWidth: true
                visible: account.signedIn
                Accessible.role: Accessible.StaticText
                Accessible.name: qsTr("Loyalty points") + ": " + account.points
                RowLayout {
                    anchors.fill: parent
                    spacing: 14
                    Icon {
                        name: "star"
                        color: HudTheme.amber
                    }
                    Label {
                        Layout.fillWidth: true
                        text: qsTr("Loyalty points")
                        font.pixelSize: 15
                        font.weight: 700
                        wrapMode: Text.Wrap
                    }
                    Label {
                        objectName: "points"
                        text: account.points
                        font.pixelSize: 24
                        font.weight: 900
                        color: HudTheme.amber
                    }
                }
            }
            LinkCard {
                objectName: "acc-wishlist"
                visible: account.signedIn
                iconName: "favorite"
                iconColor: HudTheme.pink
                text: qsTr("Wishlist")
                onClicked: Navigator.push("WishlistScreen", {})
            }
            LinkCard {
                objectName: "acc-vehicles"
                visible: account.signedIn
                iconName: "directions_car"
                text: qsTr("My Vehicles")
                subtitle: qsTr("Service history, next service and papers’ dates")
                onClicked: Navigator.push("VehiclesScreen", {})
            }
            LinkCard {
                objectName: "acc-subs"
                visible: account.signedIn
                iconName: "autorenew"
                text: qsTr("My subscriptions")
                onClicked: Navigator.push("SubscriptionsScreen", {})
            }
            LinkCard {
                objectName: "acc-profile"
                visible: account.signedIn
                iconName: "home"
                text: qsTr("Profile and addresses")
                // Edited on the store's website only.
                endIcon: "open_in_new"
                onClicked: account.openProfile()
            }

            LinkCard {
                objectName: "acc-track"
                iconName: "local_shipping"
                text: qsTr("Track an order")
                onClicked: Navigator.push("TrackScreen", {})
            }
            LinkCard {
                objectName: "acc-pages"
                iconName: "info_outline"
                text: qsTr("About the store & help")
                onClicked: Navigator.push("PagesScreen", {})
            }
            LinkCard {
                objectName: "acc-store"
                iconName: "storefront"
                iconColor: HudTheme.pink
                text: qsTr("Store")
                subtitle: account.storeName
                endText: qsTr("Change")
                endIcon: ""
                onClicked: Navigator.push("StoresScreen", { closeOnPick: true })
            }
            Frame {
                objectName: "acc-language-card"
                Layout.fillWidth: true
                RowLayout {
                    anchors.fill: parent
                    spacing: 14
                    Icon {
                        name: "translate"
                        color: HudTheme.accent
                    }
                    Label {
                        Layout.fillWidth: true
                        text: qsTr("Language")
                        font.pixelSize: 15
                        font.weight: 700
                        wrapMode: Text.Wrap
                    }
                    ComboBox {
                        objectName: "acc-language"
                        model: account.languageNames
                        textRole: "display"
                        currentIndex: account.languageIndex
                        Accessible.name: qsTr("Language")
                        Accessible.description: displayText
                        // Only a choice made in the list switches; closing it changes nothing.
                        onActivated: (index) => account.chooseLanguage(index)
                    }
                }
            }
            LinkCard {
                objectName: "acc-signout"
                visible: account.signedIn
                iconName: "exit_to_app"
                iconColor: HudTheme.red
                text: qsTr("Sign out")
                endIcon: ""
                onClicked: account.signOut()
            }

            Label {
                Layout.fillWidth: true
                Layout.topMargin: 14
                text: qsTr("Each store has its own account — the same one you use on its website.")
                font: HudTheme.bodySmall
                color: HudTheme.muted
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }
        }
    }
}
