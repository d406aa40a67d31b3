/*
 * Models one notification with its three dates and its buttons, checked by create() and never
 * changed after construction. serialize() writes the dates as text through StorageForm and the
 * actions as a list of maps. deserialize() reads them back: a date that does not read becomes zero
 * and an action that does not read is dropped, so create() then rejects the record if a date or
 * every action was lost. The done flag is worked out once in the constructor and is never stored.
 */
#include "models/NotificationModel.h"

#include "models/StorageForm.h"

#include <QVariantList>
#include <QVariantMap>

const QString NotificationModel::_uidKey = QStringLiteral("uid");
const QString NotificationModel::_wasShownKey = QStringLiteral("was_shown");
const QString NotificationModel::_retrievedDateKey = QStringLiteral("retrieved_date");
const QString NotificationModel::_publishedDateKey = QStringLiteral("published_date");
const QString NotificationModel::_expirationDateKey = QStringLiteral("expiration_date");
const QString NotificationModel::_titleKey = QStringLiteral("title");
const QString NotificationModel::_messageKey = QStringLiteral("message");
const QString NotificationModel::_actionsKey = QStringLiteral("actions");

namespace {

// Slack before an expired notification counts as done: one retrieved 60 s after its expiration is
// still offered, while one retrieved 61 s after is not.
constexpr std::chrono::seconds ExpiryGrace(60);

} // namespace

// m_done is fixed here from wasShown and the dates. Equality skips it, and because it follows
// entirely from fields that equality does compare, equal objects always agree on it.
NotificationModel::NotificationModel(const QString& uid, bool wasShown, TimePoint retrievedDate,
    TimePoint publishedDate, TimePoint expirationDate, const QString& title, const QString& message,
    const std::vector<NotificationActionModel>& actions)
    : m_uid(uid)
    , m_wasShown(wasShown)
    , m_retrievedDate(retrievedDate)
    , m_publishedDate(publishedDate)
    , m_expirationDate(expirationDate)
    , m_title(title)
    , m_message(message)
    , m_actions(actions)
    , m_done(wasShown || retrievedDate - expirationDate > ExpiryGrace)
{
}

std::optional<NotificationModel> NotificationModel::create(const QString& uid, bool wasShown, TimePoint retrievedDate,
    TimePoint publishedDate, TimePoint expirationDate, const QString& title, const QString& message,
    const std::vector<NotificationActionModel>& actions)
{
    // The default-constructed TimePoint is the zero date, and each of the three dates must differ
    // from it.
    const TimePoint zero;
    if (uid.isEmpty() || retrievedDate == zero || publishedDate == zero || expirationDate == zero || title.isEmpty()
        || message.isEmpty() || actions.empty()) {
        return std::nullopt;
    }
    return NotificationModel(uid, wasShown, retrievedDate, publishedDate, expirationDate, title, message, actions);
}

QVariant NotificationModel::serialize() const
{
    QVariantList actions;
    for (const NotificationActionModel& action : m_actions) {
        actions.append(action.serialize());
    }
    return QVariantMap {
        { _uidKey, m_uid },
        { _wasShownKey, m_wasShown },
        { _retrievedDateKey, StorageForm::timeToText(m_retrievedDate) },
        { _publishedDateKey, StorageForm::timeToText(m_publishedDate) },
        { _expirationDateKey, StorageForm::timeToText(m_expirationDate) },
        { _titleKey, m_title },
        { _messageKey, m_message },
        { _actionsKey, actions },
    };
}

std::optional<NotificationModel> NotificationModel::deserialize(const QVariant& value)
{
    const QVariantMap map = value.toMap();
    std::vector<NotificationActionModel> actions;
    // Each action is parsed on its own, and one that fails is skipped rather than failing the
    // whole notification. A missing or non-list value gives no actions at all, which create() then
    // rejects.
    for (const QVariant& element : map.value(_actionsKey).toList()) {
        if (auto action = NotificationActionModel::deserialize(element)) {
            actions.push_back(*action);
        }
    }
    return create(map.value(_uidKey).toString(), map.value(_wasShownKey).toBool(),
        StorageForm::timeOrZero(map.value(_retrievedDateKey)), StorageForm::timeOrZero(map.value(_publishedDateKey)),
        StorageForm::timeOrZero(map.value(_expirationDateKey)), map.value(_titleKey).toString(),
        map.value(_messageKey).toString(), actions);
}

bool NotificationModel::operator==(const NotificationModel& other) const
{
    return m_uid == other.m_uid && m_wasShown == other.m_wasShown && m_retrievedDate == other.m_retrievedDate
        && m_publishedDate == other.m_publishedDate && m_expirationDate == other.m_expirationDate
        && m_title == other.m_title && m_message == other.m_message && m_actions == other.m_actions;
}
