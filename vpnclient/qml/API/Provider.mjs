import { Connections, DelegateQueue } from "../Base/Delegates.mjs";

// Registration of this installation with the service.
export class Provider {
    constructor(module) {
        // Arrow functions nested in a constructor lose `this` in Qt 5.15's engine; they use `self`.
        const self = this;
        self.module = module;
        self.registrations = new DelegateQueue();
        self.connections = new Connections();
        self.connections.connect(module.registrationSucceed,
            () => self.registrations.answer("onProviderRegistrationSucceed"));
        self.connections.connect(module.registrationFailed,
            error => self.registrations.answer("onProviderRegistrationFailed", error));
    }

    isRegistered() { return this.module.isRegistered; }
    isEnabled() { return this.module.isEnabled; }

    doRegister(delegate) {
        this.registrations.push(delegate);
        this.module.doRegister();
    }

    cancelRegister(delegate) { this.registrations.cancel(delegate); }

    release() { this.connections.disconnectAll(); }
}
