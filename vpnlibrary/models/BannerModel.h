#pragma once

#include <QString>
#include <QVariant>

#include <optional>

// The promotional banner: where its image came from, where it was saved and where a click leads.
class BannerModel {
public:
    // Empty when any of the three texts is empty.
    static std::optional<BannerModel> create(
        const QString& imageUrl, const QString& imageFile, const QString& clickUrl);

    QVariant serialize() const;
    static std::optional<BannerModel> deserialize(const QVariant& value);

    const QString& getImageUrl() const { return m_imageUrl; }
    const QString& getImageFile() const { return m_imageFile; }
    const QString& getClickUrl() const { return m_clickUrl; }

    bool operator==(const BannerModel& other) const;
    bool operator!=(const BannerModel& other) const { return !(*this == other); }

private:
    BannerModel(const QString& imageUrl, const QString& imageFile, const QString& clickUrl);

    static const QString _imageUrlKey;
    static const QString _imageFileKey;
    static const QString _clickUrlKey;

    QString m_imageUrl;
    QString m_imageFile;
    QString m_clickUrl;
};
