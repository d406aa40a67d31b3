#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

class SettingsManager;

// Records in the settings store: the compact JSON of a record's storage form, encrypted with
// Crypto under the record's key text and written as Base64. Earlier installations and other
// tools read and write the same entries, so the encoding must not change.
class ModelPersistence {
public:
    // Writes the value (or removes the key for an absent value or an empty list) and makes the
    // cache hold what was written, so that the next fetch need not decrypt it again. When
    // encryption fails nothing is written, the cache is empty and the next fetch reads the store.
    template <typename T>
    static void storeModel(SettingsManager& store, const QString& key, const QString& keyText, bool& loaded,
        std::optional<T>& cached, const std::optional<T>& value)
    {
        cached.reset();
        loaded = true;
        const std::optional<QJsonDocument> document = value ? toJson(*value) : std::nullopt;
        if (!document) {
            removeKey(store, key);
            return;
        }
        if (writeDocument(store, key, keyText, *document)) {
            cached = value;
        } else {
            loaded = false;
        }
    }

    // Reads and decrypts the record on the first call of the process; afterwards answers from
    // the cache. A value that does not decode, decrypt or parse reads as absent and stays in place.
    template <typename T>
    static std::optional<T> fetchModel(
        SettingsManager& store, bool& loaded, const QString& key, const QString& keyText, std::optional<T>& cached)
    {
        if (!loaded) {
            loaded = true;
            cached.reset();
            if (const std::optional<QJsonDocument> document = readDocument(store, key, keyText)) {
                fromJson(*document, cached);
            }
        }
        return cached;
    }

    // An object record from its document. The document of a record whose storage form is a list
    // (the VPN ratings) is an array, so arrays are handed to deserialize() as well.
    template <typename T> static void fromJson(const QJsonDocument& document, std::optional<T>& cached)
    {
        if (document.isObject()) {
            cached = T::deserialize(document.object().toVariantMap());
        } else if (document.isArray()) {
            cached = T::deserialize(document.array().toVariantList());
        }
    }

    // A list from an array: unreadable elements are skipped; no readable element means absent.
    template <typename T> static void fromJson(const QJsonDocument& document, std::optional<std::vector<T>>& cached)
    {
        if (!document.isArray()) {
            return;
        }
        std::vector<T> list;
        const QJsonArray array = document.array();
        for (const QJsonValue& element : array) {
            if (auto record = T::deserialize(element.toVariant())) {
                list.push_back(*record);
            }
        }
        if (!list.empty()) {
            cached = std::move(list);
        }
    }

    // How often this process has decrypted the value stored under the key. Lets tests check that
    // a record is read from the file once and then served from memory.
    static int decryptionCount(const QString& key);

private:
    template <typename T> static std::optional<QJsonDocument> toJson(const T& record)
    {
        QJsonDocument document = QJsonDocument::fromVariant(QVariant(record.serialize()));
        if (document.isNull()) {
            return std::nullopt;
        }
        return document;
    }
    // An array of the elements' storage forms; absent for an empty list.
    template <typename T> static std::optional<QJsonDocument> toJson(const std::vector<T>& list)
    {
        if (list.empty()) {
            return std::nullopt;
        }
        QJsonArray array;
        for (const T& record : list) {
            array.append(QJsonValue::fromVariant(QVariant(record.serialize())));
        }
        return QJsonDocument(array);
    }

    static void removeKey(SettingsManager& store, const QString& key);
    static bool writeDocument(
        SettingsManager& store, const QString& key, const QString& keyText, const QJsonDocument& document);
    static std::optional<QJsonDocument> readDocument(
        SettingsManager& store, const QString& key, const QString& keyText);
};
