/*
 * Declares the "/account" account check, whose behaviour comes entirely from BaseAccountRequest.
 */
#pragma once

#include "requests/BaseAccountRequest.h"

// Account API "/account" ("Account").
class AccountRequest : public BaseAccountRequest {
    Q_OBJECT

public:
    AccountRequest(NetworkManager* manager, SettingsManager* settings, const AccountModel& account, QObject* parent);
};
