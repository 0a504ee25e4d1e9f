/*
 * Shows a small tooltip-style window under a control and takes it away again. ActivateHint fills
 * and places the window, then starts an application-wide event filter and a one-shot timer. The
 * timeout, a key or mouse press and the close button all end in CancelHint, which stops the timer,
 * removes the filter and hides the window, so the same object can be shown again.
 */
#include "UKBalloonHint.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

TBalloonHint::TBalloonHint(QWidget *parent)
    : QFrame(parent, Qt::ToolTip | Qt::FramelessWindowHint)
{
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::ToolTipBase);
    setForegroundRole(QPalette::ToolTipText);
    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("lblIcon"));
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    lblHeader = new QLabel(this);
    lblHeader->setObjectName(QStringLiteral("lblHeader"));
    QFont bold = lblHeader->font();
    bold.setBold(true);
    lblHeader->setFont(bold);
    lblText = new QLabel(this);
    lblText->setObjectName(QStringLiteral("lblText"));
    lblText->setWordWrap(false);
    auto *texts = new QVBoxLayout;
    texts->addWidget(lblHeader);
    texts->addWidget(lblText);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 6, 10, 8);
    layout->addWidget(icon, 0, Qt::AlignTop);
    layout->addLayout(texts);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &TBalloonHint::CancelHint);
    hide();
}

void TBalloonHint::ActivateHint(QWidget *control, const QString &text, int ms)
{
    lblHeader->setText(DefaultHeader);
    lblHeader->setVisible(!DefaultHeader.isEmpty());
    lblText->setText(text);
    adjustSize();
    // The hint's top left corner goes to the control's bottom edge, at most 20 pixels in: a
    // control 100 wide and 24 high gives (20, 24), one 30 wide gives (15, 24).
    if (control)
        move(control->mapToGlobal(QPoint(qMin(control->width() / 2, 20), control->height())));
    QApplication::beep();
    show();
    raise();
    // The next key or click of the user takes the hint away.
    qApp->installEventFilter(this);
    // Starting a running timer restarts it, so a second hint gets its full time.
    m_timer.start(ms);
}

void TBalloonHint::SetCloseButton(bool visible)
{
    // The button is made on the first request to show it; later calls only switch its visibility.
    if (!btnClose && visible) {
        btnClose = new QToolButton(this);
        btnClose->setObjectName(QStringLiteral("btnClose"));
        btnClose->setAutoRaise(true);
        btnClose->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
        btnClose->setIconSize(QSize(10, 10));
        connect(btnClose, &QToolButton::clicked, this, &TBalloonHint::CancelHint);
        static_cast<QHBoxLayout *>(layout())->addWidget(btnClose, 0, Qt::AlignTop);
    }
    if (btnClose)
        btnClose->setVisible(visible);
}

void TBalloonHint::CancelHint()
{
    m_timer.stop();
    qApp->removeEventFilter(this);
    hide();
}

bool TBalloonHint::eventFilter(QObject *, QEvent *event)
{
    switch (event->type())
    {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
        CancelHint();
        break;
    default:
        break;
    }
    // False lets the event go on to its receiver, so the key or click that closes the hint still
    // does its work.
    return false;
}

#include "moc_UKBalloonHint.cpp"
