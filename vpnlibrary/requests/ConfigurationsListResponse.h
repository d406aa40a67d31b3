#pragma once

#include "models/ConfigurationModel.h"

#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

// Reads the server list of an API reply ("configurations") into configuration records.
class ConfigurationsListResponse {
public:
    // Nothing when reply "configurations" is not a list. Otherwise the entries that parse, in
    // order; of two entries with the same uid only the first is kept.
    static std::optional<std::vector<ConfigurationModel>> parse(const QVariant& reply);
    // One entry; nothing when neither its OpenVPN nor its IKEv2 settings validate, or when the
    // record itself does not.
    static std::optional<ConfigurationModel> parseConfigurationModel(const QVariant& entry);

    // The value at a dotted path of nested maps ("settings.include.client.username"); invalid as
    // soon as a step finds nothing.
    static QVariant getItem(const QVariant& root, const QString& path);
    // The text at the path, only when the value there is a string.
    static std::optional<QString> getStringItem(const QVariant& root, const QString& path);
    // A boolean as it is, a string that reads "TRUE" in any letter case as true, anything else false.
    static bool getBoolItem(const QVariant& root, const QString& path);
};
