/*
 * Declares a request that adds only a constructor, taking an AccountModel, to BaseAccountRequest.
 */
#pragma once

#include "requests/BaseAccountRequest.h"

// Account API "/login" ("Login").
class LoginRequest : public BaseAccountRequest {
    Q_OBJECT

public:
    LoginRequest(NetworkManager* manager, SettingsManager* settings, const AccountModel& account, QObject* parent);
};
