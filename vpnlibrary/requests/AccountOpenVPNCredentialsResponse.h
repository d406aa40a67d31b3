#pragma once

#include "models/AccountOpenVPNModel.h"

#include <QVariant>

#include <optional>

// The "openvpn" block of an account reply.
class AccountOpenVPNCredentialsResponse {
public:
    // Nothing unless reply "openvpn" is a map with at least one usable value.
    static std::optional<AccountOpenVPNModel> parse(const QVariant& reply);
};
