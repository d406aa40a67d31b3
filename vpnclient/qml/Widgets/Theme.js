// The look: one spacing scale, two corner radii, one type scale, the colours and the fonts.
.pragma library

// Spacing, multiples of 4 px.
var spacingXS = 4;
var spacingS = 8;
var spacingM = 16;
var spacingL = 24;
var spacingXL = 32;

// Corner radii: buttons are pills, cards and dialogs are softly rounded, tags nearly square.
var buttonHeight = 44;
var buttonRadius = 22;
var cardRadius = 12;
var tagRadius = 4;

// Type scale, pixels.
var captionSize = 12;
var bodySize = 14;
var labelSize = 16;
var statusSize = 18;
var titleSize = 24;

// Colours. Text on the light blue (#3DA1F9) is ink or sits on a darker surface, since white on it
// stays below 4.5:1.
var lightBlue = "#3DA1F9";
var darkBlue = "#2469C3";
var panelBlue = "#1D56A0";
var ink = "#0E2A47";
var secondaryInk = "#4A5A6E";
var divider = "#E3E9F0";
var white = "#FFFFFF";
var mint = "#8BFFE5";
var errorText = "#D0021B";
var errorBackground = "#F9FBFD";
var scrim = "#99000000";

// The connection log: the markers keep the bright brand tones; the texts use darker tones of the
// same hues, which reach 4.5:1 on white (the bright ones stay between 2.1:1 and 4:1).
var logTimeMarker = "#A2A2A2";
var logImportantMarker = "#27C9A5";
var logErrorMarker = "#EF383E";
var logTimeText = "#767676";
var logImportantText = "#1A856D";
var logErrorText = "#EB131A";
var logTitleText = "#6A6A6A";

// Fonts: Roboto Condensed, and Cairo for right-to-left languages (the layout direction is
// fixed when the application starts).
var family = Qt.application.layoutDirection === Qt.RightToLeft ? "Cairo" : "Roboto Condensed";
