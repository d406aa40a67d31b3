// libFuzzer target for the "errors" list that account, update and connect replies share, and for
// the connect refusal with its title and buttons. Besides crashes it traps on a broken promise of
// the parsers: no entry kept twice, a text to show for every non-empty list and only for one, and
// a refusal that offers only buttons with both a title and an action.
#include "FuzzSupport.h"

#include "requests/BaseErrorResponse.h"
#include "requests/ConnectResponseError.h"

#include <QVariantList>

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto reply = Fuzz::replyInput(data, size);
    if (!reply) {
        return 0;
    }
    const std::vector<BaseErrorResponse> errors = BaseErrorResponse::parse(*reply);
    for (auto entry = errors.cbegin(); entry != errors.cend(); ++entry) {
        Fuzz::require(std::find(entry + 1, errors.cend(), *entry) == errors.cend());
    }
    Fuzz::require(!BaseErrorResponse::joinMessages(errors).isEmpty());

    const QVariant list = reply->value(BaseErrorResponse::_errorsKey);
    const bool hasEntries = list.type() == QVariant::List && !list.toList().isEmpty();
    const std::optional<QString> text = BaseErrorResponse::messagesText(*reply);
    Fuzz::require(text.has_value() == hasEntries);
    Fuzz::require(!text || !text->isEmpty());

    if (const auto refusal = ConnectResponseError::firstUsable(*reply)) {
        Fuzz::require(!refusal->getMessage().isEmpty());
        const QStringList titles = refusal->actionTitles();
        const QStringList names = refusal->actionNames();
        Fuzz::require(titles.size() == names.size());
        Fuzz::require(std::none_of(titles.cbegin(), titles.cend(), [](const QString& t) { return t.isEmpty(); }));
        Fuzz::require(std::none_of(names.cbegin(), names.cend(), [](const QString& n) { return n.isEmpty(); }));
    }
    return 0;
}
