import { Presenter } from "../Base/Presenter.mjs";
import { State } from "../Base/State.mjs";

// The window's own title bar. macOS draws its own, so there everything but the menu is off.
export class TitlebarPresenter extends Presenter {
    constructor(platform) {
        const own = platform !== "osx";
        super("Titlebar", new State("Titlebar", {
            draggingEnabled: own, showMinimizeButton: own, showCloseButton: own, showMenuButton: true,
        }));
    }

    menuClicked() { this.parent.accountClicked(); }
}
