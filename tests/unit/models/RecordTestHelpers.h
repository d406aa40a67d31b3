#pragma once

#include <QString>
#include <QVariant>
#include <gtest/gtest.h>

#include <optional>
#include <ostream>

// The storage form of a record as a map, after checking that deserializing it gives the record back.
template <typename T> std::optional<QVariantMap> storedForm(const std::optional<T>& record)
{
    if (!record) {
        return std::nullopt;
    }
    const std::optional<T> again = T::deserialize(QVariant(record->serialize()));
    EXPECT_TRUE(again.has_value()) << "the storage form does not read back";
    if (again) {
        EXPECT_TRUE(*again == *record) << "the storage form reads back as another record";
    }
    return QVariant(record->serialize()).toMap();
}

inline std::optional<QString> text(const char* value)
{
    return QString::fromUtf8(value);
}

inline const std::optional<QString> absent = std::nullopt;
