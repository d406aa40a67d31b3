// What the command line prints for each answer, and the exit code that goes with it.
#include "CommandOutput.h"

#include <QString>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace {

// A stream whose text the test reads back.
class CapturedStream {
public:
    // std::tmpfile opens an anonymous file that the standard library deletes when fclose runs
    // through the deleter.
    CapturedStream()
        : m_file(std::tmpfile(), &std::fclose)
    {
    }
    // CommandOutput writes to this handle; the stream object keeps ownership of it.
    FILE* file() const { return m_file.get(); }
    // Flushes what CommandOutput has buffered, rewinds and reads the whole file in 256-byte
    // chunks, then decodes it as UTF-8. Because it rewinds first, calling it twice returns the
    // same text.
    QString text() const
    {
        std::fflush(m_file.get());
        std::rewind(m_file.get());
        QByteArray bytes;
        char buffer[256];
        std::size_t read = 0;
        while ((read = std::fread(buffer, 1, sizeof(buffer), m_file.get())) > 0) {
            // QByteArray::append takes an int length, and a chunk is never larger than 256 bytes.
            bytes.append(buffer, static_cast<int>(read));
        }
        return QString::fromUtf8(bytes);
    }

private:
    std::unique_ptr<FILE, int (*)(FILE*)> m_file;
};

using Result = RunningClient::Answer::Result;

} // namespace

struct PrintableCase {
    const char* name;
    QString text;
    QString printed;
};

class CommandOutputPrintableTest : public ::testing::TestWithParam<PrintableCase> { };

// The cases show that ESC, BEL, CR, LF, tab, U+2028 and the single character U+009B are removed.
// The printable rest of each escape sequence (for example "[2J") and Cyrillic text pass through
// unchanged.
TEST_P(CommandOutputPrintableTest, ControlCharactersAreDropped)
{
    EXPECT_EQ(CommandOutput::printable(GetParam().text), GetParam().printed);
}

INSTANTIATE_TEST_SUITE_P(Texts, CommandOutputPrintableTest,
    ::testing::Values(
        PrintableCase { "Plain", QStringLiteral("Connected to Oslo"), QStringLiteral("Connected to Oslo") },
        PrintableCase { "Russian", QStringLiteral("Подключено к Осло"), QStringLiteral("Подключено к Осло") },
        PrintableCase { "TitleSequence", QStringLiteral("Connected to \x1b]0;owned\x07Oslo"),
            QStringLiteral("Connected to ]0;ownedOslo") },
        PrintableCase { "ClearScreen", QStringLiteral("\x1b[2J\x1b[HOslo"), QStringLiteral("[2J[HOslo") },
        // The one-character CSI of the C1 set.
        PrintableCase { "EightBitCsi", QString(QChar(0x9b)) + QStringLiteral("31mOslo"), QStringLiteral("31mOslo") },
        PrintableCase { "LineBreaks", QStringLiteral("Oslo\r\nFaked line\u2028"), QStringLiteral("OsloFaked line") },
        PrintableCase { "Tab", QStringLiteral("Os\tlo"), QStringLiteral("Oslo") }),
    [](const ::testing::TestParamInfo<PrintableCase>& info) { return std::string(info.param.name); });

// One command line case: the command sent, the answer that came back, and the expected exit code
// with the exact stdout and stderr text.
struct AnswerCase {
    const char* name;
    InstanceRequest::Command command;
    RunningClient::Answer answer;
    int exitCode;
    QString out;
    QString err;
};

class CommandOutputAnswerTest : public ::testing::TestWithParam<AnswerCase> { };

// answer() prints the result and returns the exit code. The channel path is only printed for
// ChannelTakenByAnotherUser.
TEST_P(CommandOutputAnswerTest, PrintsTheAnswerAndChoosesTheExitCode)
{
    CapturedStream out;
    CapturedStream err;
    // Both streams start empty, so any text found afterwards was written by this single answer()
    // call.
    const CommandOutput output(out.file(), err.file());
    EXPECT_EQ(output.answer(InstanceRequest(GetParam().command), GetParam().answer, QStringLiteral("/tmp/channel")),
        GetParam().exitCode);
    EXPECT_EQ(out.text(), GetParam().out);
    EXPECT_EQ(err.text(), GetParam().err);
}

namespace {

// An answer that the running client actually gave, carrying the reply's outcome, text, connection
// flag and server list.
RunningClient::Answer replied(InstanceReply::Outcome outcome, const QString& text, bool connected,
    std::vector<InstanceReply::Server> servers = {})
{
    return { Result::Replied, InstanceReply(outcome, text, connected, std::move(servers)) };
}

// An answer with no reply, only the reason none came back.
RunningClient::Answer unanswered(Result result)
{
    return { result, std::nullopt };
}

} // namespace

// According to this table, a successful answer gives exit code 0 and a Status reply that is not
// connected gives 3. UnknownServer gives 2, and failures, an empty list and every case with no
// reply give 1. Error text goes to stderr after "lumenharbor: ". A list marks the selected server
// with "* " and indents the others by two spaces.
INSTANTIATE_TEST_SUITE_P(Answers, CommandOutputAnswerTest,
    ::testing::Values(AnswerCase { "StatusConnected", InstanceRequest::Command::Status,
                          replied(InstanceReply::Outcome::Done, QStringLiteral("Connected to Oslo"), true), 0,
                          QStringLiteral("Connected to Oslo\n"), {} },
        AnswerCase { "StatusNotConnected", InstanceRequest::Command::Status,
            replied(InstanceReply::Outcome::Done, QStringLiteral("Not running"), false), 3,
            QStringLiteral("Not running\n"), {} },
        // A tunnel being restored carries no traffic: the line says so and the exit code is that of
        // no connection.
        AnswerCase { "StatusReconnecting", InstanceRequest::Command::Status,
            replied(InstanceReply::Outcome::Done, QStringLiteral("Reconnecting to Oslo"), false), 3,
            QStringLiteral("Reconnecting to Oslo\n"), {} },
        AnswerCase { "StatusWithEscapes", InstanceRequest::Command::Status,
            replied(InstanceReply::Outcome::Done, QStringLiteral("Connected to \x1b]0;owned\x07Oslo"), true), 0,
            QStringLiteral("Connected to ]0;ownedOslo\n"), {} },
        AnswerCase { "ListMarksTheSelected", InstanceRequest::Command::List,
            replied(InstanceReply::Outcome::Done, QString(), false,
                { { QStringLiteral("Oslo"), false }, { QStringLiteral("Tok\x1b[2Jyo"), true } }),
            0, QStringLiteral("  Oslo\n* Tok[2Jyo\n"), {} },
        AnswerCase { "EmptyList", InstanceRequest::Command::List,
            replied(InstanceReply::Outcome::Done, QString(), false), 1, {},
            QStringLiteral("lumenharbor: No servers are known yet; sign in first\n") },
        AnswerCase { "UnknownServer", InstanceRequest::Command::Connect,
            replied(InstanceReply::Outcome::UnknownServer, QStringLiteral("There is no server named \"X\x07\""), false),
            2, {},
            QStringLiteral(
                "lumenharbor: There is no server named \"X\"\nTry \"lumenharbor --list\" for the servers.\n") },
        AnswerCase { "Failed", InstanceRequest::Command::Disconnect,
            replied(InstanceReply::Outcome::Failed, QStringLiteral("The connection did not end in time"), true), 1, {},
            QStringLiteral("lumenharbor: The connection did not end in time\n") },
        AnswerCase { "Connected", InstanceRequest::Command::Connect,
            replied(InstanceReply::Outcome::Done, QStringLiteral("Connected to Oslo"), true), 0,
            QStringLiteral("Connected to Oslo\n"), {} },
        // The new state, whether or not a tunnel is up.
        AnswerCase { "LocalNetworkOn", InstanceRequest::Command::LocalNetworkAccess,
            replied(InstanceReply::Outcome::Done, QStringLiteral("Local network access is on"), false), 0,
            QStringLiteral("Local network access is on\n"), {} },
        AnswerCase { "LocalNetworkOffWhileConnected", InstanceRequest::Command::LocalNetworkAccess,
            replied(InstanceReply::Outcome::Done, QStringLiteral("Local network access is off"), true), 0,
            QStringLiteral("Local network access is off\n"), {} },
        // An older client does not know the command.
        AnswerCase { "LocalNetworkRefused", InstanceRequest::Command::LocalNetworkAccess, unanswered(Result::Refused),
            1, {}, QStringLiteral("lumenharbor: Lumenharbor refused the command\n") },
        AnswerCase { "NotRunning", InstanceRequest::Command::Status, unanswered(Result::NotRunning), 1, {},
            QStringLiteral("lumenharbor: Lumenharbor is not running\n") },
        AnswerCase { "CouldNotStart", InstanceRequest::Command::Connect, unanswered(Result::CouldNotStart), 1, {},
            QStringLiteral("lumenharbor: Lumenharbor could not be started\n") },
        AnswerCase { "AnotherUsersClient", InstanceRequest::Command::Connect, unanswered(Result::RunningForAnotherUser),
            1, {}, QStringLiteral("lumenharbor: Lumenharbor is running for another user\n") },
        AnswerCase { "ChannelTaken", InstanceRequest::Command::Status, unanswered(Result::ChannelTakenByAnotherUser), 1,
            {},
            QStringLiteral("lumenharbor: Another user's program listens at /tmp/channel, where Lumenharbor expects "
                           "its own; nothing was sent to it\n") },
        AnswerCase { "Refused", InstanceRequest::Command::List, unanswered(Result::Refused), 1, {},
            QStringLiteral("lumenharbor: Lumenharbor refused the command\n") },
        AnswerCase { "TimedOut", InstanceRequest::Command::Status, unanswered(Result::TimedOut), 1, {},
            QStringLiteral("lumenharbor: Lumenharbor did not answer in time\n") }),
    [](const ::testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });
