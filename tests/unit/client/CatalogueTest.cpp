// The translation catalogues as the client installs them.
#include "Application.h"
#include "InstalledCatalogue.h"
#include "core/SettingsManager.h"
#include "models/ProviderModel.h"
#include "modules/FeaturesModule.h"
#include "modules/VPNModule.h"

#include "TemporarySettings.h"
#include "TestPaths.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace {

// One catalogue message: the text of a <source> element, filled in by the <translation> element
// that follows it.
struct Message {
    QString source;
    QString translation;
    bool unfinished = false;
    // The plural forms of a message with a count, in the catalogue language's order.
    QStringList numerusForms;
};

// Walks a Qt Linguist .ts file token by token. An unreadable file gives an empty vector, which the
// callers' emptiness checks turn into a failure. Each <source> pushes a new Message, and the next
// <translation> fills the last one. A translation before any source is ignored.
std::vector<Message> readCatalogue(const QString& path)
{
    std::vector<Message> messages;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return messages;
    }
    QXmlStreamReader xml(&file);
    // readNextStartElement returns false at the end element of a context or message. The !atEnd()
    // test keeps the loop going past those ends, so it only stops at the end of the document or on
    // a read error.
    while (xml.readNextStartElement() || !xml.atEnd()) {
        if (xml.isStartElement() && xml.name() == QLatin1String("source")) {
            messages.push_back(Message { xml.readElementText(), {}, false, {} });
        } else if (xml.isStartElement() && xml.name() == QLatin1String("translation") && !messages.empty()) {
            Message& message = messages.back();
            // Linguist marks a translation that nobody has confirmed with type="unfinished".
            message.unfinished = xml.attributes().value(QLatin1String("type")) == QLatin1String("unfinished");
            // Collects every token up to the closing </translation>. Character tokens directly
            // inside it form the plain translation, and each <numerusform> adds one plural form.
            while (xml.readNext() != QXmlStreamReader::EndElement || xml.name() != QLatin1String("translation")) {
                if (xml.isCharacters()) {
                    message.translation += xml.text();
                } else if (xml.isStartElement() && xml.name() == QLatin1String("numerusform")) {
                    message.numerusForms << xml.readElementText();
                } else if (xml.atEnd()) {
                    break;
                }
            }
            // For a plural message the characters collected are only the whitespace between the
            // <numerusform> elements, so trimming leaves an empty translation.
            message.translation = message.translation.trimmed();
        } else if (xml.isStartElement() && xml.name() != QLatin1String("TS") && xml.name() != QLatin1String("context")
            && xml.name() != QLatin1String("message")) {
            xml.skipCurrentElement();
        } else {
            // Any other token, such as an end element or text between elements, is stepped over
            // one at a time.
            xml.readNext();
        }
    }
    return messages;
}

} // namespace

TEST(CatalogueTest, EnglishCatalogueFillsVersionAndLegalLinks)
{
    TemporarySettings home;
    SettingsManager settings;
    // The catalogue is installed before FeaturesModule is built and stays installed until the end
    // of the test, so every text the module produces is translated.
    InstalledCatalogue english(QLocale::English, QStringLiteral("vpnclient"));
    ASSERT_TRUE(english.isLoaded());
    FeaturesModule features(nullptr, &settings, nullptr);
    // The catalogue's "Version %1" must be filled with ProviderModel::version, not left as the
    // placeholder.
    EXPECT_TRUE(features.getInfoScreenText().startsWith(QStringLiteral("Version %1\n").arg(ProviderModel::version)))
        << features.getInfoScreenText().toStdString();
    const QString html = features.getHtmlLinksDuringRegistration();
    EXPECT_TRUE(html.contains(QStringLiteral("<a href=\"https://lumenharbor.com/tos\">Terms of Service</a>")))
        << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("<a href=\"https://lumenharbor.com/privacy\">Privacy Policy</a>")));
}

// A language without a catalogue of its own falls back to the default one, which must still show
// the real version rather than the placeholder.
TEST(CatalogueTest, DefaultCatalogueFillsVersion)
{
    TemporarySettings home;
    SettingsManager settings;
    InstalledCatalogue fallback(QLocale::Hebrew, QStringLiteral("vpnclient"));
    ASSERT_TRUE(fallback.isLoaded());
    FeaturesModule features(nullptr, &settings, nullptr);
    EXPECT_TRUE(features.getInfoScreenText().startsWith(QStringLiteral("Version %1\n").arg(ProviderModel::version)))
        << features.getInfoScreenText().toStdString();
}

TEST(CatalogueTest, RussianCatalogueTranslatesTheModules)
{
    TemporarySettings home;
    SettingsManager settings;
    InstalledCatalogue russian(QLocale::Russian, QStringLiteral("vpnclient"));
    ASSERT_TRUE(russian.isLoaded());
    FeaturesModule features(nullptr, &settings, nullptr);
    EXPECT_TRUE(features.getInfoScreenText().startsWith(QStringLiteral("Версия %1").arg(ProviderModel::version)));
    // The link texts are translated, so only the two anchors are counted.
    EXPECT_EQ(features.getHtmlLinksDuringRegistration().count(QStringLiteral("<a href=")), 2);
}

// Every text of the Russian catalogues is translated, not copied (product names aside).
TEST(CatalogueTest, RussianCataloguesAreComplete)
{
    // Ё and ё lie outside the А–я code point range, so they are listed on their own.
    static const QRegularExpression cyrillic(QStringLiteral("[А-Яа-яЁё]"));
    for (const char* path : { "vpnclient/translations/vpnclient_ru.ts", "vpnlibrary/translations/vpnlibrary_ru.ts" }) {
        const std::vector<Message> messages
            = readCatalogue(TestPaths::sourceDir() + QLatin1Char('/') + QLatin1String(path));
        ASSERT_FALSE(messages.empty()) << path;
        for (const Message& message : messages) {
            // The product name is the one source text allowed to stay in Latin letters.
            if (message.source == QLatin1String("Lumenharbor")) {
                continue;
            }
            EXPECT_FALSE(message.unfinished) << path << ": " << message.source.toStdString();
            // A message without plural forms must have a translation that contains at least one
            // Cyrillic letter.
            if (message.numerusForms.isEmpty()) {
                EXPECT_TRUE(message.translation.contains(cyrillic)) << path << ": " << message.source.toStdString();
                continue;
            }
            // Russian counts have three forms: one (21), few (22) and many (25).
            EXPECT_EQ(message.numerusForms.size(), 3) << path << ": " << message.source.toStdString();
            for (const QString& form : message.numerusForms) {
                EXPECT_TRUE(form.contains(cyrillic)) << path << ": " << message.source.toStdString();
                // Every form must keep %n, or the count would be missing from the text on screen.
                EXPECT_TRUE(form.contains(QLatin1String("%n"))) << path << ": " << form.toStdString();
            }
        }
    }
}

// A text with a count has no English of its own in the code ("%n hour(s)"): every English
// catalogue, the default one included, must give both forms.
TEST(CatalogueTest, EnglishCataloguesGiveBothPluralForms)
{
    for (const char* path : { "vpnclient/translations/vpnclient.ts", "vpnclient/translations/vpnclient_en.ts" }) {
        const std::vector<Message> messages
            = readCatalogue(TestPaths::sourceDir() + QLatin1Char('/') + QLatin1String(path));
        int counted = 0;
        for (const Message& message : messages) {
            // Only messages with a count are checked. Their source text has no proper English of
            // its own.
            if (!message.source.contains(QLatin1String("%n"))) {
                continue;
            }
            ++counted;
            EXPECT_FALSE(message.unfinished) << path << ": " << message.source.toStdString();
            // This is an ASSERT because the two at() calls below need exactly two forms.
            ASSERT_EQ(message.numerusForms.size(), 2) << path << ": " << message.source.toStdString();
            // Neither form may keep the source's "(s)" style of parenthesis.
            EXPECT_FALSE(message.numerusForms.at(0).contains(QLatin1Char('('))) << message.source.toStdString();
            EXPECT_FALSE(message.numerusForms.at(1).contains(QLatin1Char('('))) << message.source.toStdString();
        }
        // At least one message must have a count, so an empty or misread catalogue cannot pass.
        EXPECT_GT(counted, 0) << path;
    }
}

// The status line of the window, the tray and --status for each status, in English and Russian: a
// tunnel being restored never reads as connected.
struct StatusTextCase {
    // Used by the name generator below as the test's name.
    const char* name;
    QLocale::Language language;
    ClientImpl::Status status;
    QString expected;
};

class StatusTextTest : public ::testing::TestWithParam<StatusTextCase> { };

TEST_P(StatusTextTest, NamesTheStatus)
{
    InstalledCatalogue catalogue(GetParam().language, QStringLiteral("vpnclient"));
    ASSERT_TRUE(catalogue.isLoaded());
    // "Oslo" stands in for the server name that the status text includes.
    EXPECT_EQ(VPNModule::statusText(GetParam().status, QStringLiteral("Oslo")), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Statuses, StatusTextTest,
    ::testing::Values(StatusTextCase { "EnglishConnected", QLocale::English, ClientImpl::Connected,
                          QStringLiteral("Connected to Oslo") },
        StatusTextCase {
            "EnglishReconnecting", QLocale::English, ClientImpl::Reconnecting, QStringLiteral("Reconnecting to Oslo") },
        StatusTextCase {
            "EnglishConnecting", QLocale::English, ClientImpl::Connecting, QStringLiteral("Connecting to Oslo") },
        StatusTextCase { "EnglishIdle", QLocale::English, ClientImpl::Idle, QStringLiteral("Not running") },
        StatusTextCase {
            "RussianConnected", QLocale::Russian, ClientImpl::Connected, QStringLiteral("Подключено к Oslo") },
        StatusTextCase { "RussianReconnecting", QLocale::Russian, ClientImpl::Reconnecting,
            QStringLiteral("Переподключение к Oslo") }),
    [](const ::testing::TestParamInfo<StatusTextCase>& info) { return std::string(info.param.name); });
