/*
 * Provides the gtest fixture that the request tests derive from, with a settings store and a
 * network that answers from registered mocks. SetUp turns both QA modes on before it builds the
 * SettingsManager, and TearDown destroys the manager before it turns them off again, so each test
 * starts from an empty store. Static helpers build service endpoints and online accounts to pass
 * to the requests.
 */
#pragma once

// Base fixture of the request tests that run over the test doubles: in-memory settings, the
// network answered by registered mocks, and helpers to build accounts and wait for signals.
#include "core/ServiceUrls.h"
#include "core/SettingsManager.h"
#include "core/SettingsManagerQA.h"
#include "network/BaseRequest.h"
#include "network/NetworkManager.h"
#include "network/NetworkManagerQA.h"

#include "SignalWait.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

class QARequestTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SettingsManagerQA::enable();
        NetworkManagerQA::enable();
        // Built only after both QA modes are on, so it reads and writes the test store.
        settings = std::make_unique<SettingsManager>();
    }
    void TearDown() override
    {
        // Destroyed first, while the QA settings mode is still on.
        settings.reset();
        NetworkManagerQA::enable();
        NetworkManagerQA::disable();
        SettingsManagerQA::enable();
        SettingsManagerQA::enabled = false;
    }

    static QUrl accountUrl(const char* path)
    {
        return BaseRequest::endpoint(ServiceUrls::accountApi(), QString::fromLatin1(path));
    }
    static QUrl platformUrl(const char* path)
    {
        return BaseRequest::endpoint(ServiceUrls::platformApi(), QString::fromLatin1(path));
    }

    // Wraps an e-mail and password login into an online account. Only the OpenVPN part can be
    // passed; the other two optional parts stay empty.
    static AccountModel emailAccount(
        const QString& email, const QString& password, const std::optional<AccountOpenVPNModel>& openvpn = std::nullopt)
    {
        return *AccountModel::create(*AccountOnlineModel::create(
            *AccountEmailInteractiveModel::create(email, password), std::nullopt, openvpn, std::nullopt));
    }
    static AccountModel usernameAccount(
        const QString& username, const std::optional<QString>& email, const QString& password)
    {
        return *AccountModel::create(
            *AccountOnlineModel::create(*AccountUsernameInteractiveModel::create(username, email, password),
                std::nullopt, std::nullopt, std::nullopt));
    }

    NetworkManager network;
    // Held by pointer so that it is built after the QA switches and destroyed before them.
    std::unique_ptr<SettingsManager> settings;
};
