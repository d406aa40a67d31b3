// The user's end of the exclusion socket against a stand-in speaking the daemon's frames: every
// kind of reply, in the blocking form and with signals.
#include "ExclusionSocketStandin.h"

#include "ipc/ExclusionChannel.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using Outcome = ExclusionReply::Outcome;

// The shared names in /tmp are this program's alone.
const QString suffix = QStringLiteral("-exclusion-channel-test-%1").arg(::getpid());
using Answer = ExclusionSocketStandin::Answer;

QVariantMap processMap(qint64 pid, const QString& name, const QString& command)
{
    return { { QStringLiteral("pid"), pid }, { QStringLiteral("name"), name }, { QStringLiteral("command"), command } };
}

// What the "Processes" case must read back from its two processMap entries; the second has an
// empty command, so an empty command has to survive the exchange.
const std::vector<ExcludedProcess> listedProcesses {
    { 4100, QStringLiteral("firefox"), QStringLiteral("/usr/lib/firefox/firefox --new-window") },
    { 4107, QStringLiteral("Web Content"), QString() },
};

struct ExchangeCase {
    const char* name;
    ExclusionRequest request;
    Answer answer;
    Outcome outcome;
    QString problem;
    std::vector<ExcludedProcess> processes;
};

// Prints only the case name, so a failing case is named rather than dumped.
std::ostream& operator<<(std::ostream& stream, const ExchangeCase& c)
{
    return stream << c.name;
}

// The channel's own problem texts, compared verbatim with reply.problem().
const QString notRunning = QStringLiteral("the Lumenharbor daemon is not running");
const QString noAnswer = QStringLiteral("the Lumenharbor daemon did not answer");
const QString unreadable = QStringLiteral("the Lumenharbor daemon's answer could not be read");

// A frame that looks like one but does not decrypt, then plain bytes.
const QByteArray garbage = QByteArrayLiteral("HEAD\x01\x02not a frame at allTAIL{\"excluded\": 4100}");

// Text under "error" becomes a Refused reply's problem. A reply naming another pid or no pid is
// Unreadable, and so is a whole list with one bad entry, as in ProcessWithFractionalPid. An
// "error" that is not text is ignored, and the processes are read instead. Answers with no
// message, whether bytes that do not decode or nothing before the close, are NoReply.
const ExchangeCase exchangeCases[] = {
    { "Processes", ExclusionRequest::list(),
        { QVariantMap { { QStringLiteral("processes"),
              QVariantList {
                  processMap(4100, QStringLiteral("firefox"), QStringLiteral("/usr/lib/firefox/firefox --new-window")),
                  processMap(4107, QStringLiteral("Web Content"), QString()) } } },
            {} },
        Outcome::Done, QString(), listedProcesses },
    { "NoProcesses", ExclusionRequest::list(), { QVariantMap { { QStringLiteral("processes"), QVariantList() } }, {} },
        Outcome::Done, QString(), {} },
    { "Excluded", ExclusionRequest::exclude(4100), { QVariantMap { { QStringLiteral("excluded"), 4100 } }, {} },
        Outcome::Done, QString(), {} },
    { "Ended", ExclusionRequest::end(4107), { QVariantMap { { QStringLiteral("ended"), 4107 } }, {} }, Outcome::Done,
        QString(), {} },
    { "Error", ExclusionRequest::exclude(4100),
        { QVariantMap { { QStringLiteral("error"), QStringLiteral("Process 4100 is not a child of the caller") } },
            {} },
        Outcome::Refused, QStringLiteral("Process 4100 is not a child of the caller"), {} },
    { "ErrorToAList", ExclusionRequest::list(),
        { QVariantMap { { QStringLiteral("error"), QStringLiteral("Unknown request") } }, {} }, Outcome::Refused,
        QStringLiteral("Unknown request"), {} },
    { "AnotherProcessExcluded", ExclusionRequest::exclude(4100),
        { QVariantMap { { QStringLiteral("excluded"), 4101 } }, {} }, Outcome::Unreadable, unreadable, {} },
    { "EndedWithoutItsProcess", ExclusionRequest::end(4100), { QVariantMap { { QStringLiteral("ended"), true } }, {} },
        Outcome::Unreadable, unreadable, {} },
    { "ProcessesNotAList", ExclusionRequest::list(),
        { QVariantMap { { QStringLiteral("processes"), QStringLiteral("4100") } }, {} }, Outcome::Unreadable,
        unreadable, {} },
    { "ProcessWithoutName", ExclusionRequest::list(),
        { QVariantMap { { QStringLiteral("processes"),
              QVariantList {
                  QVariantMap { { QStringLiteral("pid"), 4100 }, { QStringLiteral("command"), QString() } } } } },
            {} },
        Outcome::Unreadable, unreadable, {} },
    { "ProcessWithFractionalPid", ExclusionRequest::list(),
        { QVariantMap { { QStringLiteral("processes"),
              QVariantList { processMap(4100, QStringLiteral("a"), QString()),
                  QVariantMap { { QStringLiteral("pid"), 41.5 }, { QStringLiteral("name"), QStringLiteral("b") },
                      { QStringLiteral("command"), QString() } } } } },
            {} },
        Outcome::Unreadable, unreadable, {} },
    { "ErrorNotAText", ExclusionRequest::list(),
        { QVariantMap { { QStringLiteral("error"), 5 }, { QStringLiteral("processes"), QVariantList() } }, {} },
        Outcome::Done, QString(), {} },
    { "Garbage", ExclusionRequest::list(), { std::nullopt, garbage }, Outcome::NoReply, noAnswer, {} },
    { "ClosedWithoutReply", ExclusionRequest::exclude(4100), { std::nullopt, {} }, Outcome::NoReply, noAnswer, {} },
};

// A stand-in in a temporary directory of this user (who is the expected daemon user here).
class ExclusionChannelTest : public ::testing::TestWithParam<ExchangeCase> {
protected:
    // Every request is answered with this case's answer, captured by value; the request and peer
    // credentials are ignored.
    void SetUp() override
    {
        // Checked first: place is built from the directory's path.
        ASSERT_TRUE(directory.isValid());
        standin = std::make_unique<ExclusionSocketStandin>(place.exclusionSocketName());
        ASSERT_TRUE(standin->isListening());
        const Answer answer = GetParam().answer;
        standin->setScript([answer](const QVariantMap&, const PeerCredentials&) { return answer; });
    }

    // All three parts are compared, so a Refused or Unreadable reply must also carry an empty
    // process list.
    void expectReply(const ExclusionReply& reply) const
    {
        EXPECT_EQ(reply.outcome(), GetParam().outcome);
        EXPECT_EQ(reply.problem(), GetParam().problem);
        EXPECT_EQ(reply.processes(), GetParam().processes);
    }

    // Declared before place, so the directory exists when place is initialised from its path.
    QTemporaryDir directory;
    DaemonSocketPlace place { suffix, directory.path() };
    std::unique_ptr<ExclusionSocketStandin> standin;
};

TEST_P(ExclusionChannelTest, SentAnsweredWithSignals)
{
    ExclusionChannel channel(place, ::geteuid(), nullptr);
    QSignalSpy requests(standin.get(), &ExclusionSocketStandin::requestReceived);
    QSignalSpy replies(&channel, &ExclusionChannel::replied);
    channel.send(GetParam().request);
    // send does not answer synchronously; the spy stays empty until wait runs the event loop.
    EXPECT_TRUE(replies.isEmpty()) << "the reply comes from the event loop";
    ASSERT_TRUE(replies.wait(5000));
    ASSERT_EQ(requests.count(), 1);
    EXPECT_EQ(ExclusionRequest::fromMessage(requests.at(0).at(0).toMap()), GetParam().request);
    EXPECT_EQ(requests.at(0).at(1).toLongLong(), ::getpid());
    // replied carries the request beside its reply, so a receiver can tell which request was
    // answered.
    EXPECT_EQ(replies.at(0).at(0).value<ExclusionRequest>(), GetParam().request);
    expectReply(replies.at(0).at(1).value<ExclusionReply>());
}

TEST_P(ExclusionChannelTest, AskedBlocking)
{
    // The blocking form runs no event loop here: the stand-in serves from a thread of its own.
    QThread thread;
    QSignalSpy requests(standin.get(), &ExclusionSocketStandin::requestReceived);
    // Deleted in its thread once that ends.
    QObject::connect(&thread, &QThread::finished, standin.get(), &QObject::deleteLater);
    standin->moveToThread(&thread);
    thread.start();
    const ExclusionChannel channel(place, ::geteuid(), nullptr);
    const ExclusionReply reply = channel.ask(GetParam().request);
    // Ours no more: the thread deletes it.
    static_cast<void>(standin.release());
    thread.quit();
    ASSERT_TRUE(thread.wait(5000));
    ASSERT_EQ(requests.count(), 1);
    EXPECT_EQ(ExclusionRequest::fromMessage(requests.at(0).at(0).toMap()), GetParam().request);
    expectReply(reply);
}

// Names each instance after its case, for example
// Replies/ExclusionChannelTest.AskedBlocking/Garbage.
INSTANTIATE_TEST_SUITE_P(Replies, ExclusionChannelTest, ::testing::ValuesIn(exchangeCases),
    [](const ::testing::TestParamInfo<ExchangeCase>& info) { return std::string(info.param.name); });

// Where the daemon is looked for: its own directory when only its user can place names there, then
// the shared name in /tmp; a listener of another user is told nothing.
enum class Listener { None, Directory, Shared, Both };

// One placement: which names have a listener, whether the daemon is expected to be this user, and
// the outcome the list request must get.
struct PlaceCase {
    const char* name;
    Listener listener;
    bool daemonIsThisUser;
    Outcome outcome;
    // Which stand-in hears the request: "directory", "shared" or none.
    const char* heardAt;
    // The directory writable by everyone, so that anyone could have put the socket there.
    bool openDirectory = false;
};

std::ostream& operator<<(std::ostream& stream, const PlaceCase& c)
{
    return stream << c.name;
}

class ExclusionChannelPlaceTest : public ::testing::TestWithParam<PlaceCase> { };

TEST_P(ExclusionChannelPlaceTest, AskedWhereTheDaemonIs)
{
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const DaemonSocketPlace place(suffix, directory.path());
    if (GetParam().openDirectory) {
        // QFile::Permissions flags are hex-valued, so 0x7777 grants read, write and execute to
        // owner, user, group and others.
        ASSERT_TRUE(QFile::setPermissions(directory.path(), QFile::Permissions(0x7777)));
    }
    const Listener listener = GetParam().listener;
    std::optional<ExclusionSocketStandin> inDirectory;
    std::optional<ExclusionSocketStandin> shared;
    if (listener == Listener::Directory || listener == Listener::Both) {
        inDirectory.emplace(place.exclusionSocketName());
    }
    if (listener == Listener::Shared || listener == Listener::Both) {
        shared.emplace(place.sharedExclusionSocketName());
    }
    QStringList heard;
    for (auto [standin, where] : { std::make_pair(&inDirectory, QStringLiteral("directory")),
             std::make_pair(&shared, QStringLiteral("shared")) }) {
        if (!*standin) {
            continue;
        }
        ASSERT_TRUE((*standin)->isListening());
        (*standin)->setScript([&heard, name = where](const QVariantMap&, const PeerCredentials&) {
            heard.append(name);
            return Answer { QVariantMap { { QStringLiteral("processes"), QVariantList() } }, {} };
        });
    }
    // One above this user's uid stands for another user, so every listener here, all owned by this
    // user, is another user's. In AnotherUserAtTheSharedName the channel sends it no request and
    // reports Untrusted.
    const uid_t daemonUid = GetParam().daemonIsThisUser ? ::geteuid() : ::geteuid() + 1;

    ExclusionChannel channel(place, daemonUid, nullptr);
    QSignalSpy replies(&channel, &ExclusionChannel::replied);
    channel.send(ExclusionRequest::list());
    ASSERT_TRUE(replies.wait(5000));
    EXPECT_EQ(replies.at(0).at(1).value<ExclusionReply>().outcome(), GetParam().outcome);
    // At most one label is expected. In DirectoryFirst, this shows the shared name is not asked
    // once the directory's listener has answered.
    const QStringList expected
        = GetParam().heardAt ? QStringList { QString::fromLatin1(GetParam().heardAt) } : QStringList();
    EXPECT_EQ(heard, expected);
}

INSTANTIATE_TEST_SUITE_P(Places, ExclusionChannelPlaceTest,
    ::testing::Values(PlaceCase { "NothingListening", Listener::None, true, Outcome::NotRunning, nullptr },
        PlaceCase { "InItsDirectory", Listener::Directory, true, Outcome::Done, "directory" },
        PlaceCase { "AtTheSharedName", Listener::Shared, true, Outcome::Done, "shared" },
        PlaceCase { "DirectoryFirst", Listener::Both, true, Outcome::Done, "directory" },
        // Anyone could have put a socket into that directory: it is not looked into, and nothing
        // listens in /tmp.
        PlaceCase { "DirectoryOthersCanWriteTo", Listener::Directory, true, Outcome::NotRunning, nullptr, true },
        PlaceCase { "AnotherUserAtTheSharedName", Listener::Shared, false, Outcome::Untrusted, nullptr }),
    [](const ::testing::TestParamInfo<PlaceCase>& info) { return std::string(info.param.name); });

TEST(ExclusionChannelAbsent, NoDirectoryIsNoDaemon)
{
    // No socket can exist under a directory that does not exist, so ask must report NotRunning
    // with the notRunning text.
    const ExclusionChannel channel(
        DaemonSocketPlace(suffix, QStringLiteral("/nonexistent/lumenharbor")), ::geteuid(), nullptr);
    const ExclusionReply reply = channel.ask(ExclusionRequest::list());
    EXPECT_EQ(reply.outcome(), Outcome::NotRunning);
    EXPECT_EQ(reply.problem(), notRunning);
}

// The blocking form tries the names in the same order.
TEST(ExclusionChannelAbsent, BlockingFormFindsTheSharedName)
{
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const DaemonSocketPlace place(suffix, directory.path());
    QThread thread;
    // Allocated with new, because after the move the thread's deleteLater deletes it.
    auto* standin = new ExclusionSocketStandin(place.sharedExclusionSocketName());
    ASSERT_TRUE(standin->isListening());
    // Echoes the request's pid, so the reply matches end(4100); an echo of another pid would be
    // Unreadable.
    standin->setScript([](const QVariantMap& request, const PeerCredentials&) {
        return Answer { QVariantMap { { QStringLiteral("ended"), request.value(QStringLiteral("pid")) } }, {} };
    });
    QObject::connect(&thread, &QThread::finished, standin, &QObject::deleteLater);
    standin->moveToThread(&thread);
    thread.start();
    // Only the shared name listens here, so ask must move on to it after finding nothing at the
    // directory's name.
    const ExclusionReply reply = ExclusionChannel(place, ::geteuid(), nullptr).ask(ExclusionRequest::end(4100));
    thread.quit();
    ASSERT_TRUE(thread.wait(5000));
    EXPECT_EQ(reply.outcome(), Outcome::Done);
}

// Requests as the daemon reads them back.
TEST(ExclusionRequestMessage, ReadBackAsWritten)
{
    // 2147483647 is the largest 32-bit signed value, so the top of the pid range must survive the
    // round trip.
    for (const ExclusionRequest& request :
        { ExclusionRequest::list(), ExclusionRequest::exclude(4100), ExclusionRequest::end(2147483647) }) {
        EXPECT_EQ(ExclusionRequest::fromMessage(request.toMessage()), request);
    }
    // Pins the exact map the daemon reads: the kind under "request" and the number under "pid".
    EXPECT_EQ(ExclusionRequest::exclude(4100).toMessage(),
        (QVariantMap { { QStringLiteral("request"), QStringLiteral("exclude") }, { QStringLiteral("pid"), 4100 } }));
}

TEST(ExclusionRequestMessage, PidsThatAreNot)
{
    // Each must be rejected: zero, negative, fractional, text, boolean, 4294967296 (one past the
    // 32-bit unsigned range) and a missing pid.
    for (const QVariant& pid : { QVariant(0), QVariant(-3), QVariant(2.5), QVariant(QStringLiteral("12")),
             QVariant(true), QVariant(4294967296.0), QVariant() }) {
        EXPECT_FALSE(ExclusionRequest::fromMessage(
            { { QStringLiteral("request"), QStringLiteral("exclude") }, { QStringLiteral("pid"), pid } }))
            << pid.toString().toStdString();
    }
    // A valid pid does not save an unknown request kind.
    EXPECT_FALSE(ExclusionRequest::fromMessage(
        { { QStringLiteral("request"), QStringLiteral("kill") }, { QStringLiteral("pid"), 12 } }));
}

// Replies as the daemon writes them and the client reads them back, through JSON as they travel.
TEST(ExclusionReplyMessage, ReadBackAsTheDaemonWroteThem)
{
    const std::vector<ExcludedProcess> processes { { 12, QStringLiteral("game"), QStringLiteral("game --eu") },
        { 40, QStringLiteral("sh"), QString() } };
    // Each reply is written for its request, as the daemon does, and read back against the same
    // request.
    const struct {
        ExclusionRequest request;
        ExclusionReply reply;
    } cases[] = {
        { ExclusionRequest::list(), ExclusionReply(Outcome::Done, QString(), processes) },
        { ExclusionRequest::list(), ExclusionReply(Outcome::Done) },
        { ExclusionRequest::exclude(4100), ExclusionReply(Outcome::Done) },
        { ExclusionRequest::end(4100), ExclusionReply(Outcome::Done) },
        { ExclusionRequest::exclude(4100),
            ExclusionReply(Outcome::Refused, QStringLiteral("Process 4100 does not belong to you")) },
    };
    for (const auto& c : cases) {
        // The message goes through JSON text, so the reader sees only the types JSON can carry,
        // not the original QVariants.
        const QByteArray json = QJsonDocument(QJsonObject::fromVariantMap(c.reply.toMessage(c.request))).toJson();
        const ExclusionReply back
            = ExclusionReply::fromMessage(c.request, QJsonDocument::fromJson(json).object().toVariantMap());
        EXPECT_EQ(back.outcome(), c.reply.outcome()) << json.toStdString();
        EXPECT_EQ(back.problem(), c.reply.problem()) << json.toStdString();
        EXPECT_EQ(back.processes(), c.reply.processes()) << json.toStdString();
    }
    // A reply for another process is not this request's.
    EXPECT_EQ(ExclusionReply::fromMessage(
                  ExclusionRequest::end(1), ExclusionReply(Outcome::Done).toMessage(ExclusionRequest::end(2)))
                  .outcome(),
        Outcome::Unreadable);
}

} // namespace
