// The update check: its errors, the provider status and the stored server list.
#include "requests/UpdateRequest.h"

#include "QARequestTest.h"

namespace {

// Builds one minimal server entry whose configuration and name are both the given uid, so calls
// with different uids give distinct entries.
QVariantMap serverEntry(const QString& uid)
{
    return { { QStringLiteral("configuration"), uid }, { QStringLiteral("name"), uid },
        { QStringLiteral("country"), QStringLiteral("NL") }, { QStringLiteral("showmember"), true },
        { QStringLiteral("settings"), QVariantMap { { QStringLiteral("configuration"), QStringLiteral("client") } } } };
}

// The tests share one fixture's settings, so what one runUpdate call stores is seen by the next
// call in the same test.
class UpdateTest : public QARequestTest {
protected:
    // Runs one update against the given reply; true when it completed.
    bool runUpdate(const QVariantMap& reply, QString* error = nullptr)
    {
        NetworkManagerQA::enable();
        // The reply is registered before the request is built, so execute receives this reply.
        NetworkManagerQA::post(platformUrl("/update")).returnJson(reply);
        UpdateRequest request(&network, settings.get(), nullptr);
        QSignalSpy completed(&request, &BaseRequest::completed);
        QSignalSpy failed(&request, &BaseRequest::failed);
        QSignalSpy upgrades(&request, &UpdateRequest::forceAutomaticUpgrade);
        request.execute();
        // Waits for either signal; the following check fails the test if both or neither fired.
        SignalWait::any({ &completed, &failed });
        EXPECT_EQ(completed.count() + failed.count(), 1);
        if (error && !failed.isEmpty()) {
            *error = failed.at(0).at(0).toString();
        }
        // A failed update must not also ask for a forced upgrade, even when the reply carries
        // forceupgrade true, as in the errors test.
        if (!failed.isEmpty()) {
            EXPECT_EQ(upgrades.count(), 0);
        }
        return !completed.isEmpty();
    }
};

TEST_F(UpdateTest, ServerListIsStoredOnlyFromAList)
{
    ASSERT_TRUE(runUpdate({ { QStringLiteral("configurations"),
        QVariantList { serverEntry(QStringLiteral("a")), serverEntry(QStringLiteral("b")) } } }));
    ASSERT_TRUE(settings->fetchConfigurationListModel().has_value());
    // One entry is stored for each of the two list items, a and b.
    EXPECT_EQ(settings->fetchConfigurationListModel()->size(), 2u);

    // Not a list: the stored list stays, and the update still completes.
    for (const QVariant& notAList : { QVariant(QStringLiteral("x")), QVariant(QVariantMap()), QVariant() }) {
        QVariantMap reply;
        // The invalid QVariant means the reply has no configurations key at all, rather than a key
        // holding an invalid value.
        if (notAList.isValid()) {
            reply.insert(QStringLiteral("configurations"), notAList);
        }
        // Each of the three replies still completes and leaves the two entries stored by the first
        // run.
        EXPECT_TRUE(runUpdate(reply));
        ASSERT_TRUE(settings->fetchConfigurationListModel().has_value());
        EXPECT_EQ(settings->fetchConfigurationListModel()->size(), 2u);
    }
}

TEST_F(UpdateTest, ErrorsFailAndStoreNothing)
{
    // This registration is stored first so the later status check can show that a failing reply
    // left it unchanged.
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
    // The failing reply also held a configurations list and the status disabled, yet neither is
    // stored.
    EXPECT_FALSE(settings->fetchConfigurationListModel().has_value());
    EXPECT_EQ(settings->fetchProviderModel()->getStatus(), QStringLiteral("enabled"));

    // This errors entry has no message key, so no text can be taken from it.
    EXPECT_FALSE(runUpdate({ { QStringLiteral("errors"),
                               QVariantList { QVariantMap { { QStringLiteral("error"), QStringLiteral("e") } } } } },
        &error));
    // Without a message, the request reports this generic parse error.
    EXPECT_EQ(error, QStringLiteral("Cannot parse server response"));
}

TEST_F(UpdateTest, ProviderStatusUpdatesAStoredRegistrationOnly)
{
    // With no registration stored, a status alone does not create one.
    EXPECT_TRUE(runUpdate({ { QStringLiteral("status"), QStringLiteral("disabled") } }));
    EXPECT_FALSE(settings->fetchProviderModel().has_value());

    settings->storeProviderModel(ProviderModel::create(QStringLiteral("node-1"), QStringLiteral("enabled")));
    // The status is sent in upper case but read back in lower case, and the stored node ID is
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

    // An empty reply completes and leaves the stored status as it was.
    EXPECT_TRUE(runUpdate({}));
    EXPECT_EQ(settings->fetchProviderModel()->getStatus(), QStringLiteral("disabled"));
}

} // namespace
