#pragma once

#include <QVariant>

#include <optional>

// An account that uses the service without signing in. It has no fields: every two are equal.
class AccountFreeModel {
public:
    static std::optional<AccountFreeModel> create();

    QVariant serialize() const;
    // Accepts any variant that holds a map.
    static std::optional<AccountFreeModel> deserialize(const QVariant& value);

    bool operator==(const AccountFreeModel&) const { return true; }
    bool operator!=(const AccountFreeModel&) const { return false; }

private:
    AccountFreeModel() = default;
};
