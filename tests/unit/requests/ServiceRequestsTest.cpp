// Notifications, platform links with icons, provisioning, the update check with its upgrade flags
// and server list, ratings and the review prompt schedule, over the test doubles.
#include "requests/NotificationsRequest.h"
#include "requests/PlatformLinksRequest.h"
#include "requests/ProvisionRequest.h"
#include "requests/ReviewRequest.h"
#include "requests/UpdateRequest.h"
#include "requests/UpgradeFlagResponse.h"
#include "requests/VPNRatingRequest.h"

#include "QARequestTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

namespace {

// --- upgrade flags -------------------------------------------------------------------------------

enum class Upgrade {
    // None means parse() gives no value and the update emits no upgrade signal.
    None,
    ForceAutomatic,
    ForceManual,
    AutomaticOffer,
    ManualOffer,
};

// Holds one reply with the parse result and signal it must produce; url is compared only for the
// two manual kinds.
struct UpgradeCase {
    const char* name;
    QVariantMap reply;
    Upgrade expected;
    QString url;
};

// Builds a reply with forceupgrade and upgrade. An invalid QVariant, written {} in the cases,
// leaves that key out.
QVariantMap flags(const QVariant& force, const QVariant& upgrade)
{
    QVariantMap reply;
    if (force.isValid()) {
        reply.insert(QStringLiteral("forceupgrade"), force);
    }
    if (upgrade.isValid()) {
        reply.insert(QStringLiteral("upgrade"), upgrade);
    }
    return reply;
}

const QString download = QStringLiteral("https://example.test/download");

class UpgradeFlagTest : public QARequestTest, public ::testing::WithParamInterface<UpgradeCase> { };

// Checks parse() on its own, then runs the same reply through a full UpdateRequest.
TEST_P(UpgradeFlagTest, ParsesAndSignalsBeforeCompleted)
{
    const UpgradeCase& c = GetParam();
    const auto parsed = UpgradeFlagResponse::parse(c.reply);
    switch (c.expected) {
    case Upgrade::None:
        EXPECT_FALSE(parsed.has_value());
        break;
    case Upgrade::ForceAutomatic:
        // The arguments are forced, automatic and URL; the automatic kinds carry no URL and the
        // manual kinds carry the download URL.
        EXPECT_EQ(parsed, UpgradeFlagResponse(true, true, std::nullopt));
        break;
    case Upgrade::ForceManual:
        EXPECT_EQ(parsed, UpgradeFlagResponse(true, false, c.url));
        break;
    case Upgrade::AutomaticOffer:
        EXPECT_EQ(parsed, UpgradeFlagResponse(false, true, std::nullopt));
        break;
    case Upgrade::ManualOffer:
        EXPECT_EQ(parsed, UpgradeFlagResponse(false, false, c.url));
        break;
    }

    NetworkManagerQA::post(platformUrl("/update")).returnJson(c.reply);
    UpdateRequest request(&network, settings.get(), nullptr);
    QSignalSpy forceAutomatic(&request, &UpdateRequest::forceAutomaticUpgrade);
    QSignalSpy forceManual(&request, &UpdateRequest::forceManualUpgrade);
    QSignalSpy automatic(&request, &UpdateRequest::automaticUpdateAvailable);
    QSignalSpy manual(&request, &UpdateRequest::manualUpdateAvailable);
    QSignalSpy completed(&request, &BaseRequest::completed);
    // Set by the slot below at the moment completed() fires; -1 means completed() never fired.
    int signalsAtCompletion = -1;
    QObject::connect(&request, &BaseRequest::completed, [&] {
        // Counts the upgrade signals already emitted when completed() fires, which shows they come
        // first.
        signalsAtCompletion = SignalWait::total({ &forceAutomatic, &forceManual, &automatic, &manual });
    });
    request.execute();
    ASSERT_TRUE(completed.wait());
    const int expectedSignals = c.expected == Upgrade::None ? 0 : 1;
    EXPECT_EQ(signalsAtCompletion, expectedSignals);
    // The same total at the end means no upgrade signal follows completed().
    EXPECT_EQ(SignalWait::total({ &forceAutomatic, &forceManual, &automatic, &manual }), expectedSignals);
    EXPECT_EQ(forceAutomatic.count(), c.expected == Upgrade::ForceAutomatic ? 1 : 0);
    EXPECT_EQ(forceManual.count(), c.expected == Upgrade::ForceManual ? 1 : 0);
    EXPECT_EQ(automatic.count(), c.expected == Upgrade::AutomaticOffer ? 1 : 0);
    EXPECT_EQ(manual.count(), c.expected == Upgrade::ManualOffer ? 1 : 0);
    // The manual signals carry the download URL as their first argument.
    if (!forceManual.isEmpty()) {
        EXPECT_EQ(forceManual.at(0).at(0).toString(), c.url);
    }
    if (!manual.isEmpty()) {
        EXPECT_EQ(manual.at(0).at(0).toString(), c.url);
    }
}

// forceupgrade counts only as boolean true or the text "true" in any case; 1 and "yes" do not
// count. For upgrade, true or "true" in any case offers an automatic update and a URL offers a
// manual one. false, "False" or 1 offer nothing. A forced reply without a URL is automatic, and
// one with a URL is manual.
INSTANTIATE_TEST_SUITE_P(Flags, UpgradeFlagTest,
    ::testing::Values(UpgradeCase { "nothing", flags({}, {}), Upgrade::None, {} },
        UpgradeCase { "both_false", flags(false, false), Upgrade::None, {} },
        UpgradeCase { "upgrade_text_false_any_case", flags({}, QStringLiteral("False")), Upgrade::None, {} },
        UpgradeCase { "upgrade_number", flags({}, 1), Upgrade::None, {} },
        UpgradeCase { "offer_automatic_bool", flags({}, true), Upgrade::AutomaticOffer, {} },
        UpgradeCase { "offer_automatic_text", flags(false, QStringLiteral("TRUE")), Upgrade::AutomaticOffer, {} },
        UpgradeCase { "offer_automatic_text_lower", flags({}, QStringLiteral("true")), Upgrade::AutomaticOffer, {} },
        UpgradeCase { "offer_manual", flags({}, download), Upgrade::ManualOffer, download },
        UpgradeCase { "force_number_is_not_forced", flags(1, download), Upgrade::ManualOffer, download },
        UpgradeCase {
            "force_other_text_is_not_forced", flags(QStringLiteral("yes"), true), Upgrade::AutomaticOffer, {} },
        UpgradeCase { "forced_only", flags(true, {}), Upgrade::ForceAutomatic, {} },
        UpgradeCase {
            "forced_text_any_case_automatic", flags(QStringLiteral("tRuE"), true), Upgrade::ForceAutomatic, {} },
        UpgradeCase { "forced_upgrade_text_true", flags(true, QStringLiteral("true")), Upgrade::ForceAutomatic, {} },
        UpgradeCase { "forced_upgrade_text_false", flags(true, QStringLiteral("FALSE")), Upgrade::ForceAutomatic, {} },
        UpgradeCase { "forced_upgrade_bool_false", flags(true, false), Upgrade::ForceAutomatic, {} },
        UpgradeCase { "forced_manual", flags(QStringLiteral("true"), download), Upgrade::ForceManual, download },
        UpgradeCase { "forced_manual_upper", flags(QStringLiteral("TRUE"), download), Upgrade::ForceManual, download }),
    [](const auto& info) { return std::string(info.param.name); });

// --- update: errors, status, server list ---------------------------------------------------------

QVariantMap serverEntry(const QString& uid)
{
    // Builds one server list entry, using the uid as both its configuration ID and its name.
    return { { QStringLiteral("configuration"), uid }, { QStringLiteral("name"), uid },
        { QStringLiteral("country"), QStringLiteral("NL") }, { QStringLiteral("showmember"), true },
        { QStringLiteral("settings"), QVariantMap { { QStringLiteral("configuration"), QStringLiteral("client") } } } };
}

class UpdateTest : public QARequestTest {
protected:
    // Runs one update against the given reply; true when it completed.
    bool runUpdate(const QVariantMap& reply, QString* error = nullptr)
    {
        NetworkManagerQA::enable();
        NetworkManagerQA::post(platformUrl("/update")).returnJson(reply);
        UpdateRequest request(&network, settings.get(), nullptr);
        QSignalSpy completed(&request, &BaseRequest::completed);
        QSignalSpy failed(&request, &BaseRequest::failed);
        QSignalSpy upgrades(&request, &UpdateRequest::forceAutomaticUpgrade);
        request.execute();
        SignalWait::any({ &completed, &failed });
        EXPECT_EQ(completed.count() + failed.count(), 1);
        // The first failed() argument is the error text the tests compare.
        if (error && !failed.isEmpty()) {
            *error = failed.at(0).at(0).toString();
        }
        if (!failed.isEmpty()) {
            EXPECT_EQ(upgrades.count(), 0);
        }
        return !completed.isEmpty();
    }
};

TEST_F(UpdateTest, ServerListIsStoredOnlyFromAList)
{
    // Two entries store a list of two, which the later replies must leave alone.
    ASSERT_TRUE(runUpdate({ { QStringLiteral("configurations"),
        QVariantList { serverEntry(QStringLiteral("a")), serverEntry(QStringLiteral("b")) } } }));
    ASSERT_TRUE(settings->fetchConfigurationListModel().has_value());
    EXPECT_EQ(settings->fetchConfigurationListModel()->size(), 2u);

    // Not a list: the stored list stays, and the update still completes.
    for (const QVariant& notAList : { QVariant(QStringLiteral("x")), QVariant(QVariantMap()), QVariant() }) {
        QVariantMap reply;
        if (notAList.isValid()) {
            reply.insert(QStringLiteral("configurations"), notAList);
        }
        EXPECT_TRUE(runUpdate(reply));
        ASSERT_TRUE(settings->fetchConfigurationListModel().has_value());
        EXPECT_EQ(settings->fetchConfigurationListModel()->size(), 2u);
    }
}

TEST_F(UpdateTest, ErrorsFailAndStoreNothing)
{
    // The reply also sets status, forceupgrade and configurations, but the errors make it fail.
    // Nothing from it is stored, and the provider keeps "enabled".
    settings->storeProviderModel(ProviderModel::create(QStringLiteral("node-1"), QStringLiteral("enabled")));
    QString error;
    EXPECT_FALSE(runUpdate(
        { { QStringLiteral("errors"),
              QVariantList { QVariantMap { { QStringLiteral("message"), QStringLiteral("One") } },
                  QVariantMap { { QStringLiteral("message"), QStringLiteral("One") } },
                  QVariantMap { { QStringLiteral("message"), QStringLiteral("Two") } } } },
            { QStringLiteral("status"), QStringLiteral("disabled") }, { QStringLiteral("forceupgrade"), true },
            { QStringLiteral("configurations"), QVariantList { serverEntry(QStringLiteral("a")) } } },
        &error));
    // Repeated entries are reported once.
    EXPECT_EQ(error, QStringLiteral("One\nTwo"));
    EXPECT_FALSE(settings->fetchConfigurationListModel().has_value());
    EXPECT_EQ(settings->fetchProviderModel()->getStatus(), QStringLiteral("enabled"));

    // An errors entry without a message key gives the generic parse error instead.
    EXPECT_FALSE(runUpdate({ { QStringLiteral("errors"),
                               QVariantList { QVariantMap { { QStringLiteral("error"), QStringLiteral("e") } } } } },
        &error));
    EXPECT_EQ(error, QStringLiteral("Cannot parse server response"));
}

TEST_F(UpdateTest, ProviderStatusUpdatesAStoredRegistrationOnly)
{
    // A status without a stored registration creates none.
    EXPECT_TRUE(runUpdate({ { QStringLiteral("status"), QStringLiteral("disabled") } }));
    EXPECT_FALSE(settings->fetchProviderModel().has_value());

    settings->storeProviderModel(ProviderModel::create(QStringLiteral("node-1"), QStringLiteral("enabled")));
    // With a registration stored, "DISABLED" replaces the status lower-cased and the node ID is
    // kept.
    EXPECT_TRUE(runUpdate({ { QStringLiteral("status"), QStringLiteral("DISABLED") } }));
    ASSERT_TRUE(settings->fetchProviderModel().has_value());
    EXPECT_EQ(settings->fetchProviderModel()->getNodeID(), QStringLiteral("node-1"));
    EXPECT_EQ(settings->fetchProviderModel()->getStatus(), QStringLiteral("disabled"));
    EXPECT_FALSE(settings->fetchProviderModel()->isEnabled());

    // An empty status does not wipe the registration.
    EXPECT_TRUE(runUpdate({ { QStringLiteral("status"), QString() } }));
    ASSERT_TRUE(settings->fetchProviderModel().has_value());
    EXPECT_EQ(settings->fetchProviderModel()->getStatus(), QStringLiteral("disabled"));

    // A reply without a status key also leaves the stored status as it was.
    EXPECT_TRUE(runUpdate({}));
    EXPECT_EQ(settings->fetchProviderModel()->getStatus(), QStringLiteral("disabled"));
}

// --- provisioning -----------------------------------------------------------------------------

TEST_F(QARequestTest, ProvisioningStoresTheRegistrationOnce)
{
    struct Case {
        const char* name;
        QVariantMap reply;
        bool stored;
    };
    // Missing node, missing status and empty status each fail with the parse error; only node plus
    // status is stored.
    const Case cases[] = {
        { "no_node", { { QStringLiteral("status"), QStringLiteral("enabled") } }, false },
        { "no_status", { { QStringLiteral("node"), QStringLiteral("n-1") } }, false },
        { "empty_status",
            { { QStringLiteral("node"), QStringLiteral("n-1") }, { QStringLiteral("status"), QString() } }, false },
        { "node_and_status",
            { { QStringLiteral("node"), QStringLiteral("n-1") },
                { QStringLiteral("status"), QStringLiteral("Enabled") } },
            true },
    };
    for (const Case& c : cases) {
        NetworkManagerQA::enable();
        // Matches only a request without a node parameter, as nothing is registered yet.
        NetworkManagerQA::postOnce(platformUrl("/provision")).withoutParam(QStringLiteral("node")).returnJson(c.reply);
        ProvisionRequest request(&network, settings.get(), nullptr);
        QSignalSpy completed(&request, &BaseRequest::completed);
        QSignalSpy failed(&request, &BaseRequest::failed);
        request.execute();
        ASSERT_TRUE(SignalWait::any({ &completed, &failed })) << c.name;
        EXPECT_EQ(completed.count(), c.stored ? 1 : 0) << c.name;
        if (!c.stored) {
            ASSERT_EQ(failed.count(), 1) << c.name;
            EXPECT_EQ(failed.at(0).at(0).toString(), QStringLiteral("Cannot parse server response"));
            EXPECT_FALSE(settings->fetchProviderModel().has_value()) << c.name;
        }
    }
    ASSERT_TRUE(settings->fetchProviderModel().has_value());
    EXPECT_EQ(settings->fetchProviderModel()->getNodeID(), QStringLiteral("n-1"));
    // "Enabled" in the reply is stored as "enabled".
    EXPECT_EQ(settings->fetchProviderModel()->getStatus(), QStringLiteral("enabled"));

    // Registered: no second call (no mock is left to answer one).
    NetworkManagerQA::enable();
    ProvisionRequest again(&network, settings.get(), nullptr);
    QSignalSpy completed(&again, &BaseRequest::completed);
    // No request is sent once registered; completed() comes later from the event loop, not during
    // execute().
    again.execute();
    EXPECT_EQ(completed.count(), 0);
    EXPECT_TRUE(completed.wait());
}

// --- rating --------------------------------------------------------------------------------------

TEST_F(QARequestTest, RatingSendsItsParametersAndTheMessageOnlyWhenSet)
{
    // The first mock answers the rating -2 with its message. The second answers only a rating of 5
    // sent with no message parameter.
    NetworkManagerQA::postOnce(platformUrl("/review"))
        .setParams({ { QStringLiteral("configuration"), QStringLiteral("ams-1") },
            { QStringLiteral("ipaddress"), QStringLiteral("127.0.0.1") },
            { QStringLiteral("rating"), QStringLiteral("-2") }, { QStringLiteral("message"), QStringLiteral("slow") } })
        .returnJson({});
    NetworkManagerQA::postOnce(platformUrl("/review"))
        .withParam(QStringLiteral("rating"), QStringLiteral("5"))
        .withoutParam(QStringLiteral("message"))
        .returnJson({});
    // The empty message of the second rating must leave the message parameter out of the request.
    const std::pair<int, QString> ratings[] = { { -2, QStringLiteral("slow") }, { 5, QString() } };
    for (const auto& [rating, message] : ratings) {
        VPNRatingRequest request(
            &network, settings.get(), QStringLiteral("ams-1"), QStringLiteral("127.0.0.1"), rating, message, nullptr);
        QSignalSpy completed(&request, &BaseRequest::completed);
        request.execute();
        EXPECT_TRUE(completed.wait()) << rating;
    }
    // Both one-shot mocks were used up, so each request matched the mock meant for it.
    EXPECT_TRUE(NetworkManagerQA::requests.empty());
}

// --- notifications ----------------------------------------------------------------------------

QVariantMap notification(const QString& uid, const QString& title, const QVariantList& actions,
    const QString& published = QStringLiteral("2024-01-01 00:00:00"),
    const QString& expiration = QStringLiteral("2030-01-02 03:04:05"))
{
    // Builds a notification entry. The default dates are ones the parser reads; a test passes
    // other text to make an entry fail.
    return { { QStringLiteral("notification"), uid }, { QStringLiteral("title"), title },
        { QStringLiteral("message"), QStringLiteral("Text") }, { QStringLiteral("published"), published },
        { QStringLiteral("expiration"), expiration }, { QStringLiteral("actions"), actions } };
}

// A single action whose title is OK and whose action is close.
const QVariantList closeAction { QVariantMap {
    { QStringLiteral("title"), QStringLiteral("OK") }, { QStringLiteral("action"), QStringLiteral("close") } } };

TEST_F(QARequestTest, NotificationsReplaceTheListKeepingShownFlags)
{
    const TimePoint old = timePointFromSeconds(1700000000);
    // The store holds "seen" and "gone", both already shown, before the reply arrives.
    settings->storeNotificationListModel(std::vector<NotificationModel> {
        *NotificationModel::create(QStringLiteral("seen"), true, old, old, old, QStringLiteral("Old"),
            QStringLiteral("Old"), { *NotificationActionModel::create(QStringLiteral("OK"), QStringLiteral("close")) }),
        *NotificationModel::create(QStringLiteral("gone"), true, old, old, old, QStringLiteral("Gone"),
            QStringLiteral("Gone"),
            { *NotificationActionModel::create(QStringLiteral("OK"), QStringLiteral("close")) }) });

    // The reply holds "seen" with a new title, "new" twice, an entry with no actions and one whose
    // published date is not a date.
    NetworkManagerQA::post(accountUrl("/notifications"))
        .returnJson({ { QStringLiteral("notifications"),
            QVariantList { notification(QStringLiteral("seen"), QStringLiteral("Seen again"), closeAction),
                notification(QStringLiteral("new"), QStringLiteral("New"), closeAction),
                notification(QStringLiteral("new"), QStringLiteral("Repeated"), closeAction),
                notification(QStringLiteral("no-actions"), QStringLiteral("X"), {}),
                notification(
                    QStringLiteral("bad-date"), QStringLiteral("X"), closeAction, QStringLiteral("yesterday")) } } });
    NotificationsRequest request(&network, settings.get(), nullptr);
    // The retrieved date is fixed when the request is built, before execute(), and new entries are
    // stored with it.
    const TimePoint retrieved = request.getRetrievedDate();
    QSignalSpy completed(&request, &BaseRequest::completed);
    QSignalSpy changed(settings.get(), &SettingsManager::notificationListModelChanged);
    request.execute();
    ASSERT_TRUE(completed.wait());
    EXPECT_EQ(changed.count(), 1);

    const auto stored = settings->fetchNotificationListModel();
    ASSERT_TRUE(stored.has_value());
    // Two remain. "gone" is not in the reply, the repeated "new" keeps its first title, and the
    // entries with no actions or an unreadable date are dropped.
    ASSERT_EQ(stored->size(), 2u);
    EXPECT_EQ(stored->at(0).getUid(), QStringLiteral("seen"));
    // "seen" keeps its shown flag while taking the reply's new title.
    EXPECT_TRUE(stored->at(0).getWasShown());
    EXPECT_EQ(stored->at(0).getTitle(), QStringLiteral("Seen again"));
    EXPECT_EQ(stored->at(1).getUid(), QStringLiteral("new"));
    EXPECT_EQ(stored->at(1).getTitle(), QStringLiteral("New"));
    EXPECT_FALSE(stored->at(1).getWasShown());
    EXPECT_EQ(stored->at(1).getRetrievedDate(), retrieved);
    // The dates are read as UTC. 2030-01-01 is 1893456000; adding 86400 and 3 h 4 min 5 s (11045
    // s) gives 1893553445. 2024-01-01 00:00:00 is 1704067200.
    EXPECT_EQ(secondsSinceEpoch(stored->at(1).getExpirationDate()), 1893553445);
    EXPECT_EQ(secondsSinceEpoch(stored->at(1).getPublishedDate()), 1704067200);
}

// --- platform links ---------------------------------------------------------------------------

class PlatformLinksTest : public QARequestTest {
protected:
    // Each test starts from an empty icon directory, so the file counts at the end see only what
    // the request wrote.
    void SetUp() override
    {
        QARequestTest::SetUp();
        QDir(PlatformLinksRequest::iconDirectory()).removeRecursively();
        // The test stops if the directory cannot be made, because every file check below depends
        // on it.
        ASSERT_TRUE(QDir().mkpath(PlatformLinksRequest::iconDirectory()));
    }
    void TearDown() override
    {
        // Cleared before the base TearDown resets the settings.
        QDir(PlatformLinksRequest::iconDirectory()).removeRecursively();
        QARequestTest::TearDown();
    }

    // Writes content to a file of that name in the icon directory and returns its full path, to
    // seed icons that stored links point to.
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
        // A lasting post() mock, not a one-shot one, so it is still queued after it answers.
        NetworkManagerQA::post(platformUrl("/platformsbar")).returnJson(reply);
        PlatformLinksRequest request(&network, settings.get(), nullptr);
        QSignalSpy changed(settings.get(), &SettingsManager::platformLinksListModelChanged);
        QSignalSpy completed(&request, &BaseRequest::completed);
        QSignalSpy failed(&request, &BaseRequest::failed);
        request.execute();
        ASSERT_TRUE(changed.wait());
        // Delivers any signal queued behind the store change, so the counts below are final.
        QCoreApplication::processEvents();
        EXPECT_EQ(changed.count(), 1);
        // A finished run emits neither completed() nor failed(); only the store write marks its
        // end.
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

TEST_F(PlatformLinksTest, KnownIconsAreReusedWithoutDownload)
{
    const QString stored = iconFile(QStringLiteral("stored-a.png"));
    const QString unused = iconFile(QStringLiteral("stored-old.png"));
    // Android uses iconA at stored-a.png, and Old has a file that the new reply will not mention.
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
    // The second "Android" entry is not kept, and the two links left share the existing file for
    // iconA.
    ASSERT_EQ(list->getLinks().size(), 2u);
    for (const auto& stored_link : list->getLinks()) {
        EXPECT_EQ(stored_link.getIconFile(), stored);
        EXPECT_EQ(stored_link.getIconUrl(), iconA);
    }
    EXPECT_TRUE(QFile::exists(stored));
    // The icon no link uses any more is deleted.
    EXPECT_FALSE(QFile::exists(unused));
}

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

    // Four of the six entries are stored as links, with Android first; only Android got an icon
    // file.
    const auto list = settings->fetchPlatformLinksListModel();
    ASSERT_TRUE(list.has_value());
    ASSERT_EQ(list->getLinks().size(), 4u);
    const PlatformLinkModel& android = list->getLinks().at(0);
    ASSERT_TRUE(android.getIconFile().has_value());
    const QFileInfo file(*android.getIconFile());
    // The file sits directly in the icon directory and keeps the .png suffix of its URL.
    EXPECT_EQ(file.absolutePath(), QDir(PlatformLinksRequest::iconDirectory()).absolutePath());
    EXPECT_EQ(file.suffix(), QStringLiteral("png"));
    QFile content(file.absoluteFilePath());
    ASSERT_TRUE(content.open(QIODevice::ReadOnly));
    EXPECT_EQ(content.readAll(), QByteArray("PNG bytes"));

    // Links 1 to 3 have no file but keep their icon URL, so a failed or skipped download does not
    // drop the link.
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
    // QUrl's default tolerant mode encodes the space, and the mock is registered under that same
    // parsed form.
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

TEST_F(PlatformLinksTest, ReplyWithoutAListStoresAListWithoutLinks)
{
    const QString stored = iconFile(QStringLiteral("stored-a.png"));
    settings->storePlatformLinksListModel(PlatformLinksListModel::create(timePointFromSeconds(1700000000),
        { *PlatformLinkModel::create(
            QStringLiteral("Android"), iconA, stored, QStringLiteral("https://example.test/a")) }));
    // A non-list "platforms" value stores a list with no links, and the icon it no longer uses is
    // deleted.
    run({ { QStringLiteral("platforms"), QStringLiteral("none") } });
    const auto list = settings->fetchPlatformLinksListModel();
    ASSERT_TRUE(list.has_value());
    EXPECT_TRUE(list->getLinks().empty());
    EXPECT_FALSE(QFile::exists(stored));
}

TEST_F(PlatformLinksTest, TransportFailureFails)
{
    NetworkManagerQA::post(platformUrl("/platformsbar")).returnError(403);
    PlatformLinksRequest request(&network, settings.get(), nullptr);
    QSignalSpy failed(&request, &BaseRequest::failed);
    request.execute();
    ASSERT_TRUE(failed.wait());
    // A transport error reaches failed() with the HTTP status in its text.
    EXPECT_EQ(failed.at(0).at(0).toString(), QStringLiteral("HTTP Status: 403"));
}

// --- review prompt schedule ---------------------------------------------------------------------

using ReviewState = ReviewStateModel::State;

// Describes one schedule step: the prior state, the operation, and the expected state, delay and
// alert.
struct ReviewCase {
    const char* name;
    std::function<void(ReviewRequest&)> operation;
    // nullopt means nothing is stored before the operation.
    std::optional<ReviewState> before;
    // The state afterwards; for waiting states the time is checked against now + delay.
    enum Kind { Unchanged, NoneStored, First, Second, Done } after;
    // Read only for the First and Second outcomes.
    std::chrono::seconds delay { 0 };
    bool alert = false;
};

// past is before any run and farFuture after it, so a wait is clearly due or clearly not due.
const TimePoint past = timePointFromSeconds(1000000000);
const TimePoint farFuture = timePointFromSeconds(4000000000);

ReviewState first(TimePoint time)
{
    return *ReviewStateModelWaitForFirstNotification::create(time);
}
ReviewState second(TimePoint time)
{
    return *ReviewStateModelWaitForSecondNotification::create(time);
}
ReviewState done()
{
    return *ReviewStateModelDone::create();
}

class ReviewScheduleTest : public QARequestTest, public ::testing::WithParamInterface<ReviewCase> { };

TEST_P(ReviewScheduleTest, MovesAsScheduled)
{
    const ReviewCase& c = GetParam();
    if (c.before) {
        // Stored before the change spy exists, so this write is not counted.
        settings->storeReviewStateModel(ReviewStateModel::create(*c.before));
    }
    ReviewRequest review(settings.get());
    QSignalSpy alert(&review, &ReviewRequest::showAlert);
    QSignalSpy changed(settings.get(), &SettingsManager::reviewStateModelChanged);
    // start and end bracket the operation; the new time must lie between start + delay and end +
    // delay.
    const TimePoint start = currentTimePoint();
    c.operation(review);
    const TimePoint end = currentTimePoint();
    EXPECT_EQ(alert.count(), c.alert ? 1 : 0);

    const auto stored = settings->fetchReviewStateModel();
    switch (c.after) {
    case ReviewCase::Unchanged:
        // Unchanged also means that nothing was written to the store.
        EXPECT_EQ(changed.count(), 0);
        EXPECT_EQ(stored.has_value(), c.before.has_value());
        if (stored) {
            EXPECT_EQ(stored->getState(), *c.before);
        }
        return;
    case ReviewCase::NoneStored:
        EXPECT_FALSE(stored.has_value());
        return;
    case ReviewCase::Done:
        ASSERT_TRUE(stored.has_value());
        EXPECT_TRUE(std::holds_alternative<ReviewStateModelDone>(stored->getState()));
        return;
    case ReviewCase::First:
    case ReviewCase::Second: {
        ASSERT_TRUE(stored.has_value());
        TimePoint next;
        if (c.after == ReviewCase::First) {
            ASSERT_TRUE(std::holds_alternative<ReviewStateModelWaitForFirstNotification>(stored->getState()));
            next = std::get<ReviewStateModelWaitForFirstNotification>(stored->getState()).getNextNotification();
        } else {
            ASSERT_TRUE(std::holds_alternative<ReviewStateModelWaitForSecondNotification>(stored->getState()));
            next = std::get<ReviewStateModelWaitForSecondNotification>(stored->getState()).getNextNotification();
        }
        // Counted from now, not from the old time.
        EXPECT_GE(next, start + c.delay);
        EXPECT_LE(next, end + c.delay);
        return;
    }
    }
}

const auto checkState = [](ReviewRequest& r) { r.checkState(); };
const auto laterUsed = [](ReviewRequest& r) { r.laterUsed(); };
const auto neverUsed = [](ReviewRequest& r) { r.neverUsed(); };
const auto reviewUsed = [](ReviewRequest& r) { r.reviewUsed(); };
// For example, days(60) is 60 × 86400 = 5184000 seconds.
constexpr std::chrono::seconds days(int n)
{
    return std::chrono::seconds(n * 86400);
}

// A check with nothing stored schedules the first prompt in ten days, and a due wait alerts
// without a change. Later re-arms the same wait seven days from now. Never moves first to second
// in sixty days, then second to done. Review ends the schedule from any state.
INSTANTIATE_TEST_SUITE_P(Schedule, ReviewScheduleTest,
    ::testing::Values(
        ReviewCase { "check_none_schedules_first", checkState, std::nullopt, ReviewCase::First, days(10) },
        ReviewCase { "check_first_due", checkState, first(past), ReviewCase::Unchanged, {}, true },
        ReviewCase { "check_first_not_due", checkState, first(farFuture), ReviewCase::Unchanged },
        ReviewCase { "check_second_due", checkState, second(past), ReviewCase::Unchanged, {}, true },
        ReviewCase { "check_second_not_due", checkState, second(farFuture), ReviewCase::Unchanged },
        ReviewCase { "check_done", checkState, done(), ReviewCase::Unchanged },
        ReviewCase { "later_first_from_now", laterUsed, first(farFuture), ReviewCase::First, days(7) },
        ReviewCase { "later_second_from_now", laterUsed, second(past), ReviewCase::Second, days(7) },
        ReviewCase { "later_done", laterUsed, done(), ReviewCase::Unchanged },
        ReviewCase { "later_none", laterUsed, std::nullopt, ReviewCase::NoneStored },
        ReviewCase { "never_first_schedules_second", neverUsed, first(past), ReviewCase::Second, days(60) },
        ReviewCase { "never_second_ends", neverUsed, second(past), ReviewCase::Done },
        ReviewCase { "never_done", neverUsed, done(), ReviewCase::Unchanged },
        ReviewCase { "never_none", neverUsed, std::nullopt, ReviewCase::NoneStored },
        ReviewCase { "review_first", reviewUsed, first(farFuture), ReviewCase::Done },
        ReviewCase { "review_none", reviewUsed, std::nullopt, ReviewCase::Done }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
