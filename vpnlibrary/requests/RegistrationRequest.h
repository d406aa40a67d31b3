/*
 * Declares a request that adds only a constructor, taking an AccountModel, to BaseAccountRequest.
 */
#pragma once

#include "requests/BaseAccountRequest.h"

// Account API "/register" ("Registration").
class RegistrationRequest : public BaseAccountRequest {
    Q_OBJECT

public:
    RegistrationRequest(
        NetworkManager* manager, SettingsManager* settings, const AccountModel& account, QObject* parent);
};
