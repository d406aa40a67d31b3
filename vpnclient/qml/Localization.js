// Every user text of the script modules. The translation tools read QML and JS files only, so the
// presenters (.mjs) take their texts from this table instead of calling qsTr themselves.
.pragma library

function table() {
    return {
        "review_alert.title": qsTr("Review the Application"),
        "review_alert.message": qsTr("If you love our application, please take a moment to leave a review on a website"),
        "upgrade_alert.title": qsTr("New version"),
        "upgrade_alert.automatic_message": qsTr("An upgrade is available and the VPN connection will be disconnected.  Do you want to upgrade now?"),
        "upgrade_alert.manual_message": qsTr("An upgrade is available.  Do you want to open the website to download new version?"),
        "upgrade_alert.force_message": qsTr("Your application version is outdated.  Please upgrade the application"),
        "vpnkillswitch_alert.title": qsTr("VPN Kill Switch"),
        "vpnkillswitch_alert.message": qsTr("The VPN kill switch starts monitoring your VPN connection.  If there is a problem with your VPN connection, the VPN kill switch will stop any network activity until VPN connection will not be established again or you will not disable the feature."),
        "recovery_password_alert.title": qsTr("Password recovery"),
        "daemon_refusal_alert.title": qsTr("No access to the VPN service"),
        "status.title": qsTr("VPN Status"),
        "status.idle": qsTr("Not running"),
        "status.connecting": qsTr("Connecting to %1"),
        "status.connected": qsTr("Connected to %1"),
        "status.reconnecting": qsTr("Reconnecting to %1"),
        "status.disconnecting": qsTr("Disconnecting from %1"),
        "error.title": qsTr("Error"),
        "error.provider_disabled": qsTr("Not authorized to connect to VPN service"),
        "button.ok": qsTr("OK"),
        "button.review": qsTr("Review"),
        "button.later": qsTr("Later"),
        "button.no": qsTr("No"),
        "button.upgrade": qsTr("UPGRADE"),
        "button.close": qsTr("CLOSE"),
        "button.support": qsTr("SUPPORT"),
    };
}
