#pragma once

#include <QString>
#include <QVariant>

#include <optional>

// An online sign-in with a Google identity.
class AccountGoogleInteractiveModel {
public:
    // Empty when any of the three texts is empty.
    static std::optional<AccountGoogleInteractiveModel> create(
        const QString& name, const QString& idToken, const QString& refreshToken);

    QVariant serialize() const;
    static std::optional<AccountGoogleInteractiveModel> deserialize(const QVariant& value);

    const QString& getName() const { return m_name; }
    const QString& getIdToken() const { return m_idToken; }
    const QString& getRefreshToken() const { return m_refreshToken; }

    bool operator==(const AccountGoogleInteractiveModel& other) const;
    bool operator!=(const AccountGoogleInteractiveModel& other) const { return !(*this == other); }

private:
    AccountGoogleInteractiveModel(const QString& name, const QString& idToken, const QString& refreshToken);

    static const QString _nameKey;
    static const QString _idTokenKey;
    static const QString _refreshTokenKey;

    QString m_name;
    QString m_idToken;
    QString m_refreshToken;
};
