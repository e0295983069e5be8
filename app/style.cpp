/*
 * Sets the application's look: the Fusion style, a palette built from the colours table, a
 * 14-pixel font and a style sheet. The sheet's text names its colours as @Name, and styleSheet()
 * swaps each one for that colour's #rrggbb form before the sheet is applied. contrastRatio
 * measures how far apart two colours are in relative luminance, from 1 for equal colours to 21 for
 * black on white.
 */
#include "app/style.h"

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QHash>
#include <QPalette>
#include <QRegularExpression>
#include <QStyleFactory>

#include <cmath>

namespace {

// The style sheet names its colours as @Name, from the table in style.h.
const char StyleSheet[]
    = "#HeaderToolBar { background: @HeaderGround; border-bottom: 2px solid @Accent; }"
      "#infolab { font-size: 17px; font-weight: bold; }"
      "#Status { background: @StatusGround; border-top: 1px solid @StatusBorder; }"
      "QTabWidget::pane { border: none; }"
      // Every tab keeps a clear ring, so that nothing moves when the ring of
      // keyboard focus shows around the current one.
      "QTabBar::tab { background: @TabGround; color: @TabText; border: 2px solid @TabGround;"
      " border-bottom: 3px solid @TabGround; padding: 4px 10px; }"
      "QTabBar::tab:hover { background: @ButtonHover; border-color: @ButtonHover; }"
      "QTabBar::tab:selected { color: @Accent; border-bottom-color: @Accent; }"
      "QTabBar::tab:selected:focus { border: 2px solid @Accent; border-bottom: 3px solid @Accent; }"
      "QTabBar::tab:disabled { color: @DisabledText; }"
      "QTabBar { outline: none; }"
      // The pointer over a control lights its ground and greys its edge; the
      // keyboard's focus is a ring in the accent colour, 9:1 on the dark ground.
      "QPushButton { background: @Button; border: 1px solid @Border; border-radius: 6px; padding: 6px; }"
      "QPushButton:hover { background: @ButtonHover; border-color: @HoverBorder; }"
      "QPushButton:pressed { background: @Accent; color: @OnAccent; }"
      "QPushButton:disabled { color: @DisabledText; }"
      "QPushButton:focus, DeviceList:focus, QLineEdit:focus { border: 2px solid @Accent; }"
      // Sliders and the check box keep a clear ring of the same width when they
      // have no focus, so that nothing moves as focus comes and goes.
      "QSlider, QCheckBox { border: 2px solid transparent; border-radius: 4px; }"
      "QSlider:hover, QCheckBox:hover { border-color: @HoverBorder; }"
      "QSlider:focus, QCheckBox:focus { border-color: @Accent; }"
      "QCheckBox:disabled, QLabel:disabled { color: @DisabledText; }"
      "QLineEdit { background: @Base; border: 2px solid @Border; border-radius: 4px; padding: 2px 4px; }"
      "QLineEdit:hover { border-color: @HoverBorder; }"
      "QComboBox { background: @Base; border: 2px solid @Border; border-radius: 4px; padding: 2px 6px; }"
      "QComboBox:hover { background: @ButtonHover; border-color: @HoverBorder; }"
      "QComboBox:focus { border-color: @Accent; }"
      "QComboBox:disabled { color: @DisabledText; }"
      // The open station list: the highlighted row, which the pointer moves too,
      // is dark on the accent colour.
      "QComboBox QAbstractItemView { background: @Base; color: @Text; border: 1px solid @Border;"
      " selection-background-color: @Accent; selection-color: @OnAccent; outline: none; }"
      "QComboBox QAbstractItemView::item { background: @Base; color: @Text; padding: 4px 6px; }"
      "QComboBox QAbstractItemView::item:selected { background: @Accent; color: @OnAccent; }"
      "DeviceList { border: 1px solid @StatusBorder; }"
      "DeviceList::item { padding: 6px; }"
      "DeviceList::item:hover { background: @HoverRow; }"
      "DeviceList::item:selected { background: @Accent; color: @OnAccent; }";

// Gives #rrggbb in lower case; the colour's alpha is dropped.
QString colourName(QRgb colour)
{
    return QColor::fromRgb(colour).name();
}

// Built anew on each call. The text between matches is copied as it is and each @Name is swapped
// for its colour, so "border-bottom: 2px solid @Accent;" ends as "border-bottom: 2px solid #" plus
// the accent's six hex digits plus ";".
QString styleSheet()
{
    static const QHash<QString, QRgb> names {
        { QStringLiteral("Window"), colours::Window },
        { QStringLiteral("Base"), colours::Base },
        { QStringLiteral("Button"), colours::Button },
        { QStringLiteral("ButtonHover"), colours::ButtonHover },
        { QStringLiteral("Border"), colours::Border },
        { QStringLiteral("HoverBorder"), colours::HoverBorder },
        { QStringLiteral("Text"), colours::Text },
        { QStringLiteral("DisabledText"), colours::DisabledText },
        { QStringLiteral("Accent"), colours::Accent },
        { QStringLiteral("OnAccent"), colours::OnAccent },
        { QStringLiteral("HoverRow"), colours::HoverRow },
        { QStringLiteral("TabGround"), colours::TabGround },
        { QStringLiteral("TabText"), colours::TabText },
        { QStringLiteral("StatusGround"), colours::StatusGround },
        { QStringLiteral("StatusBorder"), colours::StatusBorder },
        { QStringLiteral("HeaderGround"), colours::HeaderGround },
    };
    // \w+ stops at the first character that is not a letter, digit or underscore, so "@TabGround;"
    // captures TabGround and leaves the semicolon in the text.
    static const QRegularExpression name(QStringLiteral("@(\\w+)"));
    QString sheet = QString::fromLatin1(StyleSheet);
    QString out;
    qsizetype at = 0;
    for (const QRegularExpressionMatch &match : name.globalMatch(sheet)) {
        out += QStringView(sheet).mid(at, match.capturedStart() - at);
        // Only debug builds check the name; in other builds an unknown name reads as QRgb 0 and
        // becomes #000000.
        Q_ASSERT(names.contains(match.captured(1)));
        out += colourName(names.value(match.captured(1)));
        at = match.capturedEnd();
    }
    // The text after the last match, or all of the sheet when it has no @ names.
    out += QStringView(sheet).mid(at);
    return out;
}

double luminance(QRgb colour)
{
    // Turns an 8-bit sRGB channel into linear light: a straight line up to 0.04045, and a 2.4
    // power curve above it.
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    // The weights add up to 1, so white gives 1 and black gives 0, and green counts the most.
    return 0.2126 * channel(qRed(colour)) + 0.7152 * channel(qGreen(colour)) + 0.0722 * channel(qBlue(colour));
}

} // namespace

double contrastRatio(QRgb a, QRgb b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // The order of a and b does not matter, and the 0.05 keeps black from dividing by zero. White
    // on black gives (1 + 0.05) / (0 + 0.05) = 21, and a colour on itself gives 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

void applyStyle(QApplication &app)
{
    // Fusion draws its controls from the palette, so the colours set below hold on every platform.
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    const QColor text = QColor::fromRgb(colours::Text);
    const QColor disabled = QColor::fromRgb(colours::DisabledText);
    QPalette p;
    p.setColor(QPalette::Window, QColor::fromRgb(colours::Window));
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, QColor::fromRgb(colours::Base));
    // Alternating rows are drawn in the window colour.
    p.setColor(QPalette::AlternateBase, QColor::fromRgb(colours::Window));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::PlaceholderText, disabled);
    p.setColor(QPalette::Button, QColor::fromRgb(colours::Button));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Highlight, QColor::fromRgb(colours::Accent));
    p.setColor(QPalette::HighlightedText, QColor::fromRgb(colours::OnAccent));
    p.setColor(QPalette::Link, QColor::fromRgb(colours::Accent));
    p.setColor(QPalette::LinkVisited, QColor::fromRgb(colours::Accent));
    p.setColor(QPalette::ToolTipBase, QColor::fromRgb(colours::Base));
    p.setColor(QPalette::ToolTipText, text);
    // Disabled text of every kind is drawn in the one grey.
    for (auto role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::PlaceholderText })
        p.setColor(QPalette::Disabled, role, disabled);
    app.setPalette(p);

    // Keeps the default font family and sets only the size.
    QFont font = app.font();
    font.setPixelSize(14);
    app.setFont(font);

    // Set last; where a sheet rule covers a control, it wins over the palette.
    app.setStyleSheet(styleSheet());
}
