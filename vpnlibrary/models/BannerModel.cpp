/*
 * Holds the three texts of the promotional banner and converts them to and from a QVariantMap with
 * one key each. deserialize goes through create, so a map missing any key gives no banner, because
 * the missing text reads as empty.
 */
#include "models/BannerModel.h"

#include <QVariantMap>

const QString BannerModel::_imageUrlKey = QStringLiteral("image_url");
const QString BannerModel::_imageFileKey = QStringLiteral("image_file");
const QString BannerModel::_clickUrlKey = QStringLiteral("click_url");

BannerModel::BannerModel(const QString& imageUrl, const QString& imageFile, const QString& clickUrl)
    : m_imageUrl(imageUrl)
    , m_imageFile(imageFile)
    , m_clickUrl(clickUrl)
{
}

std::optional<BannerModel> BannerModel::create(
    const QString& imageUrl, const QString& imageFile, const QString& clickUrl)
{
    if (imageUrl.isEmpty() || imageFile.isEmpty() || clickUrl.isEmpty()) {
        return std::nullopt;
    }
    return BannerModel(imageUrl, imageFile, clickUrl);
}

QVariant BannerModel::serialize() const
{
    // All three texts are written unconditionally; create has already guaranteed that none is
    // empty.
    return QVariantMap { { _imageUrlKey, m_imageUrl }, { _imageFileKey, m_imageFile }, { _clickUrlKey, m_clickUrl } };
}

std::optional<BannerModel> BannerModel::deserialize(const QVariant& value)
{
    const QVariantMap map = value.toMap();
    return create(
        map.value(_imageUrlKey).toString(), map.value(_imageFileKey).toString(), map.value(_clickUrlKey).toString());
}

bool BannerModel::operator==(const BannerModel& other) const
{
    return m_imageUrl == other.m_imageUrl && m_imageFile == other.m_imageFile && m_clickUrl == other.m_clickUrl;
}
