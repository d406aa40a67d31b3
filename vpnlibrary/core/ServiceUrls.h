#pragma once

#include <QUrl>

// Base URLs of the service. Each may be replaced at run time through its environment variable
// (LUMENHARBOR_ACCOUNT_API, LUMENHARBOR_PLATFORM_API, LUMENHARBOR_WEBSITE), which is how the
// bundled stand-in service and the tests point the client elsewhere.
class ServiceUrls {
public:
    static QUrl accountApi();
    static QUrl platformApi();
    static QUrl website();

private:
    static QUrl fromEnvironment(const char* variable, const char* fallback);
};
