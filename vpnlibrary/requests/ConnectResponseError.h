#pragma once

#include "requests/ConnectResponseErrorAction.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <vector>

// A refusal of the connect request: a title, a message and the buttons to offer.
class ConnectResponseError {
public:
    ConnectResponseError(
        const QString& title, const QString& message, const std::vector<ConnectResponseErrorAction>& actions);

    // From a map with "title", "message" and the list "actions".
    static ConnectResponseError parse(const QVariant& entry);
    // The first usable entry of reply "errors", if any.
    static std::optional<ConnectResponseError> firstUsable(const QVariant& reply);

    const QString& getTitle() const { return m_title; }
    const QString& getMessage() const { return m_message; }
    const std::vector<ConnectResponseErrorAction>& getActions() const { return m_actions; }
    QStringList actionTitles() const;
    QStringList actionNames() const;
    // A message to show, and every button with both a title and an action.
    bool isUsable() const;

private:
    QString m_title;
    QString m_message;
    std::vector<ConnectResponseErrorAction> m_actions;
};
