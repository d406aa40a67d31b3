#pragma once

// What the libFuzzer targets share: the process set-up the product's parsers expect, the reply
// decoding of the HTTP layer, and the frame the local-socket peers speak.

#include "core/Crypto.h"
#include "core/LoggerManager.h"
#include "core/SettingsManager.h"
#include "core/SettingsManagerQA.h"
#include "ipc/MessagesStream.h"
#include "models/ProviderModel.h"
#include "network/NetworkManagerQA.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace Fuzz {

// A target's promise was broken: libFuzzer reports it as a crash and keeps the input.
inline void require(bool condition)
{
    if (!condition) {
        __builtin_trap();
    }
}

inline QByteArray bytes(const std::uint8_t* data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<int>(size));
}

// The process every target runs in: one application object, the encryption constants, and the
// in-memory doubles of the settings file and the network, so that no input ever reaches the
// user's settings or the network. Call first in every LLVMFuzzerTestOneInput.
inline void setUpProcess()
{
    static const bool done = [] {
        // The product's log lines go to a file of this run in the directory the fuzzing script
        // names, never into the product's own log; the script removes it (and drops the copy on
        // standard output).
        LoggerManager::directory = qEnvironmentVariable(LoggerManager::directoryVariable);
        LoggerManager::fileName = QStringLiteral("lumenharbor-fuzz-%1").arg(QCoreApplication::applicationPid());
        static int argc = 1;
        static char name[] = "fuzz";
        static char* argv[] = { name, nullptr };
        static QCoreApplication application(argc, argv);
        // Log lines about millions of inputs would only slow the fuzzer down; a fatal message still
        // aborts after the handler.
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        Crypto::initialize();
        SettingsManagerQA::enable();
        NetworkManagerQA::enable();
        return true;
    }();
    (void)done;
}

// A reply body as the HTTP layer hands it to a request: only a JSON object gets through.
inline std::optional<QVariantMap> replyObject(const QByteArray& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (document.isNull() || !document.isObject()) {
        return std::nullopt;
    }
    return document.object().toVariantMap();
}

// The opening of every reply target: the process set up, then the input after its first
// `choiceBytes` bytes (which the target reads itself) as a reply object; nullopt for an input too
// short or too long, or one that is no JSON object.
inline std::optional<QVariantMap> replyInput(const std::uint8_t* data, std::size_t size, std::size_t choiceBytes = 0)
{
    setUpProcess();
    if (size < choiceBytes || size > 256 * 1024) {
        return std::nullopt;
    }
    return replyObject(bytes(data + choiceBytes, size - choiceBytes));
}

// Hands `reply` to a request as the network layer does when the service answered.
inline void deliverReply(QObject& request, const QVariantMap& reply)
{
    require(QMetaObject::invokeMethod(&request, "onRequestSucceed", Qt::DirectConnection, Q_ARG(QVariantMap, reply)));
}

// One authentic frame of the local-socket protocols around any text, so that inputs reach the JSON
// side of a peer (random bytes never pass the frame's authentication).
inline QByteArray validFrameAround(const QByteArray& plainText)
{
    const QString keyText
        = QStringLiteral("%1:%2:%3").arg(ProviderModel::platform, ProviderModel::providerID, ProviderModel::version);
    QByteArray blob;
    if (!Crypto::encrypt(keyText, QString::fromUtf8(plainText), blob)) {
        return {};
    }
    return MessagesStream::_head + blob + MessagesStream::_tail;
}

// A record's text in the settings file (before encryption).
template <typename T> QByteArray storedText(const std::optional<T>& record)
{
    return record ? QJsonDocument::fromVariant(QVariant(record->serialize())).toJson(QJsonDocument::Compact)
                  : QByteArray();
}

template <typename T> QByteArray storedText(const std::optional<std::vector<T>>& list)
{
    QJsonArray array;
    for (const T& record : list.value_or(std::vector<T>())) {
        array.append(QJsonValue::fromVariant(QVariant(record.serialize())));
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

// What a store wrote must read back the same from the settings table: a fresh store (nothing
// cached) decrypts and parses the record that `writer` holds in memory. Qt writes every JSON number
// as a double, so an integer beyond 2^53 reads back rounded; that passes when the record, written
// again, would give the same text in the file.
template <typename T> void requireReadsBack(SettingsManager& writer, std::optional<T> (SettingsManager::*fetch)())
{
    const std::optional<T> written = (writer.*fetch)();
    SettingsManager reader;
    const std::optional<T> read = (reader.*fetch)();
    require(read == written || storedText(read) == storedText(written));
}

// Traps when two records of `list` share the key that `keyOf` (a getter) gives.
template <typename T, typename KeyOf> void requireUniqueKeys(const std::vector<T>& list, KeyOf keyOf)
{
    QSet<QString> seen;
    for (const T& record : list) {
        const QString key = std::invoke(keyOf, record);
        require(!seen.contains(key));
        seen.insert(key);
    }
}

} // namespace Fuzz
