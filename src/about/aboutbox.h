// The About window: the application's icon, name and version and the maker's
// logo on a black window whose margins show a rain of green characters.
#pragma once

#include <QDialog>
#include <QFont>
#include <QHash>
#include <QImage>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QMouseEvent;
class QPainter;
class QPushButton;
class QTimer;
struct MatrixGrid;
struct TDrop;

// Opens `menu` with its top-left corner under the bottom-left corner of
// `button` and returns when the menu has closed. A click that lands on the
// same button within 100 ms of the menu closing only closes it: the menu stays
// closed, and the next click opens it again.
void popupMenuBelow(QPushButton *button, QMenu *menu);

// Create it anew for each showing and run it with exec(); it frees itself when
// it closes, whichever way it is closed.
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget *parent = nullptr);

    // Renders the logo from its large source picture at the size the current
    // device pixel ratio asks for.
    void HighDPIImageYukle();

    // Handlers, public so that tests reach the same code as the events.
    void FormAfterMonitorDpiChanged();
    void FormMouseDown(QMouseEvent *event);
    void FormMouseMove(QMouseEvent *event);
    void FormMouseUp(QMouseEvent *event);
    void tmTimerTimer();
    void BitBtn1Click();
    void BitBtn2Click();
    void Label5Click();
    void Credits1Click();
    void Howtouninstall1Click();
    void LicensePrivacyPolicy1Click();

    // The licence agreement the "License..." item opens: license.txt in the
    // executable's folder.
    static QString LicensePath();

    // The rain's surface: the window's pixels at its device pixel ratio. The
    // rain is drawn here and painting shows it, so a repaint never loses it.
    QImage outCanvas;
    int matrixWidth = 0;
    int matrixHeight = 0;
    int charWidth = 8;
    int charHeight = 12;
    int bitmapWidth = 0;
    int bitmapHeight = 0;
    bool dragging = false;
    int dx = 0;
    int dy = 0;

    // Controls, named as designed.
    QFrame *Panel1 = nullptr;
    QLabel *Image2 = nullptr;
    QFrame *Bevel1 = nullptr;
    QLabel *Image1 = nullptr;
    QLabel *Label2 = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QPushButton *BitBtn2 = nullptr;
    QLabel *Label5 = nullptr;
    QTimer *tmTimer = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *Credits1 = nullptr;
    QAction *Howtouninstall1 = nullptr;
    QAction *LicensePrivacyPolicy1 = nullptr;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void setupWidgets();
    void setupMenu();
    void FormCreate();
    void StartMatrix();
    void SetupMatrix();
    void StepMatrix();
    MatrixGrid currentGrid() const;
    void DrawDropChar(QPainter &painter, const TDrop &drop, QChar ch);
    // One cell's picture: the character in the colour on black.
    const QImage &cellPicture(QChar ch, const QColor &colour);
    void renderIcon();
    void centreOnScreen();

    QFont m_rainFont; // any face; only its height is fixed, to fit a cell
    int m_rainAscent = 0;
    QHash<quint64, QImage> m_cellPictures;
    qreal m_renderedRatio = 0; // device pixel ratio the pictures were made for
    bool m_linkPressed = false;
};
