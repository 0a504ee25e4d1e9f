#pragma once
// A frame at the right edge of a list that the user folds away to a narrow
// toggle button and unfolds again; its content lives in pnlHide.

#include <QFrame>

class QGridLayout;
class QToolButton;
class TfrMoneyTypeTotalsGrid;

class TfrHiding : public QFrame
{
    Q_OBJECT
public:
    explicit TfrHiding(QWidget *parent = nullptr);

    QFrame *pnlHide;
    QToolButton *nsHide;

    bool IsCollapsed() const { return m_collapsed; }
    void SetCollapsed(bool value);
    // The handler of the toggle button.
    void nsHideToggle();
    // A captioned totals grid under the ones added before.
    TfrMoneyTypeTotalsGrid *AddTotalsGrid(const QString &name, const QString &caption);
    // A grid of captions and values after the panel's contents, taking the room left.
    QGridLayout *AddGridLayout();
    // Unfolded, as wide as the panel's contents ask, never narrower than before.
    void FitContents();
    // The panel's width when unfolded, as its owner measures what the contents need; never
    // narrower than the contents cannot do without.
    void SetOpenWidth(int width);
    // The panel's width before its owner or its contents ask for more.
    static constexpr int DefaultWidth = 185;

    // Puts the grid into a new row frame "pnlGridArea" in its place, for a hiding
    // frame to be added at its right.
    static QFrame *NewGridArea(QWidget *center, QWidget *grid);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void UpdateWidth();
    void GrowToLeastWidth();
    bool m_collapsed = false;
    int m_restoreSize = DefaultWidth;
};
