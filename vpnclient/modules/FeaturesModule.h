/*
 * Declares the feature switches the QML screens read. Most of them are CONSTANT properties whose
 * fixed values are returned inline here, so changing the product profile means editing those
 * returns. Only the email, username, Apple and Google account properties notify, through
 * accountChanged. isEmailAccount and isUsernameAccount still return fixed values, yet QML re-reads
 * them on each account change. URLs and texts are computed in the source file.
 */
#pragma once

#include "modules/BaseApplicationModule.h"

#include <QString>

// The product profile: which account kind the product uses, which screens, fields and buttons
// exist, and where the support and legal pages are.
class FeaturesModule : public BaseApplicationModule {
    Q_OBJECT
    Q_PROPERTY(bool isFreeAccount READ getIsFreeAccount CONSTANT)
    Q_PROPERTY(bool isLoginAccount READ getIsLoginAccount CONSTANT)
    Q_PROPERTY(bool isEmailAccount READ getIsEmailAccount NOTIFY accountChanged)
    Q_PROPERTY(bool isUsernameAccount READ getIsUsernameAccount NOTIFY accountChanged)
    Q_PROPERTY(bool isOnlineAccount READ getIsOnlineAccount CONSTANT)
    Q_PROPERTY(bool isAppleAccountAvailable READ getIsAppleAccountAvailable CONSTANT)
    Q_PROPERTY(bool isGoogleAccountAvailable READ getIsGoogleAccountAvailable CONSTANT)
    Q_PROPERTY(bool isAppleAccount READ getIsAppleAccount NOTIFY accountChanged)
    Q_PROPERTY(bool isGoogleAccount READ getIsGoogleAccount NOTIFY accountChanged)
    Q_PROPERTY(bool isInfoScreenEnabled READ getIsInfoScreenEnabled CONSTANT)
    Q_PROPERTY(QString infoScreenText READ getInfoScreenText CONSTANT)
    Q_PROPERTY(bool isInfoClickable READ getIsInfoClickable CONSTANT)
    Q_PROPERTY(QString infoURL READ getInfoURL CONSTANT)
    Q_PROPERTY(bool isLogsScreenEnabled READ getIsLogsScreenEnabled CONSTANT)
    Q_PROPERTY(bool showWelcomeTitle READ getShowWelcomeTitle CONSTANT)
    Q_PROPERTY(bool showWelcomeSubtitle READ getShowWelcomeSubtitle CONSTANT)
    Q_PROPERTY(bool isReferralCodeEnabled READ getIsReferralCodeEnabled CONSTANT)
    Q_PROPERTY(bool isPasswordRecoveryAvailable READ getIsPasswordRecoveryAvailable CONSTANT)
    Q_PROPERTY(bool showForgotPassword READ getShowForgotPassword CONSTANT)
    Q_PROPERTY(QString supportURL READ getSupportURL CONSTANT)
    Q_PROPERTY(bool hasSupportURL READ getHasSupportURL CONSTANT)
    Q_PROPERTY(bool hasTermsOfServiceURL READ getHasTermsOfServiceURL CONSTANT)
    Q_PROPERTY(bool hasPrivacyPolicyURL READ getHasPrivacyPolicyURL CONSTANT)
    Q_PROPERTY(bool showLinksDuringRegistration READ getShowLinksDuringRegistration CONSTANT)
    Q_PROPERTY(QString htmlLinksDuringRegistration READ getHtmlLinksDuringRegistration CONSTANT)

public:
    // Connects the settings manager's account change to accountChanged.
    FeaturesModule(NetworkManager* networkManager, SettingsManager* settingsManager, QObject* parent);

    bool getIsFreeAccount() const { return false; }
    bool getIsLoginAccount() const { return false; }
    bool getIsEmailAccount() const { return true; }
    bool getIsUsernameAccount() const { return false; }
    bool getIsOnlineAccount() const { return true; }
    // Apple and Google sign-in are not offered, yet getIsAppleAccount and getIsGoogleAccount still
    // report a stored account of either kind.
    bool getIsAppleAccountAvailable() const { return false; }
    bool getIsGoogleAccountAvailable() const { return false; }
    bool getIsAppleAccount() const;
    bool getIsGoogleAccount() const;
    bool getIsInfoScreenEnabled() const { return true; }
    // Two translated lines joined by a newline.
    QString getInfoScreenText() const;
    bool getIsInfoClickable() const { return true; }
    QString getInfoURL() const;
    bool getIsLogsScreenEnabled() const { return true; }
    bool getShowWelcomeTitle() const { return true; }
    bool getShowWelcomeSubtitle() const { return false; }
    bool getIsReferralCodeEnabled() const { return true; }
    bool getIsPasswordRecoveryAvailable() const { return true; }
    bool getShowForgotPassword() const { return true; }
    QString getSupportURL() const;
    // Derived from getSupportURL, so hasSupportURL and supportURL always agree.
    bool getHasSupportURL() const;
    // Checks the same "/tos" page that doOpenTermsOfServicePage opens.
    bool getHasTermsOfServiceURL() const;
    bool getHasPrivacyPolicyURL() const;
    bool getShowLinksDuringRegistration() const { return true; }
    // Returns HTML anchors rather than markdown, with both placeholders already replaced.
    QString getHtmlLinksDuringRegistration() const;

    // "[text](target)" links turned into HTML anchors.
    static QString markdownLinksToHtml(const QString& text);

    // Opens whatever URL QML passes, as given.
    Q_INVOKABLE void doOpenBrowser(const QString& url);
    // Opens the same page whose string supportURL shows.
    Q_INVOKABLE void doOpenSupportPage();
    Q_INVOKABLE void doOpenTermsOfServicePage();
    Q_INVOKABLE void doOpenPrivacyPolicyPage();

signals:
    void accountChanged();

private:
    // Shared by the Apple and Google getters. SignIn is one of the alternatives of the online
    // account's inner variant.
    template <typename SignIn> bool isSignInOfKind() const;
};
