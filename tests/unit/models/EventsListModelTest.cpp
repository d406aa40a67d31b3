/*
 * Checks the event list model through its public interface: fixed role numbers and names, the
 * three kinds of append and the flags each sets, how rows are announced and removed, and that uids
 * come from one counter. Each test builds its own model. QSignalSpy records rowsInserted and
 * rowsRemoved so the tests can read the first and last row each announcement names.
 */
#include "models/EventsListModel.h"

#include <QDateTime>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// Reads the uid role of one row as a quint64; the tests below only call it for rows that exist.
quint64 uidAt(const EventsListModel& model, int row)
{
    return model.data(model.index(row), EventsListModel::UidRole).value<quint64>();
}

} // namespace

TEST(EventsListModelTest, RolesAndNames)
{
    EventsListModel model;
    // The roles start at 257, one past Qt::UserRole (256), so they cannot collide with Qt's
    // built-in roles; roleNames gives the names QML uses to reach them.
    EXPECT_EQ(EventsListModel::UidRole, 257);
    EXPECT_EQ(EventsListModel::TimeRole, 258);
    EXPECT_EQ(EventsListModel::TitleRole, 259);
    EXPECT_EQ(EventsListModel::IsErrorRole, 260);
    EXPECT_EQ(EventsListModel::IsImportantRole, 261);
    const QHash<int, QByteArray> expected {
        { 257, "uid" },
        { 258, "time" },
        { 259, "title" },
        { 260, "is_error" },
        { 261, "is_important" },
    };
    EXPECT_EQ(model.roleNames(), expected);
}

TEST(EventsListModelTest, AppendKinds)
{
    EventsListModel model;
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    ASSERT_TRUE(inserted.isValid());
    // Taken before the first append so the time check below accepts either minute if the clock
    // rolls over while the test runs.
    const QDateTime before = QDateTime::currentDateTime();
    model.message("Connecting");
    model.error("Authentication failed");
    model.result("Connected");

    struct Row {
        const char* title;
        bool isError;
        bool isImportant;
    };
    const Row rows[]
        = { { "Connecting", false, false }, { "Authentication failed", true, false }, { "Connected", false, true } };
    ASSERT_EQ(model.rowCount(), 3);
    ASSERT_EQ(inserted.count(), 3);
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        const QModelIndex index = model.index(row);
        EXPECT_EQ(model.data(index, EventsListModel::TitleRole).toString(), rows[row].title);
        // message sets neither flag, error sets only IsError, and result sets only IsImportant.
        EXPECT_EQ(model.data(index, EventsListModel::IsErrorRole), QVariant(rows[row].isError));
        EXPECT_EQ(model.data(index, EventsListModel::IsImportantRole), QVariant(rows[row].isImportant));
        EXPECT_EQ(model.data(index, EventsListModel::UidRole).userType(), QMetaType::ULongLong);
        // One insertion per event, at the end.
        EXPECT_EQ(inserted[row][1].toInt(), row);
        // Arguments 1 and 2 of rowsInserted are the first and last row, so each call announces
        // exactly one row, the new last one.
        EXPECT_EQ(inserted[row][2].toInt(), row);
        const QString time = model.data(index, EventsListModel::TimeRole).toString();
        // The time role is the hours and minutes text; matching either the minute before the
        // appends or the minute now keeps the check stable across a minute boundary.
        EXPECT_TRUE(time == before.toString("hh:mm") || time == QDateTime::currentDateTime().toString("hh:mm"))
            << qPrintable(time);
    }
    // Uids rise by one per appended event, whatever its kind.
    EXPECT_EQ(uidAt(model, 1), uidAt(model, 0) + 1);
    EXPECT_EQ(uidAt(model, 2), uidAt(model, 1) + 1);
    // The stored time point equals itself floored to whole seconds, so events carry no sub-second
    // part.
    EXPECT_EQ(model.events()[2].getTime(), std::chrono::floor<std::chrono::seconds>(model.events()[2].getTime()));
}

TEST(EventsListModelTest, InvalidIndexOrRole)
{
    EventsListModel model;
    model.message("one");
    EXPECT_FALSE(model.data(model.index(1), EventsListModel::TitleRole).isValid());
    EXPECT_FALSE(model.data(QModelIndex(), EventsListModel::TitleRole).isValid());
    EXPECT_FALSE(model.data(model.index(0), Qt::DisplayRole).isValid());
    // 256 is just below the first role and 262 just past the last; both must give an invalid
    // variant, as Qt::DisplayRole does, since the model serves none of them.
    EXPECT_FALSE(model.data(model.index(0), 256).isValid());
    EXPECT_FALSE(model.data(model.index(0), 262).isValid());
    // A valid parent index has no children.
    EXPECT_EQ(model.rowCount(model.index(0)), 0) << "a flat list";
}

TEST(EventsListModelTest, ClearRemovesEverythingAndUidsKeepRising)
{
    EventsListModel model;
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    ASSERT_TRUE(removed.isValid());
    model.clear();
    // Clearing an empty list emits no removal at all, rather than a removal with an empty range.
    EXPECT_EQ(removed.count(), 0) << "nothing to remove";

    model.message("a");
    model.message("b");
    const quint64 last = uidAt(model, 1);
    model.clear();
    EXPECT_EQ(model.rowCount(), 0);
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed[0][1].toInt(), 0);
    // A single removal covers rows 0 to 1, both rows at once.
    EXPECT_EQ(removed[0][2].toInt(), 1);

    model.error("c");
    // Clearing does not reset the counter: the next event, here an error, gets last + 1.
    EXPECT_EQ(uidAt(model, 0), last + 1);

    // The counter belongs to the process, not to one list.
    EventsListModel other;
    other.message("d");
    // c took last + 1, so the first event of a second model gets last + 2.
    EXPECT_EQ(uidAt(other, 0), last + 2);
}
