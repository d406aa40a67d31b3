// The platform links with their icons, downloaded once and reused.
#include "requests/PlatformLinksRequest.h"

#include "QARequestTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Fixture for the icon-caching tests. Each test starts from an empty icon directory, so the file
// counts checked at the end see only what the request wrote.
class PlatformLinksTest : public QARequestTest {
protected:
    void SetUp() override
    {
        QARequestTest::SetUp();
        // Removing and recreating the directory wipes icons left by an earlier test. The ASSERT
        // stops the test if the directory cannot be made, because every later file check depends
        // on it.
        QDir(PlatformLinksRequest::iconDirectory()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(PlatformLinksRequest::iconDirectory()));
    }
    void TearDown() override
    {
        // The directory is cleared before the base TearDown resets the settings, so no icon file
        // outlives the test.
        QDir(PlatformLinksRequest::iconDirectory()).removeRecursively();
        QARequestTest::TearDown();
    }

    // Writes content to a file of that name inside the icon directory and returns its full path.
    // It seeds icons that a stored link list already points to.
    static QString iconFile(const QString& name, const QByteArray& content = "old icon")
    {
        const QString path = QDir(PlatformLinksRequest::iconDirectory()).filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(content);
        return path;
    }

    // Runs the request to its end, which shows only as the store's change signal.
    void run(const QVariantMap& reply)
    {
        // Registered with post(), not postOnce(), so this mock stays after it answers. Later
        // checks count it as the one request left.
        NetworkManagerQA::post(platformUrl("/platformsbar")).returnJson(reply);
        PlatformLinksRequest request(&network, settings.get(), nullptr);
        // The spies are attached before execute(), so no emission can be missed.
        QSignalSpy changed(settings.get(), &SettingsManager::platformLinksListModelChanged);
        QSignalSpy completed(&request, &BaseRequest::completed);
        QSignalSpy failed(&request, &BaseRequest::failed);
        request.execute();
        ASSERT_TRUE(changed.wait());
        // Lets any signal queued behind the store change arrive, so the counts below are final
        // rather than read too early.
        QCoreApplication::processEvents();
        EXPECT_EQ(changed.count(), 1);
        // A finished run shows only as the store write: it emits neither completed() nor failed().
        EXPECT_EQ(completed.count(), 0);
        EXPECT_EQ(failed.count(), 0);
    }

    static QVariantMap link(const QString& name, const QString& icon)
    {
        return { { QStringLiteral("name"), name }, { QStringLiteral("icon"), icon },
            { QStringLiteral("url"), QStringLiteral("https://example.test/") + name } };
    }
};

const QString iconA = QStringLiteral("https://cdn.example.test/icons/a.png");
const QString iconB = QStringLiteral("https://cdn.example.test/icons/b.svg");

// The store holds Android with iconA at stored-a.png, and Old with its own file. The reply repeats
// iconA under another name and repeats the name Android with iconB.
TEST_F(PlatformLinksTest, KnownIconsAreReusedWithoutDownload)
{
    const QString stored = iconFile(QStringLiteral("stored-a.png"));
    const QString unused = iconFile(QStringLiteral("stored-old.png"));
    settings->storePlatformLinksListModel(PlatformLinksListModel::create(timePointFromSeconds(1700000000),
        { *PlatformLinkModel::create(
              QStringLiteral("Android"), iconA, stored, QStringLiteral("https://example.test/a")),
            *PlatformLinkModel::create(QStringLiteral("Old"), QStringLiteral("https://cdn.example.test/old.png"),
                unused, QStringLiteral("https://example.test/old")) }));
    // A download would take this mock; it must still be there afterwards.
    NetworkManagerQA::getOnce(QUrl(iconA)).returnData("new icon");

    run({ { QStringLiteral("platforms"),
        QVariantList { link(QStringLiteral("Android"), iconA), link(QStringLiteral("Android TV"), iconA),
            link(QStringLiteral("Android"), iconB) } } });

    // The one-shot mock for iconA is still first in the queue, so iconA was not downloaded again.
    EXPECT_EQ(NetworkManagerQA::requests.front().url, QUrl(iconA));
    const auto list = settings->fetchPlatformLinksListModel();
    ASSERT_TRUE(list.has_value());
    // The second "Android" entry is not kept, which leaves Android and Android TV. Both point at
    // the file that already held iconA.
    ASSERT_EQ(list->getLinks().size(), 2u);
    for (const auto& stored_link : list->getLinks()) {
        EXPECT_EQ(stored_link.getIconFile(), stored);
        EXPECT_EQ(stored_link.getIconUrl(), iconA);
    }
    EXPECT_TRUE(QFile::exists(stored));
    // The icon no link uses any more is deleted.
    EXPECT_FALSE(QFile::exists(unused));
}

// iconA downloads; iconB answers 404. The reply also holds a plain-HTTP icon, a file: icon, an
// entry that is not a map and a link with no icon.
TEST_F(PlatformLinksTest, NewIconsAreDownloadedAndAFailedDownloadKeepsTheLink)
{
    NetworkManagerQA::getOnce(QUrl(iconA)).returnData("PNG bytes");
    NetworkManagerQA::getOnce(QUrl(iconB)).returnNotFoundError();
    run({ { QStringLiteral("platforms"),
        QVariantList { link(QStringLiteral("Android"), iconA), link(QStringLiteral("Windows"), iconB),
            // Only HTTPS icons are fetched; the link keeps its URL.
            link(QStringLiteral("Plain"), QStringLiteral("http://cdn.example.test/c.png")),
            link(QStringLiteral("Local"), QStringLiteral("file:///etc/hostname")), QStringLiteral("not a map"),
            link(QStringLiteral("NoIcon"), QString()) } } });

    // Both icons were fetched.
    EXPECT_EQ(NetworkManagerQA::requests.size(), 1u); // the list's own mock

    // Of the six entries, four are stored as links with Android first, and only Android has an
    // icon file.
    const auto list = settings->fetchPlatformLinksListModel();
    ASSERT_TRUE(list.has_value());
    ASSERT_EQ(list->getLinks().size(), 4u);
    const PlatformLinkModel& android = list->getLinks().at(0);
    ASSERT_TRUE(android.getIconFile().has_value());
    const QFileInfo file(*android.getIconFile());
    // The downloaded file sits directly in the icon directory and keeps the .png suffix of its
    // URL.
    EXPECT_EQ(file.absolutePath(), QDir(PlatformLinksRequest::iconDirectory()).absolutePath());
    EXPECT_EQ(file.suffix(), QStringLiteral("png"));
    QFile content(file.absoluteFilePath());
    ASSERT_TRUE(content.open(QIODevice::ReadOnly));
    EXPECT_EQ(content.readAll(), QByteArray("PNG bytes"));

    // Links 1 to 3 have no file but still carry their icon URL, so a failed or skipped download
    // leaves the link in the list.
    for (std::size_t i = 1; i < 4; ++i) {
        EXPECT_FALSE(list->getLinks().at(i).getIconFile().has_value()) << i;
        EXPECT_TRUE(list->getLinks().at(i).getIconUrl().has_value()) << i;
    }
    // Only the downloaded icon is on disk.
    EXPECT_EQ(QDir(PlatformLinksRequest::iconDirectory()).entryList(QDir::Files).size(), 1);
}

// Icon URLs are read as tolerantly as every other URL, and keep their query.
TEST_F(PlatformLinksTest, IconUrlIsParsedTolerantlyAndKeepsItsQuery)
{
    // The space is not legal in a URL. QUrl's default tolerant mode encodes it, and the mock is
    // registered under that same parsed form.
    const QString icon = QStringLiteral("https://cdn.example.test/icons/my icon.png?v=3");
    NetworkManagerQA::getOnce(QUrl(icon)).returnData("PNG bytes");
    run({ { QStringLiteral("platforms"), QVariantList { link(QStringLiteral("Android"), icon) } } });

    EXPECT_EQ(NetworkManagerQA::requests.size(), 1u) << "the icon was fetched; the list's own mock is left";
    const auto list = settings->fetchPlatformLinksListModel();
    ASSERT_TRUE(list.has_value());
    ASSERT_EQ(list->getLinks().size(), 1u);
    // The stored icon URL is the original text, with the space and ?v=3 still in it.
    EXPECT_EQ(list->getLinks().at(0).getIconUrl(), icon);
    ASSERT_TRUE(list->getLinks().at(0).getIconFile().has_value());
    QFile content(*list->getLinks().at(0).getIconFile());
    ASSERT_TRUE(content.open(QIODevice::ReadOnly));
    EXPECT_EQ(content.readAll(), QByteArray("PNG bytes"));
}

// A "platforms" value that is not a list still stores a list, with no links. The icon that no link
// uses any more is then deleted.
TEST_F(PlatformLinksTest, ReplyWithoutAListStoresAListWithoutLinks)
{
    const QString stored = iconFile(QStringLiteral("stored-a.png"));
    settings->storePlatformLinksListModel(PlatformLinksListModel::create(timePointFromSeconds(1700000000),
        { *PlatformLinkModel::create(
            QStringLiteral("Android"), iconA, stored, QStringLiteral("https://example.test/a")) }));
    run({ { QStringLiteral("platforms"), QStringLiteral("none") } });
    const auto list = settings->fetchPlatformLinksListModel();
    ASSERT_TRUE(list.has_value());
    EXPECT_TRUE(list->getLinks().empty());
    EXPECT_FALSE(QFile::exists(stored));
}

TEST_F(PlatformLinksTest, TransportFailureFails)
{
    // A transport error ends in failed() with the HTTP status in its text, unlike the success
    // path, which emits neither signal.
    NetworkManagerQA::post(platformUrl("/platformsbar")).returnError(403);
    PlatformLinksRequest request(&network, settings.get(), nullptr);
    QSignalSpy failed(&request, &BaseRequest::failed);
    request.execute();
    ASSERT_TRUE(failed.wait());
    EXPECT_EQ(failed.at(0).at(0).toString(), QStringLiteral("HTTP Status: 403"));
}

} // namespace
