#pragma once

#include <QString>
#include <QVariant>

// One button of a connect refusal: its text and the action it stands for.
class ConnectResponseErrorAction {
public:
    ConnectResponseErrorAction(const QString& title, const QString& action);

    // From a map with "title" and "action".
    static ConnectResponseErrorAction parse(const QVariant& entry);

    const QString& getTitle() const { return m_title; }
    const QString& getAction() const { return m_action; }
    // Both texts are set.
    bool isUsable() const { return !m_title.isEmpty() && !m_action.isEmpty(); }

private:
    QString m_title;
    QString m_action;
};
