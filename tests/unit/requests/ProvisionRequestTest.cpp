// Provisioning stores the registration once.
#include "requests/ProvisionRequest.h"

#include "QARequestTest.h"

namespace {

class ProvisionRequestTest : public QARequestTest { };

// The three incomplete replies each fail and store nothing. Only the last, with a node and a
// non-empty status, is stored.
TEST_F(ProvisionRequestTest, ProvisioningStoresTheRegistrationOnce)
{
    struct Case {
        const char* name;
        QVariantMap reply;
        bool stored;
    };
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
        // withoutParam("node") makes this mock answer only a request that carries no node
        // parameter, as nothing is registered yet.
        NetworkManagerQA::postOnce(platformUrl("/provision")).withoutParam(QStringLiteral("node")).returnJson(c.reply);
        ProvisionRequest request(&network, settings.get(), nullptr);
        QSignalSpy completed(&request, &BaseRequest::completed);
        QSignalSpy failed(&request, &BaseRequest::failed);
        request.execute();
        ASSERT_TRUE(SignalWait::any({ &completed, &failed })) << c.name;
        // Every case ends in exactly one of the two signals: completed() for the stored case and
        // failed() for the rest.
        EXPECT_EQ(completed.count(), c.stored ? 1 : 0) << c.name;
        if (!c.stored) {
            ASSERT_EQ(failed.count(), 1) << c.name;
            EXPECT_EQ(failed.at(0).at(0).toString(), QStringLiteral("Cannot parse server response"));
            EXPECT_FALSE(settings->fetchProviderModel().has_value()) << c.name;
        }
    }
    ASSERT_TRUE(settings->fetchProviderModel().has_value());
    EXPECT_EQ(settings->fetchProviderModel()->getNodeID(), QStringLiteral("n-1"));
    // The reply's "Enabled" is stored lower-cased.
    EXPECT_EQ(settings->fetchProviderModel()->getStatus(), QStringLiteral("enabled"));

    // Registered: no second call (no mock is left to answer one).
    NetworkManagerQA::enable();
    ProvisionRequest again(&network, settings.get(), nullptr);
    QSignalSpy completed(&again, &BaseRequest::completed);
    // With a registration stored, no request goes out. completed() is not emitted during execute()
    // but arrives later from the event loop, as wait() shows.
    again.execute();
    EXPECT_EQ(completed.count(), 0);
    EXPECT_TRUE(completed.wait());
}

} // namespace
