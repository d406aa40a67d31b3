#pragma once

#include <QCoreApplication>
#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

// One entry of the "errors" list that several API replies share.
class BaseErrorResponse {
    Q_DECLARE_TR_FUNCTIONS(BaseErrorResponse)

public:
    BaseErrorResponse(const QString& message, const QString& error);

    // The entries of reply "errors" in order of first appearance; repeated entries (same message
    // and error) are left out.
    static std::vector<BaseErrorResponse> parse(const QVariant& reply);
    // When reply "errors" is a non-empty list: the non-empty messages of its entries joined by line
    // feeds, or "Cannot parse server response" when there is none. Nothing otherwise.
    static std::optional<QString> messagesText(const QVariant& reply);
    // The messages of parsed entries joined by line feeds, empty ones left out, or "Cannot parse
    // server response" when there is none.
    static QString joinMessages(const std::vector<BaseErrorResponse>& errors);

    const QString& getMessage() const { return m_message; }
    const QString& getError() const { return m_error; }

    bool operator==(const BaseErrorResponse& other) const;
    bool operator!=(const BaseErrorResponse& other) const { return !(*this == other); }

    static const QString _errorsKey;
    static const QString _messageKey;
    static const QString _errorKey;

private:
    QString m_message;
    QString m_error;
};
