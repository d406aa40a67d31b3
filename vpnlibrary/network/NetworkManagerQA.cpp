/*
 * Holds the process-wide mock registry that NetworkManager consults while enabled. Tests call
 * post/get, or their Once variants, to append a RequestMock. They then refine it through chained
 * with.../return... setters, which all return the same list element. answer() scans the list in
 * registration order and returns the status and body of the first mock whose method, URL,
 * parameters and headers match, erasing it if it was registered once. A request that no mock
 * matches goes to failUnregistered(), which logs it with secret values masked and throws.
 */
#include "network/NetworkManagerQA.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtGlobal>

#include <stdexcept>

// Off by default; enable() switches it on and clears every earlier mock.
bool NetworkManagerQA::enabled = false;
std::list<NetworkManagerQA::RequestMock> NetworkManagerQA::requests;

namespace {

// True when every key of wanted is in actual with an equal value; extra keys in actual are
// ignored, and an empty wanted map matches anything. Example: wanted {a:1} matches actual {a:1,
// b:2} but not {a:2}.
bool containsAll(const NetworkManagerQA::StringMap& wanted, const NetworkManagerQA::StringMap& actual)
{
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
        const auto found = actual.constFind(it.key());
        if (found == actual.cend() || found.value() != it.value()) {
            return false;
        }
    }
    return true;
}

// The diagnostic goes to the message handler, so secrets that a test happens to send are masked.
QString jsonText(const NetworkManagerQA::StringMap& map)
{
    // Only values under these three keys are masked; any other key is printed as sent.
    static const QSet<QString> secretKeys
        = { QStringLiteral("password"), QStringLiteral("apple_id_token"), QStringLiteral("google_id_token") };
    QJsonObject object;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        // The key is kept and only its value is replaced by ***, so the diagnostic still shows
        // which secret fields were present.
        object.insert(it.key(), secretKeys.contains(it.key()) ? QStringLiteral("***") : it.value());
    }
    return QString::fromUtf8(QJsonDocument(object).toJson());
}

} // namespace

NetworkManagerQA::RequestMock& NetworkManagerQA::RequestMock::withParam(const QString& key, const QString& value)
{
    // A second call with the same key replaces the earlier required value.
    requiredParams.insert(key, value);
    return *this;
}

NetworkManagerQA::RequestMock& NetworkManagerQA::RequestMock::withoutParam(const QString& key)
{
    forbiddenParams.insert(key);
    return *this;
}

// Replaces the whole params map, whereas withParam adds to requiredParams; matches() checks both
// with the same subset rule.
NetworkManagerQA::RequestMock& NetworkManagerQA::RequestMock::setParams(const StringMap& map)
{
    params = map;
    return *this;
}

NetworkManagerQA::RequestMock& NetworkManagerQA::RequestMock::returnData(const QByteArray& bytes)
{
    data = bytes;
    return *this;
}

NetworkManagerQA::RequestMock& NetworkManagerQA::RequestMock::returnText(const QString& text)
{
    data = text.toUtf8();
    return *this;
}

NetworkManagerQA::RequestMock& NetworkManagerQA::RequestMock::returnJson(const QVariantMap& map)
{
    data = QJsonDocument::fromVariant(map).toJson();
    return *this;
}

NetworkManagerQA::RequestMock& NetworkManagerQA::RequestMock::returnError(int httpStatus)
{
    // Only the status changes; any body set earlier stays and is still returned. NetworkOperation
    // treats a status outside 200–299 as a failure.
    status = httpStatus;
    return *this;
}

NetworkManagerQA::RequestMock& NetworkManagerQA::RequestMock::returnNotFoundError()
{
    return returnError(404);
}

NetworkManagerQA::RequestMock& NetworkManagerQA::RequestMock::returnInternalServerError()
{
    return returnError(500);
}

bool NetworkManagerQA::RequestMock::matches(
    bool isPost, const QUrl& requestUrl, const StringMap& requestHeaders, const StringMap& requestParams) const
{
    // Method and URL must both be equal, and QUrl equality is exact, so a different query string
    // or path does not match.
    if (post != isPost || url != requestUrl) {
        return false;
    }
    if (!containsAll(params, requestParams) || !containsAll(requiredParams, requestParams)) {
        return false;
    }
    // A forbidden key fails the match whatever its value.
    for (auto it = requestParams.cbegin(); it != requestParams.cend(); ++it) {
        if (forbiddenParams.contains(it.key())) {
            return false;
        }
    }
    // Headers are checked last with the same subset rule, so extra request headers are allowed.
    return containsAll(headers, requestHeaders);
}

void NetworkManagerQA::enable()
{
    enabled = true;
    // Clearing here starts each enabled session with no mocks, while disable() leaves the list as
    // it is.
    requests.clear();
}

void NetworkManagerQA::disable()
{
    enabled = false;
}

NetworkManagerQA::RequestMock& NetworkManagerQA::post(const QUrl& url)
{
    return add(true, false, url);
}

NetworkManagerQA::RequestMock& NetworkManagerQA::postOnce(const QUrl& url)
{
    return add(true, true, url);
}

NetworkManagerQA::RequestMock& NetworkManagerQA::get(const QUrl& url)
{
    return add(false, false, url);
}

NetworkManagerQA::RequestMock& NetworkManagerQA::getOnce(const QUrl& url)
{
    return add(false, true, url);
}

NetworkManagerQA::RequestMock& NetworkManagerQA::add(bool isPost, bool once, const QUrl& url)
{
    RequestMock mock;
    mock.once = once;
    mock.post = isPost;
    mock.url = url;
    requests.push_back(mock);
    // The reference points into the std::list and stays valid until that mock is erased, either by
    // a once-answer or by enable().
    return requests.back();
}

std::optional<NetworkManagerQA::Answer> NetworkManagerQA::answer(
    bool isPost, const QUrl& url, const StringMap& headers, const StringMap& params)
{
    // The first match wins, so a broad mock registered earlier shadows a narrower one registered
    // later.
    for (auto it = requests.begin(); it != requests.end(); ++it) {
        if (it->matches(isPost, url, headers, params)) {
            Answer result { it->status, it->data };
            if (it->once) {
                // The erased iterator is never used again, since the function returns right after.
                requests.erase(it);
            }
            return result;
        }
    }
    return std::nullopt;
}

void NetworkManagerQA::failUnregistered(bool isPost, const QUrl& url, const StringMap& headers, const StringMap& params)
{
    const QString text = QStringLiteral("HTTP %1 request '%2' is not registered. Headers parameters:\n%3\n Request "
                                        "parameters:\n%4")
                             .arg(isPost ? QStringLiteral("POST") : QStringLiteral("GET"), url.toString(),
                                 jsonText(headers), jsonText(params));
    // Logged before the throw, because the exception text carries none of the request's details.
    qCritical("QA: %s", qUtf8Printable(text));
    throw std::runtime_error("attempt to use unregistered request");
}
