// A rating of a server, sent with its parameters.
#include "requests/VPNRatingRequest.h"

#include "QARequestTest.h"

namespace {

class VPNRatingRequestTest : public QARequestTest { };

TEST_F(VPNRatingRequestTest, RatingSendsItsParametersAndTheMessageOnlyWhenSet)
{
    // The first request must carry every parameter, with the rating sent as its decimal text "-2"
    // and the message "slow".
    NetworkManagerQA::postOnce(platformUrl("/review"))
        .setParams({ { QStringLiteral("configuration"), QStringLiteral("ams-1") },
            { QStringLiteral("ipaddress"), QStringLiteral("127.0.0.1") },
            { QStringLiteral("rating"), QStringLiteral("-2") }, { QStringLiteral("message"), QStringLiteral("slow") } })
        .returnJson({});
    // The second request is checked only for rating "5" and for having no message parameter, since
    // its message is an empty QString.
    NetworkManagerQA::postOnce(platformUrl("/review"))
        .withParam(QStringLiteral("rating"), QStringLiteral("5"))
        .withoutParam(QStringLiteral("message"))
        .returnJson({});
    // Each request is answered by one of the postOnce expectations above, so both must be matched
    // for the loop to finish.
    const std::pair<int, QString> ratings[] = { { -2, QStringLiteral("slow") }, { 5, QString() } };
    for (const auto& [rating, message] : ratings) {
        VPNRatingRequest request(
            &network, settings.get(), QStringLiteral("ams-1"), QStringLiteral("127.0.0.1"), rating, message, nullptr);
        QSignalSpy completed(&request, &BaseRequest::completed);
        request.execute();
        EXPECT_TRUE(completed.wait()) << rating;
    }
    // Both one-shot expectations were used up, so each request reached the endpoint exactly once.
    EXPECT_TRUE(NetworkManagerQA::requests.empty());
}

} // namespace
