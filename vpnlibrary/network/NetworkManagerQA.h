#pragma once

#include <QByteArray>
#include <QMap>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <list>
#include <optional>

// Process-wide test double of the network. While enabled, NetworkManager sends nothing and answers
// from the registered mocks: the first mock that matches a request answers it. Test code only;
// the product never enables it.
class NetworkManagerQA {
public:
    using StringMap = QMap<QString, QString>;

    struct RequestMock {
        bool once = false;
        bool post = false;
        QUrl url;
        // Every entry must be present in the request with the same value.
        StringMap headers;
        StringMap params;
        StringMap requiredParams;
        // None of these keys may be present in the request.
        QSet<QString> forbiddenParams;
        int status = 200;
        QByteArray data;

        RequestMock& withParam(const QString& key, const QString& value);
        RequestMock& withoutParam(const QString& key);
        RequestMock& setParams(const StringMap& params);
        RequestMock& returnData(const QByteArray& bytes);
        RequestMock& returnText(const QString& text);
        RequestMock& returnJson(const QVariantMap& map);
        RequestMock& returnError(int status);
        RequestMock& returnNotFoundError();
        RequestMock& returnInternalServerError();

        bool matches(
            bool isPost, const QUrl& requestUrl, const StringMap& requestHeaders, const StringMap& requestParams) const;
    };

    static bool enabled;
    // A std::list keeps the references handed out by the registering calls valid while more
    // mocks are added.
    static std::list<RequestMock> requests;

    static void enable();
    static void disable();

    static RequestMock& post(const QUrl& url);
    static RequestMock& postOnce(const QUrl& url);
    static RequestMock& get(const QUrl& url);
    static RequestMock& getOnce(const QUrl& url);

    // The answer (status and body) of the first matching mock, which is removed when it is marked
    // once; nothing when no mock matches.
    struct Answer {
        int status;
        QByteArray data;
    };
    static std::optional<Answer> answer(
        bool isPost, const QUrl& url, const StringMap& headers, const StringMap& params);

    // Logs the unregistered request as a critical message and throws std::runtime_error.
    [[noreturn]] static void failUnregistered(
        bool isPost, const QUrl& url, const StringMap& headers, const StringMap& params);

private:
    static RequestMock& add(bool isPost, bool once, const QUrl& url);
};
