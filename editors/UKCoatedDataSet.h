#pragma once
// Coated datasets: a coated object or a collection shown as a table model whose
// columns are the value attributes. Nothing is copied: every cell read asks the
// object, every write sets the attribute, and the objects' notifications keep
// the model, the current record and the bound editors in step.

#include "UKAttrTypeToFieldTypeLink.h"
#include "UKCoatedObject.h"
#include "UKException.h"
#include "UKGUIUtils.h"

#include <QAbstractTableModel>
#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

class TCoatedDataSet;
class TDataSource;

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

// How editing maps onto the object's edit levels.
enum TObjectEditMode : quint8 {
    oemStartOnEdit = 1 << 0,
    oemRollbackOnCancel = 1 << 1,
    oemCommitOnPost = 1 << 2,
};
using TObjectModifyStyle = quint8;
inline constexpr TObjectModifyStyle AllObjectEditModes = oemStartOnEdit | oemRollbackOnCancel | oemCommitOnPost;

enum TLocateOption : quint8 { loCaseInsensitive = 1 << 0, loPartialKey = 1 << 1 };
using TLocateOptions = quint8;

// Errors of the dataset machinery itself (state, read-only, no source).
class EDatabaseError : public EKernel
{
public:
    using EKernel::EKernel;
};

// One column: a value attribute of the shown class, its index fixed at open.
class TField
{
public:
    // May replace the text of a value (registry texts, lookups).
    using TGetTextEvent = std::function<void(const TField *field, const TVariant &value, bool displayText, QString &text)>;

    TField(TCoatedDataSet *dataSet, int index, int attrIndex, const TAttrInfo *info, TFieldType type, int size);

    TCoatedDataSet *DataSet() const { return m_dataSet; }
    const QString &FieldName() const { return m_name; }
    int Index() const { return m_index; }
    int AttrIndex() const { return m_attrIndex; }
    TFieldType DataType() const { return m_type; }
    TAttrType AttrType() const { return m_attrType; }
    int Size() const { return m_size; }
    bool ReadOnly() const { return m_readOnly; }
    const TAttrInfo *AttrInfo() const { return m_info; }
    bool IsNumeric() const;
    // Numbers right, everything else left.
    Qt::Alignment Alignment() const;

    // The value of the active record; Null without one.
    TVariant Value() const;
    void SetValue(const TVariant &value);
    void Clear() { SetValue(TVariant::Null()); }
    bool IsNull() const { return Value().IsNull(); }
    // Asks the bound controls to take the focus.
    void FocusControl();

    // The text of a value for showing (displayText) or for editing.
    QString TextOf(const TVariant &value, bool displayText) const;
    // The text by the field's type and formats alone, without OnGetText.
    QString OwnTextOf(const TVariant &value, bool displayText) const;
    QString DisplayText() const { return TextOf(Value(), true); }
    bool IsValidChar(QChar c) const;

    QString DisplayFormat;
    QString EditFormat;
    TGetTextEvent OnGetText;
    // OnGetText makes every text itself, asking OwnTextOf for a null text it keeps: TextOf
    // hands it a null text instead of formatting each value twice.
    bool OnGetTextMakesText = false;

private:
    TCoatedDataSet *m_dataSet;
    QString m_name;
    int m_index;
    int m_attrIndex;
    const TAttrInfo *m_info;
    TAttrType m_attrType;
    TFieldType m_type;
    int m_size;
    bool m_readOnly;
};

// What a dataset tells its data sources, and they their links.
enum class TDataEvent {
    FieldChange,      // info: the field
    RecordChange,     // the whole active record
    DataSetChange,    // anything
    DataSetScroll,    // info: the distance
    LayoutChange,
    UpdateRecord,     // the links write what they hold
    UpdateState,      // state changed
    ActiveChange,     // opened or closed
    FocusControl,     // info: TField ** (a link that takes the focus clears it)
    CheckBrowseMode,
};

class TCoatedDataSet : public QAbstractTableModel, public IConsumer
{
    Q_OBJECT
public:
    using TDataSetNotifyEvent = std::function<void(TCoatedDataSet *dataSet)>;

    explicit TCoatedDataSet(QObject *parent = nullptr);
    ~TCoatedDataSet() override;

    int DefaultStringLength = 1024;
    TObjectModifyStyle ObjectModifyStyle() const { return m_modifyStyle; }
    void SetObjectModifyStyle(TObjectModifyStyle value);
    // A read-only dataset refuses editing; its editors become read-only.
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool value);
    bool CanModify() const { return Active() && !m_readOnly; }

    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose, BeforeScroll, AfterScroll, BeforeInsert,
        AfterInsert, BeforeEdit, AfterEdit, BeforePost, AfterPost, BeforeCancel, AfterCancel, BeforeDelete,
        AfterDelete, OnNewRecord;

    void Open();
    void Close();
    void SetActive(bool value) { value ? Open() : Close(); }
    bool Active() const { return m_state != TDataSetState::dsInactive; }
    TDataSetState State() const { return m_state; }
    bool Modified() const { return m_modified; }

    void Edit();
    void Post();
    void Cancel();
    virtual void Insert();
    virtual void Append();
    virtual void Delete();
    // Leaves edit or insert state: posts when modified, else cancels.
    void CheckBrowseMode();
    // The bound controls write what they hold into the fields.
    void UpdateRecord();

    void First();
    void Last();
    void Next();
    void Prior();
    bool Bof() const { return m_bof; }
    bool Eof() const { return m_eof; }
    bool IsEmpty() const { return RecordCount() == 0; }
    // Records exclude an item being inserted; on a loading collection only what is loaded counts.
    virtual int RecordCount() const = 0;
    virtual int RecNo() const = 0;
    virtual void SetRecNo(int value) = 0;

    int FieldCount() const { return int(m_fields.size()); }
    TField *Field(int index) const { return m_fields.at(size_t(index)).get(); }
    TField *FindField(const QString &name) const;
    TField *FieldByName(const QString &name) const;

    // The object of the active record (the inserted item while inserting).
    virtual TCoatedObject *ActiveObject() const;
    // The object at the cursor.
    virtual TCoatedObject *CurrentObject() const = 0;
    virtual const TCoatedClass *GetObjectClass() const = 0;
    // The model row of an object, -1 when it has none.
    virtual int RowOf(const TCoatedObject *obj) const = 0;
    // Makes the object of a row current (views selecting a row).
    void SetCurrentRow(int row);
    int CurrentRow() const { return RowOf(ActiveObject()); }

    // The object shown in a model row, nil when none (a row's bookmark).
    TCoatedObject *ObjectAt(int row) const { return RowObject(row); }
    // While disabled (counted), the bound controls hear nothing; the last
    // EnableControls tells them the data set changed.
    void DisableControls() { ++m_controlsDisabled; }
    void EnableControls();
    bool ControlsDisabled() const { return m_controlsDisabled > 0; }

    // Sent to data sources; public for fields and editors.
    void DataEvent(TDataEvent event, void *info = nullptr);
    void AddDataSource(TDataSource *source);
    void RemoveDataSource(TDataSource *source);

    // QAbstractItemModel
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // IConsumer
    void ObjectChanged(TEventNotifier *sender, int code, int depth, const TVariantDynArray &params) override = 0;

protected:
    // The object shown in a model row, nil when none.
    virtual TCoatedObject *RowObject(int row) const = 0;
    virtual void DoOpen() = 0;  // raises without a source; subscribes
    virtual void DoClose() = 0; // unsubscribes
    virtual void DoInsert(bool append);
    virtual void DoDelete();
    virtual void DoPost() {}
    virtual void DoCancel() {}
    // Moves the cursor by delta; false when it would leave the records.
    virtual bool MoveCursor(int delta) = 0;
    virtual void CursorToFirst() = 0;
    virtual void CursorToLast() = 0;
    // Puts the cursor on an object that is a record.
    virtual void CursorToObject(TCoatedObject *obj) = 0;

    void SetState(TDataSetState state);
    // Detaches the data sources without telling their controls, then closes (destructors).
    void CloseForDestruction();
    void ReleaseSources();
    // Reactions shared by both datasets.
    void AttrChangedOf(TCoatedObject *obj, int code);
    void SourceDestroyed();
    void ClearEdited();
    void Scrolled(const std::function<bool()> &move);
    static bool IsOwnEditCode(int code) { return code >= ncAllChanged; }

    TCoatedObject *m_edited = nullptr;
    bool m_levelOpened = false;
    bool m_bof = true;
    bool m_eof = true;

    // The field of an attribute index, nil when the attribute has none.
    TField *FieldOfAttr(int attrIndex) const;

private:
    void InitFields();

    TDataSetState m_state = TDataSetState::dsInactive;
    TObjectModifyStyle m_modifyStyle = AllObjectEditModes;
    bool m_readOnly = false;
    bool m_modified = false;
    int m_controlsDisabled = 0;
    std::vector<std::unique_ptr<TField>> m_fields;
    std::vector<int> m_columnOfAttr; // attribute index -> column, -1 for none
    QList<TDataSource *> m_sources;

    friend class TField;
};

// One object as a one-record dataset (cards, dialogs, filters).
class TCoatedObjDataSet : public TCoatedDataSet
{
    Q_OBJECT
public:
    explicit TCoatedObjDataSet(QObject *parent = nullptr);
    ~TCoatedObjDataSet() override;

    TCoatedObject *Object() const { return m_object; }
    // Only while closed; the dataset does not own the object.
    void SetObject(TCoatedObject *object);

    int RecordCount() const override { return Active() ? 1 : 0; }
    int RecNo() const override { return Active() ? 1 : 0; }
    void SetRecNo(int) override {}
    TCoatedObject *CurrentObject() const override { return m_object; }
    const TCoatedClass *GetObjectClass() const override;
    int RowOf(const TCoatedObject *obj) const override { return obj && obj == m_object && Active() ? 0 : -1; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    void ObjectChanged(TEventNotifier *sender, int code, int depth, const TVariantDynArray &params) override;

protected:
    TCoatedObject *RowObject(int row) const override { return row == 0 && Active() ? m_object : nullptr; }
    void DoOpen() override;
    void DoClose() override;
    void DoInsert(bool append) override;
    void DoDelete() override;
    bool MoveCursor(int delta) override;
    void CursorToFirst() override { m_bof = true; m_eof = false; }
    void CursorToLast() override { m_eof = true; m_bof = false; }
    void CursorToObject(TCoatedObject *) override {}
    void DoCancel() override;

private:
    TCoatedObject *m_object = nullptr;
    bool m_internalChange = false;
};

// A collection as a dataset, one record per item. On a loading collection
// only the loaded items are rows; views fetch more as they scroll.
class TCoatedColDataSet : public TCoatedDataSet
{
    Q_OBJECT
public:
    explicit TCoatedColDataSet(QObject *parent = nullptr);
    ~TCoatedColDataSet() override;

    TCoatedCollection *Collection() const { return m_collection; }
    // Only while closed; the dataset does not own the collection.
    void SetCollection(TCoatedCollection *collection);
    TCoatedObject *InsertedObject() const { return m_inserted; }

    int RecordCount() const override;
    int RecNo() const override;
    void SetRecNo(int value) override;
    TCoatedObject *CurrentObject() const override { return m_current; }
    TCoatedObject *ActiveObject() const override;
    const TCoatedClass *GetObjectClass() const override;
    int RowOf(const TCoatedObject *obj) const override;

    // Finds by ";"-separated key attributes and makes the found item current.
    bool Locate(const QString &keyFields, const TVariant &keyValues, TLocateOptions options = 0);
    // The result fields ("," between several) of the item found by the keys, exact unless the
    // options say otherwise; Unassigned when none.
    TVariant Lookup(const QString &keyFields, const TVariant &keyValues, const QString &resultFields,
                    TLocateOptions options = 0);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;
    // The last read of more rows failed (a lost connection): a view reads on at the next move toward the end.
    bool ReadCut() const { return m_readCut; }
    void ObjectChanged(TEventNotifier *sender, int code, int depth, const TVariantDynArray &params) override;

protected:
    TCoatedObject *RowObject(int row) const override;
    void DoOpen() override;
    void DoClose() override;
    void DoInsert(bool append) override;
    void DoDelete() override;
    void DoPost() override;
    void DoCancel() override;
    bool MoveCursor(int delta) override;
    void CursorToFirst() override;
    void CursorToLast() override;
    void CursorToObject(TCoatedObject *obj) override { m_current = obj; }

private:
    // Asks the collection for item i (a loading collection fetches up to it) and adds the new rows.
    bool EnsureItem(int index);
    // Runs a call that may make the collection load items for the dataset.
    template <class F>
    auto Loading(F call);
    void AddLoadedRows();
    void ItemInserted(TCoatedObject *item);
    void ItemRemoved(TCoatedObject *item);
    void ItemMoved(TCoatedObject *item, int oldIndex);
    void ItemExchanged(TCoatedObject *item, int oldIndex);
    void ResetRows();
    void DeleteOwn(TCoatedObject *obj);
    int ItemIndex(const TCoatedObject *obj) const;

    TCoatedCollection *m_collection = nullptr;
    TCoatedObject *m_current = nullptr;
    TCoatedObject *m_inserted = nullptr;
    TCoatedObject *m_ignored = nullptr;
    // The rows: pointers to the items in collection order, no values.
    QList<TCoatedObject *> m_rows;
    bool m_readCut = false;
    bool m_rowsSqueezed = false; // the spare room went when the collection gave its last row
    quint64 m_removalsSeen = 0; // the collection's quiet removals the rows know of
    bool m_collectionCall = false; // loading items for the dataset
    bool m_ownInsert = false;
    bool m_syncing = false;
};

// Relays a dataset's events to the data links of its controls.
class TDataLink;
class TDataSource : public QObject, public ICoatedObjectSource
{
    Q_OBJECT
public:
    explicit TDataSource(QObject *parent = nullptr);
    ~TDataSource() override;

    TCoatedDataSet *DataSet() const { return m_dataSet; }
    void SetDataSet(TCoatedDataSet *dataSet);
    // The dataset is being destroyed: forgotten without a word to the controls.
    void DataSetGone(TCoatedDataSet *dataSet);
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool value);
    // The object a one-object dataset shows, nil for other datasets.
    TCoatedObject *ShownCoatedObject() const override;

    void AddLink(TDataLink *link);
    void RemoveLink(TDataLink *link);
    void DataEvent(TDataEvent event, void *info);

private:
    QPointer<TCoatedDataSet> m_dataSet;
    QList<TDataLink *> m_links;
    bool m_enabled = true;
};

// A control's view of its data source.
class TDataLink
{
public:
    TDataLink() = default;
    TDataLink(const TDataLink &) = delete;
    TDataLink &operator=(const TDataLink &) = delete;
    virtual ~TDataLink();

    TDataSource *DataSource() const { return m_source; }
    void SetDataSource(TDataSource *source);
    TCoatedDataSet *DataSet() const { return m_source ? m_source->DataSet() : nullptr; }
    bool Active() const;
    bool Editing() const;
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool value) { m_readOnly = value; }
    // Puts the dataset in edit state; false when it cannot be modified.
    bool Edit();
    // The controls write their values (the dataset's UpdateRecord).
    void UpdateRecord();

    virtual void ActiveChanged() {}
    virtual void CheckBrowseMode() {}
    virtual void DataSetChanged() { RecordChanged(nullptr); }
    virtual void DataSetScrolled(int) { DataSetChanged(); }
    virtual void EditingChanged() {}
    virtual void FocusControl(TField **) {}
    virtual void LayoutChanged() { DataSetChanged(); }
    virtual void RecordChanged(TField *) {}
    virtual void UpdateData() {}

private:
    friend class TDataSource;
    void Detach() { m_source = nullptr; }
    TDataSource *m_source = nullptr;
    bool m_readOnly = false;
    bool m_updating = false;
};

// Values between the kernel's Variant and Qt's.
QVariant VariantToQVariant(const TVariant &v, TFieldType type = ftUnknown);
TVariant QVariantToVariant(const QVariant &v, TFieldType type = ftUnknown);
