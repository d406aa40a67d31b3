#pragma once

#include "models/AccountIKEv2Model.h"

#include <QVariant>

#include <optional>

// The "ikev2" block of an account reply.
class AccountIKEv2CredentialsResponse {
public:
    // Nothing unless reply "ikev2" is a map with at least one usable value.
    static std::optional<AccountIKEv2Model> parse(const QVariant& reply);
};
