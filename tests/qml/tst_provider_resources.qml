import QtQuick 2.15
import QtTest 1.15

// The branding resources load the way the views load them.
TestCase {
    name: "ProviderResources"

    FontLoader { id: robotoRegular; source: "qrc:/fonts/RobotoCondensed-Regular.ttf" }
    FontLoader { id: robotoBold; source: "qrc:/fonts/RobotoCondensed-Bold.ttf" }
    FontLoader { id: cairoRegular; source: "qrc:/fonts/Cairo-Regular.ttf" }
    FontLoader { id: cairoBold; source: "qrc:/fonts/Cairo-Bold.ttf" }

    Component {
        id: imageComponent
        Image { asynchronous: false }
    }

    function test_fonts_data() {
        return [
            { tag: "Roboto Condensed regular", loader: robotoRegular, family: "Roboto Condensed" },
            { tag: "Roboto Condensed bold", loader: robotoBold, family: "Roboto Condensed" },
            { tag: "Cairo regular", loader: cairoRegular, family: "Cairo" },
            { tag: "Cairo bold", loader: cairoBold, family: "Cairo" },
        ];
    }

    function test_fonts(data) {
        tryCompare(data.loader, "status", FontLoader.Ready);
        compare(data.loader.name, data.family);
    }

    function test_addApplicationFont_data() {
        return [
            { tag: "Roboto Condensed regular", path: ":/fonts/RobotoCondensed-Regular.ttf", family: "Roboto Condensed" },
            { tag: "Roboto Condensed bold", path: ":/fonts/RobotoCondensed-Bold.ttf", family: "Roboto Condensed" },
            { tag: "Cairo regular", path: ":/fonts/Cairo-Regular.ttf", family: "Cairo" },
            { tag: "Cairo bold", path: ":/fonts/Cairo-Bold.ttf", family: "Cairo" },
        ];
    }

    function test_addApplicationFont(data) {
        compare(FontProbe.addApplicationFont(data.path), [data.family]);
    }

    // Each font has its own glyphs for the scripts it is used for: Latin and Cyrillic, Arabic and Latin.
    function test_fontCoverage_data() {
        const rows = [];
        for (const bold of [false, true]) {
            const weight = bold ? " bold" : "";
            rows.push({ tag: "Cyrillic in Roboto Condensed" + weight, family: "Roboto Condensed", bold: bold,
                        text: "Подключено к Цюриху", covered: true });
            rows.push({ tag: "Latin in Roboto Condensed" + weight, family: "Roboto Condensed", bold: bold,
                        text: "Connected to Zürich", covered: true });
            rows.push({ tag: "Arabic in Cairo" + weight, family: "Cairo", bold: bold, text: "متصل بالشبكة", covered: true });
            rows.push({ tag: "Latin in Cairo" + weight, family: "Cairo", bold: bold, text: "Connected to Zürich", covered: true });
            rows.push({ tag: "no Arabic in Roboto Condensed" + weight, family: "Roboto Condensed", bold: bold,
                        text: "متصل", covered: false });
        }
        return rows;
    }

    function test_fontCoverage(data) {
        for (const loader of [robotoRegular, robotoBold, cairoRegular, cairoBold]) {
            tryCompare(loader, "status", FontLoader.Ready);
        }
        compare(FontProbe.covers(data.family, data.bold, data.text), data.covered);
    }

    function test_images_data() {
        const paths = ["/common-icon.png", "/splash/logo.png", "/common/logo.png", "/home/status-idle.png",
            "/home/status-connecting.png", "/home/status-connected.png", "/home/button-idle.png",
            "/home/button-active.png", "/icons/ico-status-linux-red.png", "/icons/ico-status-linux-green.png",
            "/titlebar/minimize.png", "/titlebar/close.png", "/titlebar/account.png", "/common/back.png",
            "/configurations/paid.png", "/rating/thumb-up.png", "/rating/thumb-down.png",
            "/flags/undefined.png", "/flags/ch.png", "/flags/de.png", "/flags/us.png", "/flags/gb.png"];
        for (const size of [16, 22, 24, 32, 48, 64, 128, 256, 512]) {
            paths.push("/icons/app/" + size + ".png");
        }
        return paths.map(path => ({ tag: path, path: path }));
    }

    function test_images(data) {
        const image = imageComponent.createObject(this, { source: "qrc:" + data.path });
        compare(image.status, Image.Ready);
        verify(image.implicitWidth > 0);
        if (data.path.startsWith("/icons/app/")) {
            compare(image.implicitWidth, Number(data.path.split("/")[3].split(".")[0]));
        }
        if (data.path.startsWith("/flags/")) {
            compare(image.implicitWidth, 48);
            compare(image.implicitHeight, 36);
        }
        image.destroy();
    }
}
