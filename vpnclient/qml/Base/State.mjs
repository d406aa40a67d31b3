// An immutable screen state: a name, a version and the fields a view renders.
// update() hands out a new object only when a field really changed, so a presenter can compare
// states by identity and skip rendering when nothing happened.

const hidden = ["_version", "_name"];

function isHidden(key) {
    return hidden.indexOf(key) >= 0;
}

export class State {
    constructor(name, fields = {}) {
        Object.assign(this, fields);
        this._name = name;
        this._version = 0;
        Object.freeze(this);
    }

    // Field by field with ===, so objects count as equal only when they are the same object.
    equals(other) {
        if (!other) {
            return false;
        }
        const mine = Object.keys(this).filter(key => !isHidden(key));
        const theirs = Object.keys(other).filter(key => !isHidden(key));
        return mine.every(key => key in other && this[key] === other[key])
            && theirs.every(key => key in this);
    }

    update(modifications = {}) {
        const next = Object.create(State.prototype);
        Object.assign(next, this, modifications);
        next._name = this._name;
        next._version = this._version + 1;
        if (next.equals(this)) {
            return this;
        }
        return Object.freeze(next);
    }
}
