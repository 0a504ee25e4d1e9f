#pragma once
// The generic list window of one stored class: a grid over the objects a
// query loads page by page, a filter that narrows the query, cards for add,
// copy and edit, deletion in one transaction, a totals footer, and the same
// window as a single- or multi-pick picker.
#include "UKCard.h"
#include "UKCoatedDataSet.h"
#include "UKDBGrid.h"
#include "UKFormManager.h"
#include "UKFormSettings.h"
#include "UKGenericMDIDlg.h"
#include "UKNotifier.h"
#include "UKObjectDisplayCache.h"
#include "UKQueryWorks.h"
#include "UKStoredObject.h"
#include "UKType.h"
#include <QAction>
#include <QHash>
#include <QListWidget>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QFrame;
class QMenu;
class QPushButton;
class QSplitter;
class QToolBar;
class ISelectQueryText;
class TCoatedObjectInitializers;
class TfrmList;
class TRegistryItem;

// The id of a stored object; 0 for anything else.
TId IdOfObject(const TCoatedObject *obj);

enum TPickListKind : quint8 { plkNone = 0, plkSingle = 1, plkMulti = 2 };

class TListRegInfo : public TRegInfo
{
    K_COATED(TListRegInfo, TRegInfo)
public:
    QString CardFormId;
    QString DefaultColumnsOrder;
    QString ExcludedFields;
    qint32 LoadFrameSize = 0;
    QString OrderBy;
    TPickListKind PickListKind = plkNone;
    QString TotalFields;
    // The listed class; set by every registration.
    const TStoredRecordClass *ItemClass = nullptr;
    // Deletion, picked names and the list action use it when set.
    const TStoredRecordClass *OverrideClass = nullptr;

    static void Published(TPublisher<TListRegInfo> &p)
    {
        p.Field("CardFormId", &TListRegInfo::CardFormId);
        p.Field("DefaultColumnsOrder", &TListRegInfo::DefaultColumnsOrder);
        p.Field("ExcludedFields", &TListRegInfo::ExcludedFields);
        p.Field("LoadFrameSize", &TListRegInfo::LoadFrameSize);
        p.Field("OrderBy", &TListRegInfo::OrderBy);
        p.Field("PickListKind", &TListRegInfo::PickListKind);
        p.Field("TotalFields", &TListRegInfo::TotalFields);
    }
    const TStoredRecordClass *GetObjectClass() const { return OverrideClass ? OverrideClass : ItemClass; }
    void AssignTo(TCoatedObject &target) const override;
    void Clear() { ItemClass = nullptr; }
    // Registers the list under its id, then under the stem with "MultiPickList"
    // and "SinglePickList" in place of "List" (an id without "List" gets them appended).
    void RegisterWithPickLists(TFormManager &manager, bool multi = true, bool single = true);
};

// The filter of a list. Conditions name parameters (":Name") whose values
// SetParams binds on the query, so no typed text ever reaches the SQL.
class TListFilter : public TCoatedObject
{
    K_COATED(TListFilter, TCoatedObject)
public:
    // The condition joined to the WHERE with AND; empty: none.
    virtual void GetCondition(QString &condition) const;
    virtual void ApplyToQuery(ISelectQueryText &query) const;
    // Binds the values of the parameters the condition names.
    virtual void SetParams(IQuery &query) const;
    // Changes inside one bracket reload the list once, when the outermost closes.
    virtual void BeginChange();
    virtual void EndChange();
    int ChangeLevel() const { return m_changeLevel; }

    // The request the special consumer gets when a change bracket closes.
    static constexpr int RequestReload = 100;

protected:
    void AttrChanged(int index) override;
    // Binds a value to the parameter of that name when the query has it.
    static void BindParam(IQuery &query, const QString &name, const TVariant &value);

private:
    int m_changeLevel = 0;
};

// A list's collection counts as being destroyed at all times, so removing
// and freeing its items never marks it modified.
class TListCollection : public TStoredCollection
{
    K_COATED_COLLECTION(TListCollection, TStoredCollection, TStoredObject)
public:
    bool IsDestroying() const override { return true; }

    // The SELECT of the last load with the filter applied, and the binder of
    // its parameters: a paged list never holds all its rows, so sums over them
    // run as aggregates over the same FROM and WHERE. Nil before a load.
    ISelectQueryTextPtr LoadText() const { return std::dynamic_pointer_cast<ISelectQueryText>(m_loadText); }
    // The same for a list over a UNION of SELECTs; nil otherwise.
    IUnionSelectQueryTextPtr LoadUnionText() const
    {
        return std::dynamic_pointer_cast<IUnionSelectQueryText>(m_loadText);
    }
    void BindLoadParams(IQuery &query) const
    {
        if (m_bindParams)
            m_bindParams(query);
    }
    void SetLoadText(const IQueryTextPtr &text, std::function<void(IQuery &)> bindParams)
    {
        m_loadText = text;
        m_bindParams = std::move(bindParams);
    }
    // "SELECT columns" over the rows of the last load (its FROM and WHERE, a UNION as a
    // derived table) narrowed by condition, its parameters bound, not yet executed; nil before a load.
    IQueryPtr CreateAggregateQuery(const QString &columns, const QString &groupBy = QString(),
                                   const QString &condition = QString()) const;
    // Whether the last load holds the object of that id, asked of the database for a paged
    // list of one table keyed by Id (locating a row the load lacks would read every page);
    // true when it cannot tell.
    bool LoadHolds(TId id) const;

private:
    IQueryTextPtr m_loadText;
    std::function<void(IQuery &)> m_bindParams;
};

class IPickupHandler : public IInterface
{
public:
    virtual void Pickup(TfrmList *list) = 0;
};
using IPickupHandlerPtr = std::shared_ptr<IPickupHandler>;

// Calls a function with the list.
class TEventPickupHandler : public IPickupHandler
{
public:
    explicit TEventPickupHandler(std::function<void(TfrmList *)> call)
        : m_call(std::move(call))
    {
    }
    void Pickup(TfrmList *list) override { m_call(list); }

private:
    std::function<void(TfrmList *)> m_call;
};

// The chosen objects of a multi-pick list, sorted by text; each item holds an id.
class TObjectListView : public QListWidget
{
    Q_OBJECT
public:
    explicit TObjectListView(QWidget *parent = nullptr);
    QListWidgetItem *AddId(TId id, const QString &caption);
    bool HasId(TId id) const { return m_byId.contains(id); }
    void RemoveId(TId id);
    void ClearIds();
    TId IdOf(const QListWidgetItem *item) const;
    // In view order.
    TIdArray Ids() const;
    TIdArray SelectedIds() const;

private:
    QHash<TId, QListWidgetItem *> m_byId;
};

// A strip under a grid with one cell per total field, following the header's
// sections and scrolling. Sums the selected rows (underlined) when several
// are selected, else the whole collection.
class TGridFooter : public QWidget
{
    Q_OBJECT
public:
    TGridFooter(QWidget *parent, const QStringList &totalFields, TCoatedCollection *collection, TDBGrid *grid);
    // The field names that have a footer cell.
    const QStringList &Fields() const { return m_fields; }
    void Recalculate();
    QString Text(const QString &fieldName) const { return m_texts.value(fieldName.toUpper()); }
    bool Underlined() const { return m_underlined; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct TFooterSum
    {
        // A currency field's sum as the database gives it, else a double.
        TVariant Sum;
        qint64 Count = 0;
    };
    // By upper-cased field name.
    using TFooterSums = QHash<QString, TFooterSum>;
    QString CalcText(const QString &fieldName, const QList<TCoatedObject *> &rows, bool all,
                     const TFooterSums &aggregated) const;
    // The sums and the count of every row of the list, for the fields the database can sum, by one
    // aggregate query; none when it cannot (the list is not paged, or no field is stored).
    void AggregateOfAll(TFooterSums &sums) const;
    // A total is read whole or misread: its column is never narrower than it.
    void WidenToTotals();

    QStringList m_fields;
    TCoatedCollection *m_collection;
    TDBGrid *m_grid;
    QHash<QString, QString> m_texts; // by upper-cased field name
    bool m_underlined = false;
    bool m_calculating = false;
};

class TfrmList : public TfrmUnique
{
    Q_OBJECT
public:
    explicit TfrmList(const TFormContext &context, QWidget *parent = nullptr);
    ~TfrmList() override;

    QFrame *pnlBottom;
    QFrame *bvBottom;
    QFrame *pnlButtonsRA;
    QFrame *pnlButtonsLA;
    QPushButton *btnClose;
    // A picker's only (else nil).
    QPushButton *btnSelect = nullptr;
    QFrame *pnlWorkArea;
    // Splits the grid from the chosen objects: a multi-pick list's only (else nil).
    QSplitter *spSelection = nullptr;
    QFrame *pnlCenter;
    // The tool bar and the filters beside it, which go onto a line below when they do not fit.
    QFrame *pnlToolRow;
    QToolBar *tbMain;
    TDBGrid *ugItems;
    // The chosen objects' panel and its buttons: a multi-pick list's only (else nil).
    QFrame *pnlSelection = nullptr;
    QFrame *pnlSelectionButtons = nullptr;
    QFrame *pnlSelectionAdd = nullptr;
    QFrame *pnlSelectionRemove = nullptr;
    QPushButton *btnSelectionAdd = nullptr;
    QPushButton *btnSelectionAddAll = nullptr;
    QPushButton *btnSelectionRemove = nullptr;
    QPushButton *btnSelectionRemoveAll = nullptr;
    QObject *alMenu;
    QAction *aAdd;
    QAction *aCopy;
    QAction *aEdit;
    QAction *aDelete;
    QAction *aCustomize;
    QAction *aExcelExport;
    // The grid's pop-up menu, made at its first use: most lists never show it.
    QMenu *pmGrid();
    TCoatedColDataSet *ccdItems;
    TDataSource *dsItems;
    TCoatedObjDataSet *codFilter;
    TDataSource *dsFilter;

    // A filter beside the tool bar, never on it: a tool bar hides what does not fit.
    void AddToolBarFilter(QWidget *filter);
    // A row of its own right under the tool bar, above the rows put there before it.
    void InsertUnderToolBar(QWidget *row);
    void AddPickupHandler(const IPickupHandlerPtr &handler);
    TIdArray GetSelectedIds() const;
    TListRegInfo *GetListRegInfo() const;
    TListCollection *Collection() const { return m_collection.get(); }
    TListFilter *Filter() const { return m_filter.get(); }
    TGridFooter *Footer() const { return m_footer; }
    // Nil unless the list is a multi-pick list.
    TObjectListView *SelectionView() const { return m_selectionView; }
    TCoatedObjectInitializers *Initializers() const { return m_initializers.get(); }
    TPickListKind PickListKind() const;
    const TStoredRecordClass *GetObjectClass() const;
    // Whether a stored column layout was applied (else the columns fit their contents).
    bool ColumnLayoutApplied() const { return m_layoutApplied; }
    void SetColumnLayoutApplied(bool value) { m_layoutApplied = value; }
    // Ids of the selected rows, or of the current row when fewer than two are selected.
    TIdArray GetGridSelectedIds() const;
    // Picks: every pick-up handler hears the list, then it closes.
    void DoPickup();
    void AddIdsToSelection(const TIdArray &ids);
    void RemoveIdsFromSelection(const TIdArray &ids);
    void UpdateCaption() override;

    virtual void UpdateActionState();
    virtual std::unique_ptr<TListFilter> CreateFilter();
    virtual void DeleteCurrentItem(TId id);
    // The stored class of the object a row stands for. Lists over a UNION of
    // tables tell each row's own: upgraded databases can hold one id in two tables.
    virtual const TStoredRecordClass *RowClass(TCoatedObject *row) const;
    // Deletes the object of one selected row (once per object, however many rows show it).
    virtual void DeleteRow(TCoatedObject *row);
    virtual QStringList GetExcludedFields() const;
    virtual void FilterChanged();
    virtual void AfterLoadItems() {}
    virtual void UpdateFooter();
    virtual QString GetCardFormId() const;
    virtual TId GetCurrentId() const;
    virtual TRegistryItem *GetRegistryItem() const;
    virtual QString GetDeleteQuestion(int count) const;
    virtual void LoadItems();
    virtual IQueryTextPtr BuildQuery();
    // Binds the values of the parameters that the query's conditions name.
    virtual void SetQueryParams(IQuery &query);
    // 0 new, 1 edit, 2 copy.
    virtual void OpenCard(int mode);

protected:
    void InitForm() override;
    void AfterConstruction() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    // The grid.
    QWidget *FirstFocusWidget() override;

    // The grid's double click or Enter on a row.
    void GridPickup(bool byEnter);
    // The selected rows in row order, or the current row when fewer than two are selected.
    QList<TCoatedObject *> GridSelectedObjects() const;
    // The card the last OpenCard opened or brought forward.
    TfrmCard *OpenedCard() const { return m_openedCard; }

private:
    class TFilterConsumer;
    // With a stored layout, numbers and dates widen to their values; without, the
    // columns fit their contents until a person resizes one.
    void FitColumns();
    // Each box of the filter that shows a chosen name keeps the width of that name.
    void FitFilterBoxesToTheirNames();
    void BuildSelectionPanel();
    void DeleteSelected();
    void EditSelected();
    void SelectClicked();
    void SelectionAdd();
    void SelectionAddAll();
    void CheckGridSelection();
    void GridUserSort(TDBGrid *grid);
    void OnNotification(const TNotification &n);
    void SubscribeNotifier(bool subscribe);

    std::unique_ptr<TListCollection> m_collection;
    std::unique_ptr<TListFilter> m_filter;
    std::unique_ptr<TFilterConsumer> m_filterConsumer;
    std::unique_ptr<TDataLink> m_itemsLink;
    TGridFooter *m_footer = nullptr;
    QMenu *m_gridMenu = nullptr;
    QList<IPickupHandlerPtr> m_pickupHandlers;
    TObjectListView *m_selectionView = nullptr;
    TId m_singlePicked = 0;
    TIdArray m_rememberedSelection;
    int m_userSortReload = 0;
    bool m_layoutApplied = false;
    bool m_shownOnce = false;
    IObjectDisplayByIdPtr m_display;
    std::unique_ptr<TCoatedObjectInitializers> m_initializers;
    QString m_tableName;
    QPointer<TfrmCard> m_openedCard;
};

// Opens a list by form id; caption from the registry.
class TListAction : public QAction
{
    Q_OBJECT
public:
    explicit TListAction(QObject *parent = nullptr, TFormManager *manager = nullptr);
    const QString &FormId() const { return m_formId; }
    void SetFormId(const QString &formId);
    // Enabled only for a list registration; the caption is the registry item's.
    void Update();

private:
    void Run();
    QString m_formId;
    TFormManager *m_manager;
};

class TListSettings : public TUniqueFormSizePosSettings
{
    K_COATED(TListSettings, TUniqueFormSizePosSettings)
public:
    std::unique_ptr<TListFilter> Filter = std::make_unique<TListFilter>();
    std::unique_ptr<TJvDBUltimGridSettings> Items = std::make_unique<TJvDBUltimGridSettings>();
    qint32 SelectionPanelHeight = 0;
    static void Published(TPublisher<TListSettings> &p)
    {
        p.Field("Filter", &TListSettings::Filter);
        p.Field("Items", &TListSettings::Items);
        p.Field("SelectionPanelHeight", &TListSettings::SelectionPanelHeight);
    }
    // The filter takes the class of the list's own filter.
    void SetForm(TfrmUnique *form) override;
    void ApplyToForm() override;
    void ReadFromForm() override;
};
