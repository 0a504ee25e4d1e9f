#pragma once
// A frameless hint with a header that points at a control and goes away on
// the user's next action or after a while.

#include <QFrame>
#include <QString>
#include <QTimer>

class QLabel;
class QToolButton;

class TBalloonHint : public QFrame
{
    Q_OBJECT
public:
    explicit TBalloonHint(QWidget *parent);

    QString DefaultHeader;
    // Shows Text under the control for Ms milliseconds.
    void ActivateHint(QWidget *control, const QString &text, int ms);
    void CancelHint();
    // A small close button in the top right corner.
    void SetCloseButton(bool visible);

    QLabel *lblHeader;
    QLabel *lblText;
    QToolButton *btnClose = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTimer m_timer;
};
