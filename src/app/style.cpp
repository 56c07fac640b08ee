// Loads the "Sapphire Kamri" style from the resources.
#include "app/style.h"

#include "app/buttonlabelstyle.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

namespace {
// The one table of colours: the style sheet refers to these roles with
// palette(...), so a change here recolours both. The light variant is the
// game's usual sapphire; the dark one keeps its hue on a near-black navy
// for desktops that ask for dark windows.
struct Colours {
    // Backgrounds, from darkest to lightest.
    QColor shadow;
    QColor dark; // menu bar, menus, status and progress bars
    QColor window; // windows and panels
    QColor mid;
    QColor button; // Fusion paints faces lighter than this
    QColor midlight;
    QColor light;
    QColor highlight;
    QColor base; // text boxes, lists, spin boxes
    QColor alternateBase;
    QColor toolTipBase;

    // Texts.
    QColor lightText;
    QColor text; // on base and alternate base
    QColor toolTipText;
    QColor white;
    QColor link;
    QColor linkVisited;
    QColor placeholder;

    // Disabled texts stay legible but visibly paler.
    QColor disabledLightText;
    QColor disabledText;
    QColor disabledButton;
    QColor disabledHighlight;
};

Colours coloursFor(StyleVariant variant)
{
    if (variant == StyleVariant::Dark)
        return {
            .shadow {0x00, 0x03, 0x0a},
            .dark {0x07, 0x0c, 0x19},
            .window {0x0d, 0x15, 0x29},
            .mid {0x13, 0x1e, 0x3a},
            .button {0x1a, 0x2b, 0x52},
            .midlight {0x26, 0x3a, 0x66},
            .light {0x34, 0x4b, 0x7c},
            .highlight {0x2a, 0x57, 0xad},
            .base {0x15, 0x1d, 0x30},
            .alternateBase {0x1b, 0x25, 0x3d},
            .toolTipBase {0x22, 0x2b, 0x42},
            .lightText {0xe4, 0xea, 0xf6},
            .text {0xe4, 0xea, 0xf6},
            .toolTipText {0xe4, 0xea, 0xf6},
            .white {0xff, 0xff, 0xff},
            .link {0x8c, 0xb6, 0xff},
            .linkVisited {0xc2, 0xae, 0xff},
            .placeholder {0x93, 0x9f, 0xba},
            .disabledLightText {0x7d, 0x8a, 0xa8},
            .disabledText {0x7d, 0x8a, 0xa8},
            .disabledButton {0x16, 0x22, 0x40},
            .disabledHighlight {0x2e, 0x3d, 0x5e},
        };
    return {
        .shadow {0x07, 0x0f, 0x24},
        .dark {0x14, 0x24, 0x4a},
        .window {0x1b, 0x2f, 0x5e},
        .mid {0x1f, 0x3a, 0x75},
        .button {0x22, 0x3e, 0x78},
        .midlight {0x3a, 0x5d, 0xa0},
        .light {0x4a, 0x6f, 0xb5},
        .highlight {0x2f, 0x66, 0xc4},
        .base {0xf4, 0xf7, 0xfd},
        .alternateBase {0xe1, 0xe8, 0xf7},
        .toolTipBase {0xff, 0xf8, 0xd6},
        .lightText {0xf0, 0xf4, 0xff},
        .text {0x0d, 0x17, 0x2e},
        .toolTipText {0x0d, 0x17, 0x2e},
        .white {0xff, 0xff, 0xff},
        .link {0x9f, 0xc5, 0xff},
        .linkVisited {0xc9, 0xb6, 0xff},
        .placeholder {0x5b, 0x6b, 0x8c},
        .disabledLightText {0x8d, 0x9c, 0xc0},
        .disabledText {0x6b, 0x76, 0x8c},
        .disabledButton {0x24, 0x3e, 0x74},
        .disabledHighlight {0x4a, 0x5f, 0x8a},
    };
}
} // namespace

QPalette sapphireKamriPalette(StyleVariant variant)
{
    const Colours c = coloursFor(variant);
    QPalette p;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Window, c.window);
        p.setColor(group, QPalette::WindowText, c.lightText);
        p.setColor(group, QPalette::Base, c.base);
        p.setColor(group, QPalette::AlternateBase, c.alternateBase);
        p.setColor(group, QPalette::Text, c.text);
        p.setColor(group, QPalette::Button, c.button);
        p.setColor(group, QPalette::ButtonText, c.lightText);
        p.setColor(group, QPalette::BrightText, c.white);
        p.setColor(group, QPalette::Light, c.light);
        p.setColor(group, QPalette::Midlight, c.midlight);
        p.setColor(group, QPalette::Mid, c.mid);
        p.setColor(group, QPalette::Dark, c.dark);
        p.setColor(group, QPalette::Shadow, c.shadow);
        p.setColor(group, QPalette::Highlight, c.highlight);
        p.setColor(group, QPalette::HighlightedText, c.white);
        p.setColor(group, QPalette::Link, c.link);
        p.setColor(group, QPalette::LinkVisited, c.linkVisited);
        p.setColor(group, QPalette::ToolTipBase, c.toolTipBase);
        p.setColor(group, QPalette::ToolTipText, c.toolTipText);
        p.setColor(group, QPalette::PlaceholderText, c.placeholder);
    }
    p.setColor(QPalette::Disabled, QPalette::WindowText, c.disabledLightText);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, c.disabledLightText);
    p.setColor(QPalette::Disabled, QPalette::Button, c.disabledButton);
    p.setColor(QPalette::Disabled, QPalette::Text, c.disabledText);
    p.setColor(QPalette::Disabled, QPalette::Highlight, c.disabledHighlight);
    return p;
}

namespace {
// Being [[noreturn]], it ends the caller's path: code after a failed check can rely on the sheet
// being open and the style not being null.
[[noreturn]] void styleFailed(const char *why)
{
    throw std::runtime_error(std::string("The visual style \"Sapphire Kamri\" could not be loaded: ") + why);
}
} // namespace

void applySapphireKamri(QApplication &app, StyleVariant variant)
{
    QFile sheet(QStringLiteral(":/style/sapphire-kamri.qss"));
    if (!sheet.open(QIODevice::ReadOnly | QIODevice::Text))
        styleFailed("its style sheet is missing from the resources.");
    QString css = QString::fromUtf8(sheet.readAll());
    if (css.trimmed().isEmpty())
        styleFailed("its style sheet is empty.");
    // A sheet's palette(...) gives the enabled colour even for a disabled
    // item, so the one colour it needs of the disabled group is put in.
    css.replace(QLatin1String("@disabled-window-text@"),
        sapphireKamriPalette(variant).color(QPalette::Disabled, QPalette::WindowText).name());
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    if (!fusion)
        styleFailed("the Fusion style is not available.");
    // Setting the style resets the palette, so the palette comes after it.
    app.setStyle(new ButtonLabelStyle(fusion.release()));
    app.setPalette(sapphireKamriPalette(variant));
    app.setStyleSheet(css);
}
