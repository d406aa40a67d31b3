#pragma once

#include <QString>
#include <QVariant>

#include <optional>

// An online sign-in with an Apple identity.
class AccountAppleInteractiveModel {
public:
    // Empty when any of the three texts is empty.
    static std::optional<AccountAppleInteractiveModel> create(
        const QString& id, const QString& name, const QString& idToken);

    QVariant serialize() const;
    static std::optional<AccountAppleInteractiveModel> deserialize(const QVariant& value);

    const QString& getId() const { return m_id; }
    const QString& getName() const { return m_name; }
    const QString& getIdToken() const { return m_idToken; }

    bool operator==(const AccountAppleInteractiveModel& other) const;
    bool operator!=(const AccountAppleInteractiveModel& other) const { return !(*this == other); }

private:
    AccountAppleInteractiveModel(const QString& id, const QString& name, const QString& idToken);

    static const QString _idKey;
    static const QString _nameKey;
    static const QString _idTokenKey;

    QString m_id;
    QString m_name;
    QString m_idToken;
};
