#include "models/AccountModel.h"

#include <QVariantMap>

const QString AccountModel::_accountTypeKey = QStringLiteral("account_type");
const QString AccountModel::_accountKey = QStringLiteral("account");
const QString AccountModel::_freeType = QStringLiteral("free");
const QString AccountModel::_loginType = QStringLiteral("login");
const QString AccountModel::_onlineType = QStringLiteral("online");

namespace {

template <typename Kind> std::optional<AccountModel> readAccount(const QVariant& value)
{
    if (auto kind = Kind::deserialize(value)) {
        return AccountModel::create(*kind);
    }
    return std::nullopt;
}

} // namespace

AccountModel::AccountModel(const Account& account)
    : m_account(account)
{
}

std::optional<AccountModel> AccountModel::create(const Account& account)
{
    return AccountModel(account);
}

QVariant AccountModel::serialize() const
{
    static const QString types[] = { _freeType, _loginType, _onlineType };
    return QVariantMap {
        { _accountTypeKey, types[m_account.index()] },
        { _accountKey, std::visit([](const auto& kind) { return kind.serialize(); }, m_account) },
    };
}

std::optional<AccountModel> AccountModel::deserialize(const QVariant& value)
{
    const QVariantMap map = value.toMap();
    const QString type = map.value(_accountTypeKey).toString();
    const QVariant account = map.value(_accountKey);
    if (type == _freeType) {
        return readAccount<AccountFreeModel>(account);
    }
    if (type == _loginType) {
        return readAccount<AccountLoginBasicModel>(account);
    }
    if (type == _onlineType) {
        return readAccount<AccountOnlineModel>(account);
    }
    return std::nullopt;
}
