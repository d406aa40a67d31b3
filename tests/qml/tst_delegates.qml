import QtQuick 2.15
import QtTest 1.15
import "qrc:/qml/Base/Delegates.mjs" as D
import "qrc:/qml/API/Account.mjs" as AccountBridge
import "qrc:/qml/API/Provider.mjs" as ProviderBridge

TestCase {
    name: "Delegates"

    property var bridges: []

    function cleanup() {
        for (const bridge of bridges) {
            bridge.release();
        }
        bridges = [];
        ModuleAccount.clearCalls();
        ModuleProvider.clearCalls();
    }

    function track(bridge) {
        bridges.push(bridge);
        return bridge;
    }

    function recorder(name, log, extra) {
        const delegate = {
            onAccountChanged() { log.push(name); },
            onProviderRegistrationSucceed() { log.push(name + ":ok"); },
            onProviderRegistrationFailed(error) { log.push(name + ":" + error); },
        };
        return Object.assign(delegate, extra || {});
    }

    function test_broadcastReachesEveryDelegateOnce() {
        const list = new D.DelegateList();
        const log = [];
        const a = recorder("a", log);
        list.add(a);
        list.add(a);
        list.add(recorder("b", log));
        list.broadcast("onAccountChanged");
        compare(log, ["a", "b"]);
        list.broadcast("onMissingHandler");
        compare(log, ["a", "b"], "a delegate without the handler is skipped");
    }

    function test_delegateUnregistersItselfDuringBroadcast() {
        const account = track(new AccountBridge.Account(ModuleAccount));
        const log = [];
        const first = recorder("first", log);
        const leaving = recorder("leaving", log, {
            onAccountChanged() {
                log.push("leaving");
                account.unwatchForChanges(this);
            },
        });
        const last = recorder("last", log);
        account.watchForChanges(first);
        account.watchForChanges(leaving);
        account.watchForChanges(last);

        ModuleAccount.accountChanged();
        compare(log, ["first", "leaving", "last"]);

        ModuleAccount.accountChanged();
        compare(log, ["first", "leaving", "last", "first", "last"]);
    }

    function test_delegateRemovedByAnotherDuringBroadcastIsNotCalled() {
        const account = track(new AccountBridge.Account(ModuleAccount));
        const log = [];
        const later = recorder("later", log);
        const remover = recorder("remover", log, {
            onAccountChanged() {
                log.push("remover");
                account.unwatchForChanges(later);
            },
        });
        account.watchForChanges(remover);
        account.watchForChanges(later);
        ModuleAccount.accountChanged();
        compare(log, ["remover"]);
    }

    function test_delegateAddedDuringBroadcastWaitsForTheNext() {
        const account = track(new AccountBridge.Account(ModuleAccount));
        const log = [];
        const newcomer = recorder("newcomer", log);
        account.watchForChanges(recorder("adder", log, {
            onAccountChanged() {
                log.push("adder");
                account.watchForChanges(newcomer);
            },
        }));
        ModuleAccount.accountChanged();
        compare(log, ["adder"]);
        ModuleAccount.accountChanged();
        compare(log, ["adder", "adder", "newcomer"]);
    }

    function test_queueAnsweredOnce() {
        const provider = track(new ProviderBridge.Provider(ModuleProvider));
        const log = [];
        provider.doRegister(recorder("a", log));
        provider.doRegister(recorder("b", log));
        compare(ModuleProvider.count("doRegister"), 2);

        ModuleProvider.registrationFailed("offline");
        compare(log, ["a:offline", "b:offline"]);
        ModuleProvider.registrationSucceed();
        compare(log, ["a:offline", "b:offline"], "an answered waiter is not called again");
    }

    function test_cancelledWaiterIsNotAnswered() {
        const provider = track(new ProviderBridge.Provider(ModuleProvider));
        const log = [];
        const cancelled = recorder("cancelled", log);
        provider.doRegister(cancelled);
        provider.doRegister(recorder("kept", log));
        provider.cancelRegister(cancelled);
        ModuleProvider.registrationSucceed();
        compare(log, ["kept:ok"]);
    }

    function test_waiterThatRetriesWaitsForTheNextAnswer() {
        const provider = track(new ProviderBridge.Provider(ModuleProvider));
        const log = [];
        const retrying = recorder("retry", log, {
            onProviderRegistrationFailed(error) {
                log.push("retry:" + error);
                provider.doRegister(this);
            },
        });
        provider.doRegister(retrying);
        ModuleProvider.registrationFailed("first");
        compare(log, ["retry:first"]);
        ModuleProvider.registrationSucceed();
        compare(log, ["retry:first", "retry:ok"]);
    }

    function test_answerBeforeTheModuleReturnsReachesTheWaiter() {
        // A module may answer inside the call (a refused sign-in does), so the waiter is queued first.
        const account = track(new AccountBridge.Account(ModuleAccount));
        const log = [];
        const answerNow = () => ModuleAccount.loginOrRegistrationFailed("Please provide credentials");
        ModuleAccount.callsChanged.connect(answerNow);
        account.doLogin({ onAccountLoginFailed(error) { log.push(error); } }, "", "", "", "");
        ModuleAccount.callsChanged.disconnect(answerNow);
        compare(log, ["Please provide credentials"]);
    }

    function test_releasedBridgeIgnoresItsModule() {
        const provider = new ProviderBridge.Provider(ModuleProvider);
        const log = [];
        provider.doRegister(recorder("a", log));
        provider.release();
        ModuleProvider.registrationSucceed();
        compare(log, []);
    }
}
