#include "models/AccountFreeModel.h"

#include "models/StorageForm.h"

std::optional<AccountFreeModel> AccountFreeModel::create()
{
    return AccountFreeModel();
}

QVariant AccountFreeModel::serialize() const
{
    return QVariantMap();
}

std::optional<AccountFreeModel> AccountFreeModel::deserialize(const QVariant& value)
{
    if (!StorageForm::isMap(value)) {
        return std::nullopt;
    }
    return create();
}
