import { Connections, DelegateList, DelegateQueue } from "../Base/Delegates.mjs";

// The signed-in account: what the screens show about it, sign-in, registration, recovery, logout.
export class Account {
    constructor(module) {
        // Arrow functions nested in a constructor lose `this` in Qt 5.15's engine; they use `self`.
        const self = this;
        self.module = module;
        self.watchers = new DelegateList();
        self.logins = new DelegateQueue();
        self.registrations = new DelegateQueue();
        self.recoveries = new DelegateQueue();
        self.logouts = new DelegateQueue();
        self.connections = new Connections();
        const link = (signal, handler) => self.connections.connect(signal, handler);
        link(module.accountChanged, () => self.watchers.broadcast("onAccountChanged"));
        link(module.accountCheckFailed, error => self.watchers.broadcast("onAccountCheckFailed", error));
        link(module.forceLogout, () => self.watchers.broadcast("onForceLogout"));
        // The module reports sign-in and registration through the same two signals.
        link(module.loginOrRegistrationSucceed, () => {
            self.logins.answer("onAccountLoginSucceed");
            self.registrations.answer("onAccountRegisterSucceed");
        });
        link(module.loginOrRegistrationFailed, error => {
            self.logins.answer("onAccountLoginFailed", error);
            self.registrations.answer("onAccountRegisterFailed", error);
        });
        link(module.passwordRecoverySucceed, message => self.recoveries.answer("onPasswordRecoverySucceed", message));
        link(module.passwordRecoveryFailed, error => self.recoveries.answer("onPasswordRecoveryFailed", error));
        link(module.logoutSucceed, () => self.logouts.answer("onAccountLogoutSucceed"));
    }

    isRegistered() { return this.module.isRegistered; }
    hasName() { return this.module.hasName; }
    name() { return this.module.name; }
    hasExpirationDate() { return this.module.hasExpirationDate; }
    expirationDate() { return this.module.expirationDate; }
    hasSubscription() { return this.module.hasSubscription; }
    subscriptionName() { return this.module.subscriptionName; }
    hasAccountURL() { return this.module.hasAccountURL; }

    startAccountValidation() { this.module.startAccountValidation(); }

    watchForChanges(delegate) { this.watchers.add(delegate); }
    unwatchForChanges(delegate) { this.watchers.remove(delegate); }

    doLogin(delegate, username, email, login, password) {
        this.logins.push(delegate);
        this.module.doLogin(username, email, login, password);
    }
    doAppleSignIn(delegate) {
        this.logins.push(delegate);
        this.module.doAppleSignIn();
    }
    doGoogleSignIn(delegate) {
        this.logins.push(delegate);
        this.module.doGoogleSignIn();
    }
    cancelLogin(delegate) { this.logins.cancel(delegate); }

    doRegister(delegate, username, email, password, referralCode) {
        this.registrations.push(delegate);
        this.module.doRegister(username, email, password, referralCode);
    }
    doAppleSignUp(delegate) {
        this.registrations.push(delegate);
        this.module.doAppleSignUp();
    }
    doGoogleSignUp(delegate) {
        this.registrations.push(delegate);
        this.module.doGoogleSignUp();
    }
    cancelRegister(delegate) { this.registrations.cancel(delegate); }

    doRecoveryPassword(delegate, email) {
        this.recoveries.push(delegate);
        this.module.doRecoveryPassword(email);
    }
    cancelRecoveryPassword(delegate) { this.recoveries.cancel(delegate); }

    doLogout(delegate) {
        this.logouts.push(delegate);
        this.module.doLogout();
    }
    cancelLogout(delegate) { this.logouts.cancel(delegate); }

    doRestorePassword() { this.module.doRestorePassword(); }
    doSubscribe() { this.module.doSubscribe(); }
    doManageAccount() { this.module.doManageAccount(); }

    release() { this.connections.disconnectAll(); }
}
