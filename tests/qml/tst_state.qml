import QtQuick 2.15
import QtTest 1.15
import "qrc:/qml/Base/State.mjs" as S

TestCase {
    name: "State"

    function test_initialState() {
        const state = new S.State("Home", { status: 0, statusMessage: "" });
        compare(state._name, "Home");
        compare(state._version, 0);
        compare(state.status, 0);
        verify(Object.isFrozen(state), "a state cannot be changed in place");
    }

    function test_update_data() {
        const shared = { uid: "a" };
        return [
            { tag: "no modification", initial: { a: 1 }, change: {}, same: true },
            { tag: "the same number", initial: { a: 1 }, change: { a: 1 }, same: true },
            { tag: "the same object", initial: { a: shared }, change: { a: shared }, same: true },
            { tag: "null stays null", initial: { a: null }, change: { a: null }, same: true },
            { tag: "another number", initial: { a: 1 }, change: { a: 2 }, same: false },
            { tag: "an equal but other object", initial: { a: shared }, change: { a: { uid: "a" } }, same: false },
            { tag: "a string for a number", initial: { a: 1 }, change: { a: "1" }, same: false },
            { tag: "false for null", initial: { a: null }, change: { a: false }, same: false },
            { tag: "a new field", initial: { a: 1 }, change: { b: 1 }, same: false },
            { tag: "hidden fields only", initial: { a: 1 }, change: { _version: 7, _name: "Other" }, same: true },
        ];
    }

    function test_update(data) {
        const state = new S.State("Test", data.initial);
        const next = state.update(data.change);
        compare(next === state, data.same);
        if (!data.same) {
            compare(next._version, 1);
            compare(next._name, "Test");
            verify(!next.equals(state));
            verify(Object.isFrozen(next));
            for (const key in data.change) {
                verify(next[key] === data.change[key]);
            }
        }
    }

    function test_versionsCountRealChanges() {
        let state = new S.State("Test", { loading: false, text: "" });
        state = state.update({ loading: true });
        state = state.update({ loading: true });
        state = state.update({ text: "x" });
        state = state.update({ text: "x", loading: true });
        compare(state._version, 2);
        compare(state.loading, true);
        compare(state.text, "x");
    }

    function test_updateKeepsTheOldState() {
        const state = new S.State("Test", { a: 1, b: 2 });
        const next = state.update({ a: 3 });
        compare(state.a, 1);
        compare(next.a, 3);
        compare(next.b, 2);
    }

    function test_equalsIsSymmetric() {
        const left = new S.State("One", { a: 1 });
        const right = new S.State("Two", { a: 1, b: undefined });
        verify(!left.equals(right), "a field missing on one side counts");
        verify(!right.equals(left));
        verify(left.equals(new S.State("Three", { a: 1 })), "names and versions do not count");
        verify(!left.equals(null));
    }
}
