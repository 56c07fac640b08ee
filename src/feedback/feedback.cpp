// The feedback window's widget-free part.
#include "feedback/feedback.h"

#include "common/buildconfig.h"
#include "localization/languagetexts.h"
#include "online/httppost.h"

#include <QRegularExpression>

#include <exception>

namespace {
// Turns a rating, remarks and an address into form lines, posts them and reads the verdict from
// the reply. feedbackText() builds the text that feedbackRequestLines() packs; sendFeedback()
// posts those lines and lets isFeedbackDelivered() judge the answer. sendFeedback() works from its
// arguments alone and touches no widget, so a worker thread can run it.
const QString FeedbackPath = QStringLiteral("/php/feedback.php");
const QChar CarriageReturn = QLatin1Char('\r');

bool isControlOrSpace(QChar c)
{
    // Takes in tab, CR, LF and NUL as well as the space; a no-break space (160) is kept.
    return c.unicode() <= u' ';
}
} // namespace

bool isValidEmail(const QString &text)
{
    // The server's own rule. Anchored at the very ends of the text, so that
    // a trailing line break cannot slip past "$".
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("^[a-zA-Z0-9_.+-]+@[a-zA-Z0-9-]+\\.[a-zA-Z0-9-.]*[a-zA-Z0-9]+$")));
    return pattern.match(text).hasMatch();
}

QString trimControls(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isControlOrSpace(text.at(begin)))
        ++begin;
    // When the text is all blanks, begin has already reached end, so this loop never runs and the
    // result is empty.
    while (end > begin && isControlOrSpace(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin).toString();
}

QString choiceText(const QString &english, const QString &caption)
{
    if (caption == english)
        return english;
    return english + QStringLiteral(" (") + caption + QLatin1Char(')');
}

QString feedbackText(
    FeedbackRating rating, const QString &likeCaption, const QString &dislikeCaption, const QString &remarks)
{
    QString choice;
    if (rating == FeedbackRating::Like)
        choice = choiceText(QString::fromLatin1(LikeText), likeCaption) + CarriageReturn;
    else if (rating == FeedbackRating::Dislike)
        choice = choiceText(QString::fromLatin1(DislikeText), dislikeCaption) + CarriageReturn;
    return choice + trimControls(remarks);
}

QStringList feedbackRequestLines(
    const QString &appName, const QString &version, const QString &feedback, const QString &email)
{
    QStringList lines {QStringLiteral("cmd=feedback"), QStringLiteral("appname=") + appName,
        QStringLiteral("version=") + version, QStringLiteral("feedback=") + feedback};
    if (!email.isEmpty())
        lines << QStringLiteral("email=") + email;
    return lines;
}

bool isFeedbackDelivered(const QString &reply)
{
    return trimControls(reply) == QLatin1String("OK");
}

FeedbackTarget feedbackTargetFor(const QString &host)
{
    // A port in host lands in both addresses: "localhost:8080" is tried on 8080 with either
    // scheme.
    return {QStringLiteral("https://") + host + FeedbackPath, QStringLiteral("http://") + host + FeedbackPath};
}

FeedbackTarget defaultFeedbackTarget()
{
    return feedbackTargetFor(QString::fromUtf8(BuildConfig::WebHost));
}

bool sendFeedback(const FeedbackTarget &target, const QStringList &lines, int timeoutMs)
{
    QString reply;
    try {
        reply = httpPostForm(target.secureUrl, lines, timeoutMs);
    } catch (const std::exception &) {
        // The server must stay reachable where HTTPS is blocked, so the same
        // lines go once more in the clear. Why the first attempt failed is
        // not shown to the player.
        try {
            // The retry gets the whole timeout again, not what the first post left.
            reply = httpPostForm(target.plainUrl, lines, timeoutMs);
        } catch (const std::exception &) {
            return false;
        }
    }
    return isFeedbackDelivered(reply);
}

QString feedbackReceivedMessage()
{
    // Each sentence is looked up on its own, so the line breaks stay out of the translations.
    return translateText(QStringLiteral("Your feedback is received.")) + CarriageReturn + CarriageReturn
        + translateText(QStringLiteral("Thank you!"));
}

QString feedbackFailedMessage()
{
    return translateText(QStringLiteral("Something went wrong. Your feedback could not be delivered.")) + CarriageReturn
        + CarriageReturn + translateText(QStringLiteral("Please try again later."));
}
