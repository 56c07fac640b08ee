// The status line's and the announcer's faces for assistive tools.
#include "board/statusline.h"

#include "board/boardtexts.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace {
class StatusLineAccessible : public QAccessibleWidget {
public:
    explicit StatusLineAccessible(StatusLine *line)
        : QAccessibleWidget(line, QAccessible::StaticText)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Description)
            return static_cast<const QLabel *>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

class AnnouncerAccessible : public QAccessibleWidget {
public:
    explicit AnnouncerAccessible(Announcer *announcer)
        : QAccessibleWidget(announcer, QAccessible::Notification)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return static_cast<const QLabel *>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface *statusAccessibleFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String(StatusLine::staticMetaObject.className()))
        if (auto *line = qobject_cast<StatusLine *>(object))
            return new StatusLineAccessible(line);
    if (className == QLatin1String(Announcer::staticMetaObject.className()))
        if (auto *announcer = qobject_cast<Announcer *>(object))
            return new AnnouncerAccessible(announcer);
    return nullptr;
}

void installStatusAccessibleFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(statusAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}
} // namespace

StatusLine::StatusLine(QWidget *parent)
    : QLabel(formatMovesText(0), parent)
{
    installStatusAccessibleFactory();
    setAccessibleName(text());
}

void StatusLine::showGame(const Game &game)
{
    // The name first: with one set, the label's new text alone tells
    // assistive tools nothing.
    QString counts;
    if (game.hasBoard()) {
        counts = formatMovesText(game.moves());
        if (game.hints() > 0)
            counts += QLatin1String("  ") + formatHintsText(game.hints());
    }
    const bool renamed = counts != accessibleName();
    if (renamed)
        setAccessibleName(counts);
    setText(statusText(game));
    // Tools that keep what they read hear that the description moved on
    // too, with the counts rather than with every second.
    if (renamed && QAccessible::isActive()) {
        QAccessibleEvent described(this, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&described);
    }
}

Announcer::Announcer(QWidget *parent)
    : QLabel(parent)
{
    installStatusAccessibleFactory();
    setObjectName(QStringLiteral("announcer"));
    setTextFormat(Qt::PlainText);
    // Heard, not seen: no room taken in the status bar.
    setGeometry(0, 0, 0, 0);
}

void Announcer::announce(const QString &text)
{
    if (text.isEmpty())
        return;
    setText(text);
    // A notification is read out as it shows: shown again for every
    // announcement, the same words twice included.
    if (QAccessible::isActive()) {
        QAccessibleEvent shown(this, QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&shown);
    }
}
