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
// palette(...), so a change here recolours both.
struct Colours {
    // Backgrounds, from darkest to lightest.
    QColor shadow {0x07, 0x0f, 0x24};
    QColor dark {0x14, 0x24, 0x4a}; // menu bar, menus, status and progress bars
    QColor window {0x1b, 0x2f, 0x5e}; // windows and panels
    QColor mid {0x1f, 0x3a, 0x75};
    QColor button {0x2a, 0x4b, 0x8d};
    QColor midlight {0x3a, 0x5d, 0xa0};
    QColor light {0x4a, 0x6f, 0xb5};
    QColor highlight {0x2f, 0x66, 0xc4};
    QColor base {0xf4, 0xf7, 0xfd}; // text boxes, lists, spin boxes
    QColor alternateBase {0xe1, 0xe8, 0xf7};
    QColor toolTipBase {0xff, 0xf8, 0xd6};

    // Texts.
    QColor lightText {0xf0, 0xf4, 0xff};
    QColor darkText {0x0d, 0x17, 0x2e};
    QColor white {0xff, 0xff, 0xff};
    QColor link {0x9f, 0xc5, 0xff};
    QColor linkVisited {0xc9, 0xb6, 0xff};
    QColor placeholder {0x5b, 0x6b, 0x8c};

    // Disabled texts stay legible but visibly paler.
    QColor disabledLightText {0x8d, 0x9c, 0xc0};
    QColor disabledDarkText {0x6b, 0x76, 0x8c};
    QColor disabledButton {0x24, 0x3e, 0x74};
    QColor disabledHighlight {0x4a, 0x5f, 0x8a};
};

QPalette sapphirePalette()
{
    const Colours c;
    QPalette p;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Window, c.window);
        p.setColor(group, QPalette::WindowText, c.lightText);
        p.setColor(group, QPalette::Base, c.base);
        p.setColor(group, QPalette::AlternateBase, c.alternateBase);
        p.setColor(group, QPalette::Text, c.darkText);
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
        p.setColor(group, QPalette::ToolTipText, c.darkText);
        p.setColor(group, QPalette::PlaceholderText, c.placeholder);
    }
    p.setColor(QPalette::Disabled, QPalette::WindowText, c.disabledLightText);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, c.disabledLightText);
    p.setColor(QPalette::Disabled, QPalette::Button, c.disabledButton);
    p.setColor(QPalette::Disabled, QPalette::Text, c.disabledDarkText);
    p.setColor(QPalette::Disabled, QPalette::Highlight, c.disabledHighlight);
    return p;
}

[[noreturn]] void styleFailed(const char *why)
{
    throw std::runtime_error(std::string("The visual style \"Sapphire Kamri\" could not be loaded: ") + why);
}
} // namespace

void applySapphireKamri(QApplication &app)
{
    QFile sheet(QStringLiteral(":/style/sapphire-kamri.qss"));
    if (!sheet.open(QIODevice::ReadOnly | QIODevice::Text))
        styleFailed("its style sheet is missing from the resources.");
    const QString css = QString::fromUtf8(sheet.readAll());
    if (css.trimmed().isEmpty())
        styleFailed("its style sheet is empty.");
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    if (!fusion)
        styleFailed("the Fusion style is not available.");

    // Setting the style resets the palette, so the palette comes after it.
    app.setStyle(new ButtonLabelStyle(fusion.release()));
    app.setPalette(sapphirePalette());
    app.setStyleSheet(css);
}
