// The two ways a bridge reaches its delegates (presenters and views that implement handler methods).

// Calls one handler of a delegate; a delegate need not implement every handler of a bridge.
export function invoke(delegate, method, ...args) {
    const handler = delegate[method];
    if (typeof handler === "function") {
        handler.apply(delegate, args);
    }
}

// Long-lived observers. A broadcast walks a copy of the list, so a delegate may unregister itself
// (or another one) while it is being called; one that was removed is not called any more.
export class DelegateList {
    constructor() {
        this.delegates = [];
    }

    add(delegate) {
        if (this.delegates.indexOf(delegate) < 0) {
            this.delegates.push(delegate);
        }
    }

    remove(delegate) {
        const index = this.delegates.indexOf(delegate);
        if (index >= 0) {
            this.delegates.splice(index, 1);
        }
    }

    contains(delegate) {
        return this.delegates.indexOf(delegate) >= 0;
    }

    get length() {
        return this.delegates.length;
    }

    broadcast(method, ...args) {
        for (const delegate of this.delegates.slice()) {
            if (this.contains(delegate)) {
                invoke(delegate, method, ...args);
            }
        }
    }
}

// Waiters of one-shot operations. An answer empties the queue first and then calls every waiter
// once, so a waiter that starts the operation again waits for the next answer.
export class DelegateQueue {
    constructor() {
        this.delegates = [];
    }

    push(delegate) {
        this.delegates.push(delegate);
    }

    cancel(delegate) {
        this.delegates = this.delegates.filter(queued => queued !== delegate);
    }

    get length() {
        return this.delegates.length;
    }

    answer(method, ...args) {
        const waiting = this.delegates;
        this.delegates = [];
        for (const delegate of waiting) {
            invoke(delegate, method, ...args);
        }
    }
}

// Signal connections made by a bridge, so that a bridge can be released and leave its module clean.
export class Connections {
    constructor() {
        this.links = [];
    }

    connect(signal, handler) {
        signal.connect(handler);
        this.links.push({ signal: signal, handler: handler });
    }

    disconnectAll() {
        for (const link of this.links) {
            link.signal.disconnect(link.handler);
        }
        this.links = [];
    }
}
