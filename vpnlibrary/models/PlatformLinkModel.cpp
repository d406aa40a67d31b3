/*
 * Describes a link with a name, a click URL and at least one icon source, either a URL or a local
 * file. create() treats empty icon strings as absent through StorageForm::nonEmpty and drops a
 * file path that no longer exists on disk. It then rejects the link if both icon sources end up
 * absent. deserialize() passes the stored values through the same checks.
 */
#include "models/PlatformLinkModel.h"

#include "models/StorageForm.h"

#include <QFileInfo>
#include <QVariantMap>

const QString PlatformLinkModel::_nameKey = QStringLiteral("name");
const QString PlatformLinkModel::_iconUrlKey = QStringLiteral("icon_url");
const QString PlatformLinkModel::_iconFileKey = QStringLiteral("icon_file");
const QString PlatformLinkModel::_clickUrlKey = QStringLiteral("click_url");

PlatformLinkModel::PlatformLinkModel(const QString& name, const std::optional<QString>& iconUrl,
    const std::optional<QString>& iconFile, const QString& clickUrl)
    : m_name(name)
    , m_iconUrl(iconUrl)
    , m_iconFile(iconFile)
    , m_clickUrl(clickUrl)
{
}

std::optional<PlatformLinkModel> PlatformLinkModel::create(const QString& name, const std::optional<QString>& iconUrl,
    const std::optional<QString>& iconFile, const QString& clickUrl)
{
    const auto url = StorageForm::nonEmpty(iconUrl);
    auto file = StorageForm::nonEmpty(iconFile);
    // This runs on every create(), including each deserialize(). A link whose cached icon file was
    // deleted therefore keeps only its icon URL, and is rejected if it had none.
    if (file && !QFileInfo::exists(*file)) {
        file.reset();
    }
    // Example: name and click URL set, no icon URL, and a file path missing on disk leave both
    // icon sources absent, so the result is empty.
    if (name.isEmpty() || clickUrl.isEmpty() || (!url && !file)) {
        return std::nullopt;
    }
    return PlatformLinkModel(name, url, file, clickUrl);
}

QVariant PlatformLinkModel::serialize() const
{
    QVariantMap map { { _nameKey, m_name }, { _clickUrlKey, m_clickUrl } };
    StorageForm::insertOptional(map, _iconUrlKey, m_iconUrl);
    StorageForm::insertOptional(map, _iconFileKey, m_iconFile);
    return map;
}

std::optional<PlatformLinkModel> PlatformLinkModel::deserialize(const QVariant& value)
{
    const QVariantMap map = value.toMap();
    return create(map.value(_nameKey).toString(), StorageForm::optionalString(map, _iconUrlKey),
        StorageForm::optionalString(map, _iconFileKey), map.value(_clickUrlKey).toString());
}

bool PlatformLinkModel::operator==(const PlatformLinkModel& other) const
{
    return m_name == other.m_name && m_iconUrl == other.m_iconUrl && m_iconFile == other.m_iconFile
        && m_clickUrl == other.m_clickUrl;
}
