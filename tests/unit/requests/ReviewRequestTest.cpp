// The review prompt's schedule.
#include "requests/ReviewRequest.h"

#include "QARequestTest.h"

#include <functional>

namespace {

using ReviewState = ReviewStateModel::State;

// Describes one schedule step: the state stored before, the operation to call, and the expected
// state, delay and alert.
struct ReviewCase {
    const char* name;
    std::function<void(ReviewRequest&)> operation;
    // nullopt means nothing is stored before the operation.
    std::optional<ReviewState> before;
    // The state afterwards; for waiting states the time is checked against now + delay.
    enum Kind { Unchanged, NoneStored, First, Second, Done } after;
    // Read only for the First and Second outcomes.
    std::chrono::seconds delay { 0 };
    bool alert = false;
};

// past lies before any test run and farFuture after it, so a waiting state is clearly due or
// clearly not due.
const TimePoint past = timePointFromSeconds(1000000000);
const TimePoint farFuture = timePointFromSeconds(4000000000);

ReviewState first(TimePoint time)
{
    return *ReviewStateModelWaitForFirstNotification::create(time);
}
ReviewState second(TimePoint time)
{
    return *ReviewStateModelWaitForSecondNotification::create(time);
}
ReviewState done()
{
    return *ReviewStateModelDone::create();
}

class ReviewScheduleTest : public QARequestTest, public ::testing::WithParamInterface<ReviewCase> { };

TEST_P(ReviewScheduleTest, MovesAsScheduled)
{
    const ReviewCase& c = GetParam();
    if (c.before) {
        // Storing happens before the spy exists, so this write is not counted as a change.
        settings->storeReviewStateModel(ReviewStateModel::create(*c.before));
    }
    ReviewRequest review(settings.get());
    QSignalSpy alert(&review, &ReviewRequest::showAlert);
    QSignalSpy changed(settings.get(), &SettingsManager::reviewStateModelChanged);
    // start and end bracket the operation, so the new time must fall between start + delay and end
    // + delay.
    const TimePoint start = currentTimePoint();
    c.operation(review);
    const TimePoint end = currentTimePoint();
    EXPECT_EQ(alert.count(), c.alert ? 1 : 0);

    const auto stored = settings->fetchReviewStateModel();
    switch (c.after) {
    case ReviewCase::Unchanged:
        // Unchanged also means that no store write happened at all.
        EXPECT_EQ(changed.count(), 0);
        EXPECT_EQ(stored.has_value(), c.before.has_value());
        if (stored) {
            EXPECT_EQ(stored->getState(), *c.before);
        }
        return;
    case ReviewCase::NoneStored:
        EXPECT_FALSE(stored.has_value());
        return;
    case ReviewCase::Done:
        ASSERT_TRUE(stored.has_value());
        EXPECT_TRUE(std::holds_alternative<ReviewStateModelDone>(stored->getState()));
        return;
    case ReviewCase::First:
    case ReviewCase::Second: {
        ASSERT_TRUE(stored.has_value());
        TimePoint next;
        if (c.after == ReviewCase::First) {
            ASSERT_TRUE(std::holds_alternative<ReviewStateModelWaitForFirstNotification>(stored->getState()));
            next = std::get<ReviewStateModelWaitForFirstNotification>(stored->getState()).getNextNotification();
        } else {
            ASSERT_TRUE(std::holds_alternative<ReviewStateModelWaitForSecondNotification>(stored->getState()));
            next = std::get<ReviewStateModelWaitForSecondNotification>(stored->getState()).getNextNotification();
        }
        // Counted from now, not from the old time.
        EXPECT_GE(next, start + c.delay);
        EXPECT_LE(next, end + c.delay);
        return;
    }
    }
}

const auto checkState = [](ReviewRequest& r) { r.checkState(); };
const auto laterUsed = [](ReviewRequest& r) { r.laterUsed(); };
const auto neverUsed = [](ReviewRequest& r) { r.neverUsed(); };
const auto reviewUsed = [](ReviewRequest& r) { r.reviewUsed(); };
// For example, days(7) is 7 × 86400 = 604800 seconds.
constexpr std::chrono::seconds days(int n)
{
    return std::chrono::seconds(n * 86400);
}

// A check with nothing stored schedules the first prompt in ten days; a due wait alerts and
// changes nothing. Later pushes the same wait seven days from now. Never moves first to second in
// sixty days, and second to done. Review ends the schedule from any state, even when nothing is
// stored.
INSTANTIATE_TEST_SUITE_P(Schedule, ReviewScheduleTest,
    ::testing::Values(
        ReviewCase { "check_none_schedules_first", checkState, std::nullopt, ReviewCase::First, days(10) },
        ReviewCase { "check_first_due", checkState, first(past), ReviewCase::Unchanged, {}, true },
        ReviewCase { "check_first_not_due", checkState, first(farFuture), ReviewCase::Unchanged },
        ReviewCase { "check_second_due", checkState, second(past), ReviewCase::Unchanged, {}, true },
        ReviewCase { "check_second_not_due", checkState, second(farFuture), ReviewCase::Unchanged },
        ReviewCase { "check_done", checkState, done(), ReviewCase::Unchanged },
        ReviewCase { "later_first_from_now", laterUsed, first(farFuture), ReviewCase::First, days(7) },
        ReviewCase { "later_second_from_now", laterUsed, second(past), ReviewCase::Second, days(7) },
        ReviewCase { "later_done", laterUsed, done(), ReviewCase::Unchanged },
        ReviewCase { "later_none", laterUsed, std::nullopt, ReviewCase::NoneStored },
        ReviewCase { "never_first_schedules_second", neverUsed, first(past), ReviewCase::Second, days(60) },
        ReviewCase { "never_second_ends", neverUsed, second(past), ReviewCase::Done },
        ReviewCase { "never_done", neverUsed, done(), ReviewCase::Unchanged },
        ReviewCase { "never_none", neverUsed, std::nullopt, ReviewCase::NoneStored },
        ReviewCase { "review_first", reviewUsed, first(farFuture), ReviewCase::Done },
        ReviewCase { "review_none", reviewUsed, std::nullopt, ReviewCase::Done }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
