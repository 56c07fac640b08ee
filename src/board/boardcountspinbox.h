// The spin box of a board count (columns or rows): whatever the player types
// counts, by parseBoardCount()'s rule.
#pragma once

#include <QSpinBox>

// Range MinBoardCount to MaxBoardCount. Any text is taken while it is typed,
// so value() always follows it: a number in the box's locale (its own digits,
// such as Arabic-Indic ones, or ASCII ones) is limited to the range, anything
// else counts as the least. When editing ends the box shows the number it
// took.
class BoardCountSpinBox : public QSpinBox {
    Q_OBJECT
public:
    explicit BoardCountSpinBox(QWidget *parent = nullptr);

    QValidator::State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;

protected:
    int valueFromText(const QString &text) const override;
};
