// Fuzz target: the stored download address's scrambled form, read from any
// text, and the round trip of any valid UTF-8 text.
#include "fuzzsupport.h"

#include "online/scrambledaddress.h"

#include <QStringDecoder>

using fuzz::require;

namespace {
bool isCapitalHex(const QString &text)
{
    for (const QChar c : text)
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F'))))
            return false;
    return true;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::startQt<QCoreApplication>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);

    // As the settings file might hold it: any text at all.
    const QString stored = QString::fromUtf8(bytes);
    const QString read = unscrambleText(stored);
    // Whatever reads back as an address scrambles to the same digits again,
    // unless the stored digits were not a whole, exact scrambled form.
    if (!read.isEmpty() && stored.size() % 2 == 0 && isCapitalHex(stored)
        && !read.contains(QChar::ReplacementCharacter))
        require(scrambleText(read) == stored, "an exact scrambled form comes back from what it reads as", stored);

    // Any valid UTF-8 address, every character kept (a leading U+FEFF too).
    QStringDecoder decoder(
        QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return 0;
    const QString scrambled = scrambleText(text);
    require(
        scrambled.size() == 2 * bytes.size() && isCapitalHex(scrambled), "two capital hex digits per byte", scrambled);
    require(unscrambleText(scrambled) == text, "the round trip returns the text", text);
    require(unscrambleText(scrambled.toLower()) == text, "digits of either case read the same", text);
    return 0;
}
