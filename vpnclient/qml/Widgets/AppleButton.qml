import QtQuick 2.15

// Sign in or up with an Apple account.
BrandButton {
    mark: "qrc:/common/apple.png"
}
