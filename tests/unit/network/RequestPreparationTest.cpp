// What a real exchange sends, without sending it: form encoding, order, GET query vs POST body and
// the fixed headers.
#include "models/ProviderModel.h"
#include "network/NetworkManager.h"

#include <QSslConfiguration>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace {

// Base address with no query of its own, so the POST test can compare the prepared URL to it
// unchanged and the GET test can see exactly which query was appended.
const QUrl base(QStringLiteral("https://api.example.test/v1/login"));

// Inserted out of order on purpose; a QMap sorts them.
NetworkManager::StringMap unorderedParams()
{
    NetworkManager::StringMap params;
    params.insert(QStringLiteral("zeta"), QStringLiteral("26"));
    params.insert(QStringLiteral("alpha"), QStringLiteral("1"));
    params.insert(QStringLiteral("mid"), QStringLiteral("13"));
    return params;
}

TEST(RequestPreparationTest, PostSendsTheFormAsBodyInAscendingKeyOrder)
{
    // The empty braces are the extra headers. With isPost true the URL must stay exactly base
    // while the sorted form goes into the body, so any change of order or separator breaks the
    // byte comparison.
    const auto prepared = NetworkManager::prepare(true, base, {}, unorderedParams());
    EXPECT_EQ(prepared.request.url(), base);
    EXPECT_EQ(prepared.body, QByteArray("alpha=1&mid=13&zeta=26"));
}

TEST(RequestPreparationTest, GetPutsTheFormIntoTheQueryAndSendsNoBody)
{
    const auto prepared = NetworkManager::prepare(false, base, {}, unorderedParams());
    // Compared in fully encoded form, so the query text is checked byte for byte and not after
    // decoding.
    EXPECT_EQ(prepared.request.url().toString(QUrl::FullyEncoded),
        QStringLiteral("https://api.example.test/v1/login?alpha=1&mid=13&zeta=26"));
    EXPECT_TRUE(prepared.body.isEmpty());
}

TEST(RequestPreparationTest, GetWithoutParametersKeepsTheUrl)
{
    const auto prepared = NetworkManager::prepare(false, base, {}, {});
    // Equality with base means no query at all was added, not even an empty one after a bare
    // question mark.
    EXPECT_EQ(prepared.request.url(), base);
}

TEST(RequestPreparationTest, GetWithoutParametersKeepsTheQueryOfItsUrl)
{
    // The existing query lists v before size, which is not ascending, so the expected string also
    // shows it is kept as it stands rather than rebuilt and sorted.
    const QUrl icon(QStringLiteral("https://cdn.example.test/icons/icon.png?v=3&size=2x"));
    const auto prepared = NetworkManager::prepare(false, icon, {}, {});
    EXPECT_EQ(prepared.request.url().toString(QUrl::FullyEncoded),
        QStringLiteral("https://cdn.example.test/icons/icon.png?v=3&size=2x"));
}

TEST(RequestPreparationTest, BothMethodsCarryTheFixedHeaders)
{
    // Each expectation is tagged with isPost, printed as 1 or 0, to tell which method failed.
    for (const bool isPost : { true, false }) {
        const auto prepared = NetworkManager::prepare(
            isPost, base, { { QStringLiteral("X-Extra"), QStringLiteral("é") } }, unorderedParams());
        const QNetworkRequest& request = prepared.request;
        // The form content type is expected even for GET, which sends no body.
        EXPECT_EQ(request.rawHeader("Content-Type"), QByteArray("application/x-www-form-urlencoded")) << isPost;
        EXPECT_EQ(request.rawHeader("User-Agent"), QByteArray("Lumenharbor/2.21.0 (linux)")) << isPost;
        EXPECT_EQ(request.rawHeader("X-Extra"), QStringLiteral("é").toUtf8()) << isPost;
        // The platform's configuration, verification included.
        EXPECT_EQ(request.sslConfiguration(), QSslConfiguration::defaultConfiguration()) << isPost;
        EXPECT_NE(request.sslConfiguration().peerVerifyMode(), QSslSocket::VerifyNone) << isPost;
    }
    // The literal checked above and the value built from ProviderModel::version and platform must
    // agree, so changing either one breaks this test.
    EXPECT_EQ(NetworkManager::userAgent(),
        QStringLiteral("Lumenharbor/%1 (%2)").arg(ProviderModel::version, ProviderModel::platform));
}

// Values that a naive form encoder changes: '+' read back as a space, "%41" read as 'A', the
// delimiters and non-ASCII text.
TEST(RequestPreparationTest, ValuesSurviveFormDecoding)
{
    // Covers a key containing a space and an empty value, next to a password with '+', a percent
    // sequence, the delimiters & = ; / ? # and non-ASCII characters.
    const NetworkManager::StringMap params { { QStringLiteral("password"), QStringLiteral("a+b %41&c=d;é€/?#") },
        { QStringLiteral("k y"), QStringLiteral("") } };
    for (const bool isPost : { true, false }) {
        const auto prepared = NetworkManager::prepare(isPost, base, {}, params);
        const QString encoded
            = isPost ? QString::fromUtf8(prepared.body) : prepared.request.url().query(QUrl::FullyEncoded);
        // No '+' may appear at all: a literal '+' must be percent-encoded and a space must not be
        // written as '+', since a form reader would turn either back into a space.
        EXPECT_FALSE(encoded.contains(QLatin1Char('+'))) << encoded.toStdString();
        // Decode the way a form reader does: '+' is a space, then percent-decoding.
        QUrlQuery decoded(encoded);
        QMap<QString, QString> roundTrip;
        for (const auto& item : decoded.queryItems(QUrl::FullyDecoded)) {
            roundTrip.insert(item.first, item.second);
        }
        // Comparing whole maps also checks that no pair was split or merged by an unescaped '&' or
        // '='.
        EXPECT_EQ(roundTrip, params) << encoded.toStdString();
    }
}

} // namespace
