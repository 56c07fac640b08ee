// What the feedback window sends and how: the e-mail check, the feedback
// text, the request lines, and the post with its plain-HTTP retry.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// Each of the two attempts (secure, then plain) takes at most this long as a
// whole, from connecting to the reply's last byte.
inline constexpr int FeedbackTimeoutMs = 3000;

// The English words of the two choices; a translated caption is sent after
// them in parentheses.
inline constexpr const char *LikeText = "I like it!";
inline constexpr const char *DislikeText = "I dislike it!";

enum class FeedbackRating { None, Like, Dislike };

// True exactly when the whole text is an address of the form the server
// accepts: ASCII letters, digits and "_.+-", "@", a domain label, a dot, and
// a tail that ends in a letter or digit. Case-sensitive; no trimming.
bool isValidEmail(const QString &text);

// The text without the characters of code 32 or less at either end.
QString trimControls(QStringView text);

// `english`, or `english` + " (" + caption + ")" when the caption shown
// differs from the English words.
QString choiceText(const QString &english, const QString &caption);

// What is sent as "feedback": the chosen choice's text and one CR (nothing
// when no choice is made), followed by the remarks trimmed with
// trimControls. `remarks` carries its lines separated by CR LF.
// Empty means there is nothing to send.
QString feedbackText(
    FeedbackRating rating, const QString &likeCaption, const QString &dislikeCaption, const QString &remarks);

// "cmd=feedback", "appname=", "version=", "feedback=", and "email=" only
// when `email` is not empty.
QStringList feedbackRequestLines(
    const QString &appName, const QString &version, const QString &feedback, const QString &email);

// True when the reply, trimmed with trimControls, is exactly "OK".
bool isFeedbackDelivered(const QString &reply);

// Where the feedback goes: the same host over HTTPS, then over plain HTTP.
struct FeedbackTarget {
    QString secureUrl; // "https://<host>/php/feedback.php"
    QString plainUrl; // "http://<host>/php/feedback.php"
};

// The two addresses on `host` (a host name, optionally with ":port").
FeedbackTarget feedbackTargetFor(const QString &host);
// The maker's server as built in.
FeedbackTarget defaultFeedbackTarget();

// Posts `lines` to the secure address and, only when that post raises, once
// more to the plain one. True when a reply was obtained and it says the
// feedback arrived; a reply of any other text is never retried. Never
// throws for a failed post. Blocks the calling thread for up to two posts.
bool sendFeedback(const FeedbackTarget &target, const QStringList &lines, int timeoutMs = FeedbackTimeoutMs);

// The texts of the two result boxes, translated, with their pieces joined
// by two carriage returns.
QString feedbackReceivedMessage();
QString feedbackFailedMessage();
