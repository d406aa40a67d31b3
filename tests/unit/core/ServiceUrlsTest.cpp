/*
 * Each service URL getter reads its environment variable. It returns the build's built-in address
 * when that variable is unset, empty, blank, unparsable, or only a scheme.
 */
#include "core/ServiceUrls.h"
#include "BuildConfig.h"

#include <gtest/gtest.h>

struct UrlCase {
    const char* name;
    const char* variable;
    QUrl (*get)();
    const char* fallback;
};

class ServiceUrlsTest : public ::testing::TestWithParam<UrlCase> {
protected:
    // Unsets the variable even after a failure, so later tests get the built-in address.
    void TearDown() override { qunsetenv(GetParam().variable); }
};

TEST_P(ServiceUrlsTest, EnvironmentOverridesBuiltInUrl)
{
    const UrlCase& c = GetParam();
    qunsetenv(c.variable);
    EXPECT_EQ(c.get(), QUrl(QString::fromLatin1(c.fallback)));

    // A loopback address with a port and path is taken whole.
    qputenv(c.variable, "https://127.0.0.1:8443/base");
    EXPECT_EQ(c.get(), QUrl(QStringLiteral("https://127.0.0.1:8443/base")));

    // Nonsense falls back to the built-in address.
    for (const char* bad : { "", "   ", "not a url", "https://" }) {
        qputenv(c.variable, bad);
        EXPECT_EQ(c.get(), QUrl(QString::fromLatin1(c.fallback))) << bad;
    }
}

INSTANTIATE_TEST_SUITE_P(Urls, ServiceUrlsTest,
    ::testing::Values(
        UrlCase { "account", "LUMENHARBOR_ACCOUNT_API", &ServiceUrls::accountApi, BuildConfig::accountApiUrl },
        UrlCase { "platform", "LUMENHARBOR_PLATFORM_API", &ServiceUrls::platformApi, BuildConfig::platformApiUrl },
        UrlCase { "website", "LUMENHARBOR_WEBSITE", &ServiceUrls::website, BuildConfig::websiteUrl }),
    [](const auto& info) { return std::string(info.param.name); });
