#pragma once
// Pages of settings: a list of captions on the left and the chosen page's
// frame on the right.

#include <QFrame>
#include <QSize>
#include <functional>

class QListWidget;
class QStackedLayout;

class TfrMultiPageSettings : public QFrame
{
    Q_OBJECT
public:
    explicit TfrMultiPageSettings(QWidget *parent = nullptr);

    QFrame *pnlPages;
    QListWidget *lbPages;
    QFrame *pnlFrame;

    std::function<void(TfrMultiPageSettings *sender)> OnPageChanged;

    void AddPage(const QString &caption, QWidget *frame) { InsertPage(PageCount(), caption, frame); }
    void InsertPage(int index, const QString &caption, QWidget *frame);
    void DeletePage(int index);
    int PageCount() const;
    QWidget *Page(int index) const;
    int SelectedIndex() const;
    void SetSelectedIndex(int index);
    // Hides every page but the selected one and shows that one.
    void ShowSelectedPage();
    // The list's size for its captions and the largest page size seen.
    void GetSizes(QSize &listSize, QSize &frameSize) const;

private:
    QList<QWidget *> m_frames;
    QSize m_largest;
};
