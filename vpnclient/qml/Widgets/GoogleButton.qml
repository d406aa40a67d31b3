import QtQuick 2.15

// Sign in or up with a Google account.
BrandButton {
    mark: "qrc:/common/google.png"
}
