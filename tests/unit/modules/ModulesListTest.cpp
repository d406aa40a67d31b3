// The registry's fan-out against the real settings store in a temporary home.
#include "ModulesList.h"
#include "core/SettingsManager.h"
#include "modules/BaseApplicationModule.h"

#include "SampleRecords.h"
#include "TemporarySettings.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Writes "<name>.<hook>" into a shared journal for every hook.
class RecordingModule : public BaseApplicationModule {
public:
    RecordingModule(const QString& name, QStringList* journal, SettingsManager* settings)
        : BaseApplicationModule(nullptr, settings, nullptr)
        , m_name(name)
        , m_journal(journal)
    {
    }
    void onApplicationStarted() override { record("started"); }
    void onApplicationFinished() override { record("finished"); }
    void onUserLoggedIn() override { record("in"); }
    void onUserLoggedOut() override { record("out"); }
    void onVPNConnected() override { record("connected"); }
    void onVPNDisconnected() override { record("disconnected"); }

private:
    // Each hook becomes one journal entry in the form "<name>.<hook>", for example "B.in".
    void record(const char* hook) { m_journal->append(m_name + QLatin1Char('.') + QLatin1String(hook)); }
    QString m_name;
    QStringList* m_journal;
};

// Fixture: settings are isolated in a temporary home, and three recording modules A, B and C are
// registered in that order as ModuleA, ModuleB and ModuleC. All three share one journal.
class ModulesListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        // The store is created only after the temporary home is checked, so it reads and writes
        // there.
        settings = std::make_unique<SettingsManager>();
        registry = std::make_unique<ModulesList>(settings.get(), nullptr, nullptr);
        for (const char* name : { "A", "B", "C" }) {
            modules.push_back(std::make_unique<RecordingModule>(QString::fromLatin1(name), &journal, settings.get()));
            // Registration order is what Forward enumeration and every forward fan-out follow.
            registry->registerModule(QByteArray("Module") + name, modules.back().get());
        }
    }

    // Returns the journal and clears it, so each expectation sees only the hooks called since the
    // previous take.
    QStringList take()
    {
        QStringList taken = journal;
        journal.clear();
        return taken;
    }

    TemporarySettings home;
    std::unique_ptr<SettingsManager> settings;
    std::unique_ptr<ModulesList> registry;
    std::vector<std::unique_ptr<RecordingModule>> modules;
    QStringList journal;
};

// Every onApplicationStarted begins with these three entries in registration order.
const QStringList startedForward { "A.started", "B.started", "C.started" };

} // namespace

TEST_F(ModulesListTest, EnumeratesInBothDirections)
{
    QStringList forward;
    QStringList backward;
    registry->enumModules(ModulesList::Direction::Forward,
        [&](const QByteArray& name, BaseApplicationModule*) { forward.append(QString::fromLatin1(name)); });
    registry->enumModules(ModulesList::Direction::Backward,
        [&](const QByteArray& name, BaseApplicationModule*) { backward.append(QString::fromLatin1(name)); });
    EXPECT_EQ(forward, QStringList({ "ModuleA", "ModuleB", "ModuleC" }));
    EXPECT_EQ(backward, QStringList({ "ModuleC", "ModuleB", "ModuleA" }));
}

TEST_F(ModulesListTest, ProvisionedWithAccountStartsThenLogsInForwards)
{
    settings->storeProviderModel(SampleRecords::provider());
    settings->storeAccountModel(SampleRecords::onlineAccount());
    // With a provider and an account already stored, start runs started forwards, then logged-in
    // forwards.
    registry->onApplicationStarted();
    EXPECT_EQ(take(), startedForward + QStringList({ "A.in", "B.in", "C.in" }));
}

TEST_F(ModulesListTest, ProvisionedWithoutAccountLogsOutBackwards)
{
    settings->storeProviderModel(SampleRecords::provider());
    // A provider without an account turns into logged-out hooks, run backwards from C to A.
    registry->onApplicationStarted();
    EXPECT_EQ(take(), startedForward + QStringList({ "C.out", "B.out", "A.out" }));
}

TEST_F(ModulesListTest, WaitsForProvisioningAndAnnouncesOnce)
{
    settings->storeAccountModel(SampleRecords::onlineAccount());
    // Without a provider, start calls only the started hooks, even though an account is stored.
    registry->onApplicationStarted();
    EXPECT_EQ(take(), startedForward);

    // Account changes before provisioning are not followed.
    settings->storeAccountModel(std::nullopt);
    settings->storeAccountModel(SampleRecords::onlineAccount());
    EXPECT_TRUE(take().isEmpty());

    // Storing the provider announces the account stored earlier, exactly once.
    settings->storeProviderModel(SampleRecords::provider());
    EXPECT_EQ(take(), QStringList({ "A.in", "B.in", "C.in" }));
    // A later provider store (a status refresh) announces nothing again.
    settings->storeProviderModel(SampleRecords::provider(QStringLiteral("disabled")));
    EXPECT_TRUE(take().isEmpty());
}

TEST_F(ModulesListTest, SameAccountTwiceLogsInOnceAndRemovalLogsOutBackwards)
{
    settings->storeProviderModel(SampleRecords::provider());
    registry->onApplicationStarted();
    take();

    // The first store moves from no account to an account and logs in. Storing the same account
    // again, and then switching to the free account, adds no hooks.
    settings->storeAccountModel(SampleRecords::onlineAccount());
    settings->storeAccountModel(SampleRecords::onlineAccount());
    settings->storeAccountModel(SampleRecords::freeAccount());
    EXPECT_EQ(take(), QStringList({ "A.in", "B.in", "C.in" }));

    // Clearing the account logs out backwards, from C to A.
    settings->storeAccountModel(std::nullopt);
    EXPECT_EQ(take(), QStringList({ "C.out", "B.out", "A.out" }));
}

TEST_F(ModulesListTest, FinishRunsBackwardsAndStopsFollowingTheStore)
{
    registry->onApplicationStarted();
    take();
    // Finishing runs backwards. After it, provider and account stores call no hooks.
    registry->onApplicationFinished();
    EXPECT_EQ(take(), QStringList({ "C.finished", "B.finished", "A.finished" }));

    settings->storeProviderModel(SampleRecords::provider());
    settings->storeAccountModel(SampleRecords::onlineAccount());
    EXPECT_TRUE(take().isEmpty());
}

TEST_F(ModulesListTest, FinishAfterProvisioningStopsFollowingTheAccount)
{
    settings->storeProviderModel(SampleRecords::provider());
    registry->onApplicationStarted();
    registry->onApplicationFinished();
    take();
    // Following the account also stops when provisioning happened before the finish.
    settings->storeAccountModel(SampleRecords::onlineAccount());
    EXPECT_TRUE(take().isEmpty());
}

TEST_F(ModulesListTest, ModuleRegisteredTwiceIsCalledTwice)
{
    // Registering A again under a second name adds a fourth entry. Each forward fan-out then calls
    // A once more after C: "A.started" follows "C.started", and "A.in" follows "C.in".
    registry->registerModule("ModuleAgain", modules.front().get());
    settings->storeProviderModel(SampleRecords::provider());
    settings->storeAccountModel(SampleRecords::onlineAccount());
    registry->onApplicationStarted();
    EXPECT_EQ(take(), startedForward + QStringList({ "A.started", "A.in", "B.in", "C.in", "A.in" }));
}
