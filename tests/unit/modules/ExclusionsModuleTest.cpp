// The window's side of the exclusions against a stand-in of the daemon's exclusion socket: the list
// as the screen reads it, ending an exclusion, and the daemon's problems as sentences.
#include "ExclusionSocketStandin.h"

#include "ipc/ExclusionChannel.h"
#include "modules/ExclusionsModule.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using Answer = ExclusionSocketStandin::Answer;

QVariantMap process(int pid, const QString& name, const QString& command)
{
    return { { QStringLiteral("pid"), pid }, { QStringLiteral("name"), name }, { QStringLiteral("command"), command } };
}

class ExclusionsModuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(directory.isValid());
        ASSERT_TRUE(standin.isListening());
    }

    QTemporaryDir directory;
    DaemonSocketPlace place { QStringLiteral("-exclusions-module-test"), directory.path() };
    ExclusionSocketStandin standin { place.exclusionSocketName() };
    ExclusionsModule module { nullptr, nullptr, new ExclusionChannel(place, ::geteuid(), nullptr), nullptr };
    QSignalSpy changed { &module, &ExclusionsModule::processesChanged };
    QSignalSpy errors { &module, &ExclusionsModule::exclusionError };
    QSignalSpy requests { &standin, &ExclusionSocketStandin::requestReceived };
};

// The second entry has an empty command, so the comparison also covers an empty string surviving
// the round trip.
const QVariantList twoProcesses { process(4100, QStringLiteral("firefox"), QStringLiteral("firefox --new-window")),
    process(4107, QStringLiteral("Web Content"), QString()) };

TEST_F(ExclusionsModuleTest, RefreshBringsTheList)
{
    // Answers every request with the two processes, whatever its kind.
    standin.setScript([](const QVariantMap&, const PeerCredentials&) {
        return Answer { QVariantMap { { QStringLiteral("processes"), twoProcesses } }, {} };
    });
    EXPECT_TRUE(module.processes().isEmpty());
    module.doRefresh();
    // The answer arrives through the event loop. wait runs it for up to 5000 ms until
    // processesChanged fires.
    ASSERT_TRUE(changed.wait(5000));
    EXPECT_EQ(module.processes(), twoProcesses);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(ExclusionsModuleTest, EndingAnExclusionAsksForTheListAgain)
{
    // An "end" request gets "ended" echoing the pid back. Any other request gets an empty process
    // list.
    standin.setScript([](const QVariantMap& request, const PeerCredentials&) {
        if (request.value(QStringLiteral("request")) == QStringLiteral("end")) {
            return Answer { QVariantMap { { QStringLiteral("ended"), request.value(QStringLiteral("pid")) } }, {} };
        }
        return Answer { QVariantMap { { QStringLiteral("processes"), QVariantList() } }, {} };
    });
    module.doEndExclusion(4107);
    ASSERT_TRUE(changed.wait(5000));
    ASSERT_EQ(requests.count(), 2);
    EXPECT_EQ(requests.at(0).at(0).toMap(),
        (QVariantMap { { QStringLiteral("request"), QStringLiteral("end") }, { QStringLiteral("pid"), 4107 } }));
    EXPECT_EQ(requests.at(1).at(0).toMap(), (QVariantMap { { QStringLiteral("request"), QStringLiteral("list") } }));
    EXPECT_TRUE(module.processes().isEmpty());
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(ExclusionsModuleTest, RefusalIsShownAndTheListAskedAgain)
{
    standin.setScript([](const QVariantMap& request, const PeerCredentials&) {
        if (request.value(QStringLiteral("request")) == QStringLiteral("end")) {
            // The refusal carries its message under "error". The module reports it once and still
            // asks for the list, which comes back as twoProcesses.
            return Answer { QVariantMap { { QStringLiteral("error"), QStringLiteral("No process 4107") } }, {} };
        }
        return Answer { QVariantMap { { QStringLiteral("processes"), twoProcesses } }, {} };
    });
    module.doEndExclusion(4107);
    ASSERT_TRUE(changed.wait(5000));
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.at(0).at(0).toString(), QStringLiteral("No process 4107"));
    EXPECT_EQ(module.processes(), twoProcesses);
}

TEST_F(ExclusionsModuleTest, NoPidNoRequest)
{
    // doEndExclusion(0) must send nothing. The single request counted below is the list sent by
    // doRefresh.
    module.doEndExclusion(0);
    module.doRefresh();
    ASSERT_TRUE(errors.wait(5000)) << "the stand-in answers its default error to the list";
    EXPECT_EQ(requests.count(), 1);
    EXPECT_EQ(errors.at(0).at(0).toString(), QStringLiteral("Unknown request"));
}

TEST(ExclusionsModule, DaemonAwayIsASentence)
{
    // The socket place points into a directory that does not exist, so connecting fails and the
    // module reports the sentence checked below.
    ExclusionsModule module(nullptr, nullptr,
        new ExclusionChannel(
            DaemonSocketPlace(QStringLiteral("-exclusions-module-test"), QStringLiteral("/nonexistent")), ::geteuid(),
            nullptr),
        nullptr);
    QSignalSpy errors(&module, &ExclusionsModule::exclusionError);
    module.doRefresh();
    ASSERT_TRUE(errors.wait(5000));
    EXPECT_EQ(errors.at(0).at(0).toString(), QStringLiteral("The Lumenharbor daemon is not running"));
}

TEST(ExclusionsModule, Sentences)
{
    // sentence keeps an empty string empty, capitalises a lowercase first letter (Cyrillic
    // included), and leaves an already capitalised text unchanged.
    EXPECT_EQ(ExclusionsModule::sentence(QString()), QString());
    EXPECT_EQ(ExclusionsModule::sentence(QStringLiteral("демон не отвечает")), QStringLiteral("Демон не отвечает"));
    EXPECT_EQ(ExclusionsModule::sentence(QStringLiteral("Already")), QStringLiteral("Already"));
}

} // namespace
