/*
 * Reads the "errors" list that several API replies share. It returns either the de-duplicated
 * entries or a single display text, with a fixed fallback when no entry carries a message.
 */
#include "requests/BaseErrorResponse.h"

#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <algorithm>

const QString BaseErrorResponse::_errorsKey = QStringLiteral("errors");
const QString BaseErrorResponse::_messageKey = QStringLiteral("message");
const QString BaseErrorResponse::_errorKey = QStringLiteral("error");

BaseErrorResponse::BaseErrorResponse(const QString& message, const QString& error)
    : m_message(message)
    , m_error(error)
{
}

bool BaseErrorResponse::operator==(const BaseErrorResponse& other) const
{
    return m_message == other.m_message && m_error == other.m_error;
}

std::vector<BaseErrorResponse> BaseErrorResponse::parse(const QVariant& reply)
{
    std::vector<BaseErrorResponse> result;
    const QVariantList entries = reply.toMap().value(_errorsKey).toList();
    // Entries that are not maps still count, with an empty message and error, so two such entries
    // collapse into one.
    for (const QVariant& entry : entries) {
        const QVariantMap map = entry.toMap();
        const BaseErrorResponse error(map.value(_messageKey).toString(), map.value(_errorKey).toString());
        // The linear search keeps entries in order of first appearance.
        if (std::find(result.cbegin(), result.cend(), error) == result.cend()) {
            result.push_back(error);
        }
    }
    return result;
}

std::optional<QString> BaseErrorResponse::messagesText(const QVariant& reply)
{
    const QVariant errors = reply.toMap().value(_errorsKey);
    // The type test tells "no errors" apart from "errors that say nothing". A missing key, a value
    // that is not a list, or [] gives nothing, while [{}] gives the fallback text.
    if (errors.type() != QVariant::List || errors.toList().isEmpty()) {
        return std::nullopt;
    }
    QStringList messages;
    for (const QVariant& entry : errors.toList()) {
        const QString message = entry.toMap().value(_messageKey).toString();
        if (!message.isEmpty()) {
            messages.append(message);
        }
    }
    if (messages.isEmpty()) {
        return tr("Cannot parse server response");
    }
    // Example: the messages "Bad password" and "Try later" become "Bad password\nTry later".
    return messages.join(QLatin1Char('\n'));
}

QString BaseErrorResponse::joinMessages(const std::vector<BaseErrorResponse>& errors)
{
    QStringList messages;
    for (const BaseErrorResponse& error : errors) {
        if (!error.getMessage().isEmpty()) {
            messages.append(error.getMessage());
        }
    }
    // Unlike messagesText, an empty vector here still gives the fallback text, never nothing.
    if (messages.isEmpty()) {
        return tr("Cannot parse server response");
    }
    return messages.join(QLatin1Char('\n'));
}
