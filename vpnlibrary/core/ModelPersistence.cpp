/*
 * Encrypts and decrypts record documents: writeDocument turns one into compact JSON, encrypts it
 * under the key text and stores it as Base64; readDocument undoes each step and parses the JSON.
 * Plain-text copies made along the way are zeroed, and each decryption attempt is counted per key.
 */
#include "core/ModelPersistence.h"

#include "core/Crypto.h"
#include "core/SettingsManager.h"

#include <QHash>
#include <QJsonParseError>

namespace {

QHash<QString, int>& decryptions()
{
    // Function-local static, so it is created on first use, shared by all callers in the process
    // and never reset.
    static QHash<QString, int> counts;
    return counts;
}

// The plain JSON carries passwords and keys; clear our copies once they are no longer needed.
void wipe(QByteArray& bytes)
{
    if (!bytes.isEmpty()) {
        Crypto::secure_memzero(bytes.data(), static_cast<std::size_t>(bytes.size()));
    }
}

void wipe(QString& text)
{
    if (!text.isEmpty()) {
        Crypto::secure_memzero(text.data(), static_cast<std::size_t>(text.size()) * sizeof(QChar));
    }
}

} // namespace

int ModelPersistence::decryptionCount(const QString& key)
{
    // A key that was never decrypted reads as 0.
    return decryptions().value(key);
}

void ModelPersistence::removeKey(SettingsManager& store, const QString& key)
{
    store.removeKeys(key);
}

bool ModelPersistence::writeDocument(
    SettingsManager& store, const QString& key, const QString& keyText, const QJsonDocument& document)
{
    QByteArray json = document.toJson(QJsonDocument::Compact);
    QString text = QString::fromUtf8(json);
    QByteArray blob;
    const bool encrypted = Crypto::encrypt(keyText, text, blob);
    // Both plain copies are wiped before the result is checked, so they are cleared when
    // encryption fails as well.
    wipe(json);
    wipe(text);
    if (!encrypted) {
        return false;
    }
    store.setByteArray(key, blob.toBase64());
    return true;
}

std::optional<QJsonDocument> ModelPersistence::readDocument(
    SettingsManager& store, const QString& key, const QString& keyText)
{
    if (!store.hasKey(key)) {
        return std::nullopt;
    }
    const QByteArray blob = QByteArray::fromBase64(store.getByteArray(key));
    QString text;
    // Counted before decrypting, so failed attempts count too; a missing key returns above and is
    // not counted.
    ++decryptions()[key];
    if (!Crypto::decrypt(keyText, blob, text)) {
        return std::nullopt;
    }
    QByteArray json = text.toUtf8();
    wipe(text);
    QJsonParseError error {};
    QJsonDocument document = QJsonDocument::fromJson(json, &error);
    wipe(json);
    if (error.error != QJsonParseError::NoError) {
        return std::nullopt;
    }
    return document;
}
