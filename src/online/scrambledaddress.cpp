// The scrambled form of the stored download address.
#include "online/scrambledaddress.h"

#include "online/onlineconfig.h"

#include <QByteArray>
#include <QStringDecoder>

#include <cstdint>

namespace {
// Both directions pass in the scrambled byte, not the plain one: unscrambling has that byte at
// hand before it knows the text, so it steps through the same states as scrambling did.
std::uint16_t nextState(std::uint16_t state, std::uint8_t scrambled)
{
    // Only the low 16 bits are kept, so a product that wraps in 32 bits still gives the right
    // state.
    const std::uint32_t s
        = (std::uint32_t(state) + scrambled) * OnlineConfig::ScrambleMultiplier + OnlineConfig::ScrambleAddend;
    return static_cast<std::uint16_t>(s & 0xffff);
}

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}
} // namespace

QString scrambleText(const QString &text)
{
    const QByteArray plain = text.toUtf8();
    QByteArray scrambled(plain.size(), '\0');
    auto state = static_cast<std::uint16_t>(OnlineConfig::ScrambleStart);
    for (qsizetype i = 0; i < plain.size(); ++i) {
        // Only the state's high byte masks the text; XOR with that same byte in unscrambleText()
        // restores it.
        const auto c = static_cast<std::uint8_t>(static_cast<std::uint8_t>(plain[i]) ^ (state >> 8));
        scrambled[i] = static_cast<char>(c);
        state = nextState(state, c);
    }
    return QString::fromLatin1(scrambled.toHex().toUpper());
}

QString unscrambleText(const QString &text)
{
    // Two digits make one byte: five digits give two bytes, and the loop reads no index above 3.
    QByteArray plain(text.size() / 2, '\0');
    auto state = static_cast<std::uint16_t>(OnlineConfig::ScrambleStart);
    for (qsizetype i = 0; i < plain.size(); ++i) {
        const int high = hexDigit(text.at(2 * i));
        const int low = hexDigit(text.at(2 * i + 1));
        if (high < 0 || low < 0)
            return QString();
        // The pair 3F gives 3 * 16 + 15 = 63.
        const auto c = static_cast<std::uint8_t>(high * 16 + low);
        plain[i] = static_cast<char>(c ^ (state >> 8));
        state = nextState(state, c);
    }
    // Every character comes back, a leading U+FEFF too: fromUtf8() would take
    // it for a byte-order mark and drop it.
    QStringDecoder decoder(
        QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(plain);
}
