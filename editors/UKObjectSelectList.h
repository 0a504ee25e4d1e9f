#pragma once
// The restrictions of a report or filter dialog: one entry per restriction,
// a bold caption and the names of the chosen objects ("Все" or "Нет" when
// none), word-wrapped and scrolled by text lines. Clicking an entry opens
// the class's multi-pick list; the pick is written into a string field of
// the dialog's filter as ids joined by ";".

#include "UDBEditor.h"
#include "UKList.h"

#include <QAbstractScrollArea>
#include <functional>
#include <memory>
#include <vector>

class TObjectSelectList;
class TObjectSelectListItems;

enum TBlankSelectionMode { bsmNone, bsmAll, bsmCustom };

class TObjectSelectListItem
{
public:
    explicit TObjectSelectListItem(TObjectSelectListItems *collection);
    ~TObjectSelectListItem();
    TObjectSelectListItem(const TObjectSelectListItem &) = delete;
    TObjectSelectListItem &operator=(const TObjectSelectListItem &) = delete;
    // Copies the settings and the selected ids.
    void Assign(const TObjectSelectListItem &source);

    const QString &Caption() const { return m_caption; }
    void SetCaption(const QString &value);
    const QString &Name() const { return m_name; }
    void SetName(const QString &value);
    TBlankSelectionMode BlankSelectionMode() const { return m_blankMode; }
    void SetBlankSelectionMode(TBlankSelectionMode value);
    const QString &BlankSelection() const { return m_blankSelection; }
    void SetBlankSelection(const QString &value);
    const QString &PickListRegInfoId() const { return m_pickListId; }
    void SetPickListRegInfoId(const QString &value);
    TDataSource *DataSource() const { return m_link.DataSource(); }
    void SetDataSource(TDataSource *source);

    const TIdArray &Ids() const { return m_ids; }
    // Sets the selection and tells the control.
    void SetIds(const TIdArray &ids);
    const QString &CaptionPart() const { return m_captionPart; }
    const QString &SelectionPart() const { return m_selectionPart; }
    QString Text() const { return m_captionPart + u' ' + m_selectionPart; }
    int Index() const;

    // Opens the multi-pick list of the entry (its own window) or brings it to the front.
    void Pick();
    // The ids into the field, joined by ";".
    void WriteToField();

private:
    friend class TObjectSelectListItems;
    class TPickupHandler;
    void RebuildCaption();
    void RebuildSelection();
    void ReadFromField();
    TListRegInfo *ListRegistration() const;
    TFormManager &Manager() const;

    TObjectSelectListItems *m_collection;
    QString m_caption, m_name, m_blankSelection, m_pickListId;
    TBlankSelectionMode m_blankMode = bsmAll;
    TIdArray m_ids;
    QString m_captionPart, m_selectionPart;
    TFieldDataLink m_link;
    int m_updating = 0;
    // Tells the pick-up handler of an open list that the entry is gone.
    std::shared_ptr<TObjectSelectListItem *> m_alive;
};

class TObjectSelectListItems
{
public:
    explicit TObjectSelectListItems(TObjectSelectList *control);
    ~TObjectSelectListItems();
    TObjectSelectListItems(const TObjectSelectListItems &) = delete;
    TObjectSelectListItems &operator=(const TObjectSelectListItems &) = delete;

    TObjectSelectListItem *Add();
    void Delete(int index);
    void Clear();
    int Count() const { return int(m_items.size()); }
    TObjectSelectListItem *Item(int index) const { return m_items.at(size_t(index)).get(); }
    int IndexOf(const TObjectSelectListItem *item) const;
    // Exact name; EGUIException when none.
    TObjectSelectListItem *GetItemByName(const QString &name) const;
    TObjectSelectListItem *FindItemByName(const QString &name) const;
    TObjectSelectList *Control() const { return m_control; }

    void ItemChanged(TObjectSelectListItem *item);
    void Updated();

private:
    TObjectSelectList *m_control;
    std::vector<std::unique_ptr<TObjectSelectListItem>> m_items;
};

class TObjectSelectList : public QAbstractScrollArea
{
    Q_OBJECT
public:
    using TChangedEvent = std::function<void(TObjectSelectList *sender, TObjectSelectListItem *item)>;

    explicit TObjectSelectList(QWidget *parent = nullptr);
    ~TObjectSelectList() override;

    TObjectSelectListItems &Items() { return *m_items; }
    TChangedEvent OnChanged;
    // For tests and the form manager: where the lists open (the owner form's manager by default).
    void SetFormManager(TFormManager *manager) { m_manager = manager; }
    TFormManager *FormManager() const;

    int TopLine() const { return m_topLine; }
    int HotIndex() const { return m_hot; }
    // Text lines that do not fit (0: no scroll bar).
    int ScrollRange() const { return m_range; }
    int LineHeight() const;
    // The entry's height in the given width.
    int EntryHeight(const TObjectSelectListItem *item, int width) const;
    // The blanks the selection text starts with: as wide as the bold caption at least.
    int BlanksFor(const TObjectSelectListItem *item) const;
    int EntryAt(const QPoint &viewportPoint) const;

    void UpdateScrollRange();

protected:
    virtual void DoChanged(TObjectSelectListItem *item);

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    friend class TObjectSelectListItems;
    void DrawEntry(QPainter &p, const TObjectSelectListItem *item, const QRect &rect, bool hot) const;
    void SetHot(int index);

    std::unique_ptr<TObjectSelectListItems> m_items;
    TFormManager *m_manager = nullptr;
    int m_topLine = 0;
    int m_hot = -1;
    int m_pressed = -1;
    int m_range = 0;
};
