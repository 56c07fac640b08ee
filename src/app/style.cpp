// Loads the "Sapphire Kamri" style from the resources.
#include "style.h"

#include <QApplication>
#include <QFile>
#include <QPalette>
#include <QStyleFactory>

#include <stdexcept>

namespace {
QPalette sapphirePalette()
{
    const QColor window(0x1b, 0x2f, 0x5e);
    const QColor base(0xf4, 0xf7, 0xfd);
    const QColor text(0x0d, 0x17, 0x2e);
    const QColor light(0xf0, 0xf4, 0xff);
    const QColor button(0x27, 0x47, 0x8c);
    QPalette p;
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, light);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(0xe1, 0xe8, 0xf7));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, button);
    p.setColor(QPalette::ButtonText, light);
    p.setColor(QPalette::Highlight, QColor(0x3d, 0x7b, 0xe0));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Link, QColor(0x9f, 0xc5, 0xff));
    p.setColor(QPalette::PlaceholderText, QColor(0x5b, 0x6b, 0x8c));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x9a, 0xa8, 0xc6));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x9a, 0xa8, 0xc6));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x6b, 0x76, 0x8c));
    return p;
}
} // namespace

void ApplySapphireKamri(QApplication &app)
{
    QFile sheet(QStringLiteral(":/style/sapphire-kamri.qss"));
    if (!sheet.open(QIODevice::ReadOnly | QIODevice::Text))
        throw std::runtime_error("The visual style \"Sapphire Kamri\" could not be loaded.");
    const QString css = QString::fromUtf8(sheet.readAll());
    QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion"));
    if (!fusion)
        throw std::runtime_error("The visual style \"Sapphire Kamri\" could not be loaded.");
    app.setStyle(fusion);
    app.setPalette(sapphirePalette());
    app.setStyleSheet(css);
}
