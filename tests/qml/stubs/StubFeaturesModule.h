/*
 * Gives the QML a fixed feature profile through plain properties and records the browser and page
 * openings it asks for. None of the properties has a notify signal, so a test that wants another
 * profile sets the member before the screen under test is created; existing bindings do not see
 * later changes.
 */
#pragma once

#include "StubModule.h"

// ModuleFeatures: the product profile, with the values this client ships as defaults.
class StubFeaturesModule : public StubModule {
    Q_OBJECT
    Q_PROPERTY(bool isFreeAccount MEMBER isFreeAccount)
    Q_PROPERTY(bool isLoginAccount MEMBER isLoginAccount)
    Q_PROPERTY(bool isEmailAccount MEMBER isEmailAccount)
    Q_PROPERTY(bool isUsernameAccount MEMBER isUsernameAccount)
    Q_PROPERTY(bool isOnlineAccount MEMBER isOnlineAccount)
    Q_PROPERTY(bool isAppleAccount MEMBER isAppleAccount)
    Q_PROPERTY(bool isGoogleAccount MEMBER isGoogleAccount)
    Q_PROPERTY(bool isInfoScreenEnabled MEMBER isInfoScreenEnabled)
    Q_PROPERTY(QString infoScreenText MEMBER infoScreenText)
    Q_PROPERTY(bool isLogsScreenEnabled MEMBER isLogsScreenEnabled)
    Q_PROPERTY(bool isAppleAccountAvailable MEMBER isAppleAccountAvailable)
    Q_PROPERTY(bool isGoogleAccountAvailable MEMBER isGoogleAccountAvailable)
    Q_PROPERTY(bool isInfoClickable MEMBER isInfoClickable)
    Q_PROPERTY(QString infoURL MEMBER infoURL)
    Q_PROPERTY(bool showWelcomeTitle MEMBER showWelcomeTitle)
    Q_PROPERTY(bool showWelcomeSubtitle MEMBER showWelcomeSubtitle)
    Q_PROPERTY(bool isReferralCodeEnabled MEMBER isReferralCodeEnabled)
    Q_PROPERTY(bool isPasswordRecoveryAvailable MEMBER isPasswordRecoveryAvailable)
    Q_PROPERTY(QString supportURL MEMBER supportURL)
    Q_PROPERTY(bool showForgotPassword MEMBER showForgotPassword)
    Q_PROPERTY(bool hasSupportURL MEMBER hasSupportURL)
    Q_PROPERTY(bool hasTermsOfServiceURL MEMBER hasTermsOfServiceURL)
    Q_PROPERTY(bool hasPrivacyPolicyURL MEMBER hasPrivacyPolicyURL)
    Q_PROPERTY(bool showLinksDuringRegistration MEMBER showLinksDuringRegistration)
    Q_PROPERTY(QString htmlLinksDuringRegistration MEMBER htmlLinksDuringRegistration)

public:
    using StubModule::StubModule;

    // Records the URL as given, so a test can compare it with infoURL or a link taken from
    // htmlLinksDuringRegistration.
    Q_INVOKABLE void doOpenBrowser(const QString& url) { record(QStringLiteral("doOpenBrowser"), { url }); }
    // The page openers take no URL; a test checks them by name with count().
    Q_INVOKABLE void doOpenSupportPage() { record(QStringLiteral("doOpenSupportPage")); }
    Q_INVOKABLE void doOpenTermsOfServicePage() { record(QStringLiteral("doOpenTermsOfServicePage")); }
    Q_INVOKABLE void doOpenPrivacyPolicyPage() { record(QStringLiteral("doOpenPrivacyPolicyPage")); }

    // Defaults describe an email account that is online and not free, with the two other sign-in
    // kinds neither chosen nor available.
    bool isFreeAccount = false;
    bool isLoginAccount = false;
    bool isEmailAccount = true;
    bool isUsernameAccount = false;
    bool isOnlineAccount = true;
    bool isAppleAccount = false;
    bool isGoogleAccount = false;
    // From here on every flag is true except the two availability flags and showWelcomeSubtitle.
    bool isInfoScreenEnabled = true;
    QString infoScreenText = QStringLiteral("Version 2.21.0\nLumenharbor");
    bool isLogsScreenEnabled = true;
    bool isAppleAccountAvailable = false;
    bool isGoogleAccountAvailable = false;
    bool isInfoClickable = true;
    // The addresses point at the loopback host, so a click that did reach a browser would not
    // leave the machine.
    QString infoURL = QStringLiteral("https://127.0.0.1/");
    bool showWelcomeTitle = true;
    bool showWelcomeSubtitle = false;
    bool isReferralCodeEnabled = true;
    bool isPasswordRecoveryAvailable = true;
    QString supportURL = QStringLiteral("https://127.0.0.1/support");
    bool showForgotPassword = true;
    bool hasSupportURL = true;
    bool hasTermsOfServiceURL = true;
    bool hasPrivacyPolicyURL = true;
    bool showLinksDuringRegistration = true;
    // Rich text with two anchors, for testing how the registration screen shows its links.
    QString htmlLinksDuringRegistration
        = QStringLiteral("By registering, you agree to our <a href=\"https://127.0.0.1/tos\">Terms of Service</a> and "
                         "<a href=\"https://127.0.0.1/privacy\">Privacy Policy</a>");
};
