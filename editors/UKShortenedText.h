#pragma once
// Texts shown in less room than they need: shortened with "…" to the room they have and told
// whole as the tooltip over them, rather than cut at an edge or pushing their neighbours aside.

#include <QLabel>
#include <QStyledItemDelegate>

class QListWidget;

// A label of one line that shows its text shortened to its width where the text is wider. A
// layout gives it the width of its whole text where it has that, and less where it has not.
class TShortenedLabel : public QLabel
{
    Q_OBJECT
public:
    explicit TShortenedLabel(QWidget *parent = nullptr);

    void SetWholeText(const QString &text);
    const QString &WholeText() const { return m_whole; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void Fit();
    QString m_whole;
};

// The entries of a list take the list's width: one wider than that is shortened with "…" and
// told whole as the tooltip over it; the list does not scroll sideways.
class TShortenedListDelegate : public QStyledItemDelegate
{
public:
    // The list's entries shortened from now on.
    static void Install(QListWidget *list);
    // The width the list's entries need to show their texts whole.
    static int WholeWidth(QListWidget *list);

    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

private:
    bool m_whole = false;
};
