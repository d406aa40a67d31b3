/*
 * Answers the QML layer's questions about the account kind and the support and legal links. Each
 * answer is computed when it is read, either from BrowserLauncher's website pages or from the
 * stored account model. The only changing answers are the sign-in kind of the stored account,
 * announced by re-emitting the settings manager's accountModelChanged as accountChanged.
 */
#include "modules/FeaturesModule.h"

#include "core/SettingsManager.h"
#include "modules/BrowserLauncher.h"

#include <regex>
#include <string>

FeaturesModule::FeaturesModule(NetworkManager* networkManager, SettingsManager* settingsManager, QObject* parent)
    : BaseApplicationModule(networkManager, settingsManager, parent)
{
    connect(m_settingsManager, &SettingsManager::accountModelChanged, this, &FeaturesModule::accountChanged);
}

template <typename SignIn> bool FeaturesModule::isSignInOfKind() const
{
    // The account is fetched on every call rather than cached, so the answer follows the latest
    // stored account.
    const std::optional<AccountModel> account = m_settingsManager->fetchAccountModel();
    if (!account) {
        return false;
    }
    // Only an online account carries a sign-in kind; any other account variant, like no account at
    // all, gives false.
    const auto* online = std::get_if<AccountOnlineModel>(&account->getAccount());
    return online && std::holds_alternative<SignIn>(online->getAccount());
}

bool FeaturesModule::getIsAppleAccount() const
{
    return isSignInOfKind<AccountAppleInteractiveModel>();
}

bool FeaturesModule::getIsGoogleAccount() const
{
    return isSignInOfKind<AccountGoogleInteractiveModel>();
}

QString FeaturesModule::getInfoScreenText() const
{
    // The catalogue turns the first line into the real version.
    return tr("Version 2.x.x") + QLatin1Char('\n') + tr("Made by Torvane Solutions");
}

QString FeaturesModule::getInfoURL() const
{
    return BrowserLauncher::websitePage(QString()).toString();
}

QString FeaturesModule::getSupportURL() const
{
    return BrowserLauncher::websitePage(QStringLiteral("/support")).toString();
}

// This depends only on whether websitePage gives a non-empty URL for "/support".
bool FeaturesModule::getHasSupportURL() const
{
    return !getSupportURL().isEmpty();
}

bool FeaturesModule::getHasTermsOfServiceURL() const
{
    return !BrowserLauncher::websitePage(QStringLiteral("/tos")).isEmpty();
}

bool FeaturesModule::getHasPrivacyPolicyURL() const
{
    return !BrowserLauncher::websitePage(QStringLiteral("/privacy")).isEmpty();
}

QString FeaturesModule::getHtmlLinksDuringRegistration() const
{
    // The placeholders are replaced after translation, so a translated text has to keep the same
    // markers.
    QString text = tr("By registering, you agree to our [Terms of Service](%settings.url_terms_of_service%) and "
                      "[Privacy Policy](%settings.url_privacy_policy%)");
    // A catalogue that leaves the placeholders in gets the web site's own pages.
    text.replace(QLatin1String("%settings.url_terms_of_service%"),
        BrowserLauncher::websitePage(QStringLiteral("/tos")).toString());
    text.replace(QLatin1String("%settings.url_privacy_policy%"),
        BrowserLauncher::websitePage(QStringLiteral("/privacy")).toString());
    // Example: "[Terms of Service](/tos)" becomes <a href="/tos">Terms of Service</a>.
    return markdownLinksToHtml(text);
}

QString FeaturesModule::markdownLinksToHtml(const QString& text)
{
    // The pattern is built once and reused. Link text cannot contain ']' and a target cannot
    // contain ')', so a target with parentheses ends at its first ')'.
    static const std::regex link(R"(\[([^\]]+)\]\(([^\)]+)\))", std::regex::ECMAScript);
    // The text goes through a UTF-8 std::string because std::regex works on char. Text outside
    // links passes through unchanged and is not HTML-escaped.
    const std::string utf8 = text.toStdString();
    return QString::fromStdString(std::regex_replace(utf8, link, R"(<a href="$2">$1</a>)"));
}

void FeaturesModule::doOpenBrowser(const QString& url)
{
    BrowserLauncher::open(url);
}

void FeaturesModule::doOpenSupportPage()
{
    BrowserLauncher::open(BrowserLauncher::websitePage(QStringLiteral("/support")));
}

void FeaturesModule::doOpenTermsOfServicePage()
{
    BrowserLauncher::open(BrowserLauncher::websitePage(QStringLiteral("/tos")));
}

void FeaturesModule::doOpenPrivacyPolicyPage()
{
    BrowserLauncher::open(BrowserLauncher::websitePage(QStringLiteral("/privacy")));
}
