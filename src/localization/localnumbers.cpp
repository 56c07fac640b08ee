// Numbers in the player's digits.
#include "localization/localnumbers.h"

#include <QLocale>

QString localNumber(qint64 number, int width)
{
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    QString text = locale.toString(number < 0 ? -number : number);
    const QString zero = locale.zeroDigit();
    // A digit may take two UTF-16 units; count digits, not units.
    const qsizetype digits = text.size() / qMax<qsizetype>(zero.size(), 1);
    for (qsizetype i = digits; i < width; ++i)
        text.prepend(zero);
    return number < 0 ? locale.negativeSign() + text : text;
}
