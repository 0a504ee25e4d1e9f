/*
 * Presents coated objects to Qt views and data-aware controls as a dataset with a current record
 * and browse, edit and insert states. TCoatedDataSet holds the state machine, the fields and the
 * table model; one descendant shows a single object as one row, the other a collection whose items
 * are loaded as needed. A TField writes into the object, whose notification comes back through
 * ObjectChanged as model signals and data events. A TDataSource passes those events to its links,
 * and on UpdateRecord the links write their controls' values back. Fields exist only while the
 * dataset is open, and SetValue needs an edit state.
 */
#include "UKCoatedDataSet.h"

#include "UKAppException.h"
#include "UKAttrInfoTypes.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QTime>
#include <climits>

namespace {

// The class library's own dataset messages, in the program's language.
[[noreturn]] void RaiseNotEditing()
{
    throw EDatabaseError(KTr("Набор данных не находится в режиме редактирования или вставки"));
}
[[noreturn]] void RaiseClosed()
{
    throw EDatabaseError(KTr("Невозможно выполнить эту операцию на закрытом наборе данных"));
}
[[noreturn]] void RaiseOpen()
{
    throw EDatabaseError(KTr("Невозможно выполнить эту операцию на открытом наборе данных"));
}
[[noreturn]] void RaiseNoSource()
{
    throw EDatabaseError(KTr("Нет источника данных"));
}
[[noreturn]] void RaiseNoNewRecords()
{
    throw EDatabaseError(KTr("Новые записи не могут быть добавлены"));
}

bool IsEditState(TDataSetState s)
{
    return s == TDataSetState::dsEdit || s == TDataSetState::dsInsert;
}

} // namespace

// ---------------------------------------------------------------------------
// Values

QVariant VariantToQVariant(const TVariant &v, TFieldType type)
{
    // The field type matters only for date and time values: the same DateTime becomes a QDate for
    // ftDate, a QTime for ftTime and a QDateTime otherwise, so that an item editor offers the
    // fitting widget. Null and unassigned both become an invalid QVariant.
    switch (v.Type()) {
    case TVarType::Unassigned:
    case TVarType::Null:
        return {};
    case TVarType::Boolean:
        return v.AsBoolean();
    case TVarType::Integer:
        return v.AsInteger();
    case TVarType::Int64:
        return v.AsInt64();
    case TVarType::Double:
    case TVarType::Currency:
        return v.AsDouble();
    case TVarType::DateTime:
        if (type == ftDate)
            return DateTimeToQDate(v.AsDateTime());
        if (type == ftTime)
            return DateTimeToQDateTime(v.AsDateTime()).time();
        return DateTimeToQDateTime(v.AsDateTime());
    case TVarType::String:
        return v.AsString();
    default:
        return v.AsString();
    }
}

TVariant QVariantToVariant(const QVariant &v, TFieldType type)
{
    // An invalid or null QVariant clears the attribute, which is the reverse of what
    // VariantToQVariant does with null.
    if (!v.isValid() || v.isNull())
        return TVariant::Null();
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool();
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
        return v.toInt();
    // An unsigned int goes to 64 bits because 3000000000 would not fit a signed 32-bit integer;
    // the short types above always fit.
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return v.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float:
        // VariantToQVariant hands currency out as a double, so the field type is what turns an
        // edited sum back into a currency value.
        return type == ftCurrency ? TVariant(TCurrency::FromDouble(v.toDouble())) : TVariant(v.toDouble());
    case QMetaType::QDate:
        return DateTimeFromQDate(v.toDate());
    case QMetaType::QTime: {
        const QTime t = v.toTime();
        return EncodeTime(t.hour(), t.minute(), t.second(), t.msec());
    }
    case QMetaType::QDateTime:
        return DateTimeFromQDateTime(v.toDateTime());
    default:
        return v.toString();
    }
}

// ---------------------------------------------------------------------------
// TField

TField::TField(TCoatedDataSet *dataSet, int index, int attrIndex, const TAttrInfo *info, TFieldType type, int size)
    : m_dataSet(dataSet)
    , m_name(info->Name)
    , m_index(index)
    , m_attrIndex(attrIndex)
    , m_info(info)
    , m_attrType(info->AttrType)
    , m_type(type)
    , m_size(size)
    , m_readOnly(info->ReadOnly)
{
}

bool TField::IsNumeric() const
{
    switch (m_type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftAutoInc:
    case ftLargeint:
        return true;
    default:
        return false;
    }
}

Qt::Alignment TField::Alignment() const
{
    return IsNumeric() ? Qt::AlignRight : Qt::AlignLeft;
}

// A closed dataset or one without a current record yields null instead of raising, so controls can
// read a field at any time while it exists.
TVariant TField::Value() const
{
    TCoatedObject *obj = m_dataSet->ActiveObject();
    if (!obj || !m_dataSet->Active())
        return TVariant::Null();
    return obj->AttrValue(m_attrIndex);
}

void TField::SetValue(const TVariant &value)
{
    // The value goes straight into the active object. No event is sent here: the controls follow
    // when the object's notification reaches the dataset's ObjectChanged.
    if (!IsEditState(m_dataSet->State()))
        RaiseNotEditing();
    if (m_readOnly)
        throw EDatabaseError(Format(KTr("Поле '%s' не может быть изменено"), {m_name}));
    TCoatedObject *obj = m_dataSet->ActiveObject();
    if (!obj)
        RaiseNotEditing();
    // An empty text is no value.
    const bool empty = value.IsNullOrEmpty() || (value.Type() == TVarType::String && value.AsString().isEmpty() &&
                                                 m_attrType != atString && m_attrType != atBlob);
    // Texts are not cut to the field's size: the attribute's own length rule decides, with its message.
    obj->SetAttrValueByIndex(m_attrIndex, empty ? TVariant::Null() : value);
}

void TField::FocusControl()
{
    // The links get the address of this local pointer. The first one that takes the focus sets it
    // to null, and TDataSource::DataEvent then passes over the others.
    TField *field = this;
    m_dataSet->DataEvent(TDataEvent::FocusControl, &field);
}

QString TField::TextOf(const TVariant &value, bool displayText) const
{
    // A handler that makes the whole text gets an empty string, which saves the standard
    // conversion. Otherwise the handler gets the converted text and may adjust it.
    if (OnGetText && OnGetTextMakesText) {
        QString text;
        OnGetText(this, value, displayText, text);
        return text;
    }
    QString text = OwnTextOf(value, displayText);
    if (OnGetText)
        OnGetText(this, value, displayText, text);
    return text;
}

QString TField::OwnTextOf(const TVariant &value, bool displayText) const
{
    QString text;
    // Null and empty values give an empty text whatever the type or format.
    if (!value.IsNullOrEmpty()) {
        // Display and editing have separate formats, so a number can be shown with decoration that
        // is absent while it is typed.
        const QString &fmt = displayText ? DisplayFormat : EditFormat;
        switch (m_type) {
        case ftSmallint:
        case ftInteger:
        case ftWord:
        case ftAutoInc:
        case ftLargeint:
            text = fmt.isEmpty() ? IntToStr(value.AsInt64()) : FormatFloat(fmt, double(value.AsInt64()));
            break;
        case ftFloat:
        case ftBCD:
            text = fmt.isEmpty() ? FloatToStrF(value.AsDouble(), 'g', 15, 0) : FormatFloat(fmt, value.AsDouble());
            break;
        case ftCurrency:
            // Sums show with thousands and two decimals, and edit without the thousands;
            // written from the currency's integer, so that no kopeck of a large sum is lost.
            text = !fmt.isEmpty() ? FormatFloat(fmt, value.AsCurrency())
                                  : CurrToStrF(value.AsCurrency(), displayText ? 'n' : 'f', 2);
            break;
        case ftBoolean:
            text = VariantDisplayText(TVariant(value.AsBoolean()));
            break;
        case ftDate:
            text = DateToStr(value.AsDateTime());
            break;
        case ftTime:
            text = TimeToStr(value.AsDateTime());
            break;
        case ftDateTime:
            text = DateTimeToStr(value.AsDateTime());
            break;
        default:
            text = value.AsString();
        }
    }
    return text;
}

bool TField::IsValidChar(QChar c) const
{
    // Each character is judged alone, without its position: 1-2 passes for an integer field. Both
    // comma and point are let through for fractions, whatever the locale's separator.
    switch (m_type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
        return c.isDigit() || c == u'+' || c == u'-';
    case ftFloat:
    case ftCurrency:
    case ftBCD:
        return c.isDigit() || c == u'+' || c == u'-' || c == u',' || c == u'.' || c == u'e' || c == u'E';
    default:
        return true;
    }
}

// ---------------------------------------------------------------------------
// TCoatedDataSet

TCoatedDataSet::TCoatedDataSet(QObject *parent)
    : QAbstractTableModel(parent)
{
}

// Only the sources are released here. Closing needs the virtual DoClose and ActiveObject, whose
// overrides are gone by the time the base destructor runs, so the descendants call
// CloseForDestruction in their own destructors.
TCoatedDataSet::~TCoatedDataSet()
{
    ReleaseSources();
}

void TCoatedDataSet::CloseForDestruction()
{
    // The sources are dropped first, so the events that Close sends reach no control.
    ReleaseSources();
    try {
        // An exception must not leave a destructor, so a failing rollback is reported instead of
        // passed on.
        Close();
    } catch (...) {
        HandleApplicationException(nullptr);
    }
}

void TCoatedDataSet::ReleaseSources()
{
    // A dataset that goes away says nothing more: its controls may be going away with it.
    const QList<TDataSource *> sources = m_sources;
    // The list is emptied before the sources are told, so a call back into this dataset finds none
    // of them registered.
    m_sources.clear();
    for (TDataSource *s : sources)
        s->DataSetGone(this);
}

void TCoatedDataSet::SetObjectModifyStyle(TObjectModifyStyle value)
{
    // The style decides whether Edit opens a level and whether Post and Cancel end it, so it may
    // not change while a level could be open.
    if (Active())
        RaiseOpen();
    m_modifyStyle = value;
}

void TCoatedDataSet::SetReadOnly(bool value)
{
    if (m_readOnly == value)
        return;
    m_readOnly = value;
    // Read-only state affects how controls behave, so they are told to look again even though no
    // value changed.
    DataEvent(TDataEvent::LayoutChange);
}

void TCoatedDataSet::InitFields()
{
    m_fields.clear();
    const TAttrsInfoPtr info = GetClassAttrsInfo(GetObjectClass());
    // Attributes without a field type get no column, so attribute and column numbers can differ.
    // With three attributes of which the second is ftUnknown, the map becomes 0, -1, 1.
    m_columnOfAttr.assign(size_t(info->AttrCount()), -1);
    for (int i = 0; i < info->AttrCount(); ++i) {
        const TAttrInfo *ai = info->AttrInfo(i);
        const TFieldType type = GetAttrTypeToFieldTypeLink().GetFieldType(ai);
        if (type == ftUnknown)
            continue;
        int size = 0;
        if (type == ftString || type == ftFixedChar || type == ftWideString) {
            const auto *si = dynamic_cast<const TStringAttrInfo *>(ai);
            // A string attribute without a maximum length, marked by a negative one, gets the
            // default size.
            size = si && si->MaxLength >= 0 ? si->MaxLength : DefaultStringLength;
        }
        m_columnOfAttr[size_t(i)] = int(m_fields.size());
        m_fields.push_back(std::make_unique<TField>(this, int(m_fields.size()), i, ai, type, size));
    }
}

TField *TCoatedDataSet::FieldOfAttr(int attrIndex) const
{
    // Codes outside the attribute range, such as the -1 for "all changed", and attributes without
    // a column give null.
    if (attrIndex < 0 || size_t(attrIndex) >= m_columnOfAttr.size() || m_columnOfAttr[size_t(attrIndex)] < 0)
        return nullptr;
    return m_fields[size_t(m_columnOfAttr[size_t(attrIndex)])].get();
}

TField *TCoatedDataSet::FindField(const QString &name) const
{
    for (const auto &f : m_fields)
        if (SameAttrName(f->FieldName(), name))
            return f.get();
    return nullptr;
}

TField *TCoatedDataSet::FieldByName(const QString &name) const
{
    // FindField returns null for an unknown name; this variant raises, for callers that cannot go
    // on without the field.
    if (TField *f = FindField(name))
        return f;
    throw EDatabaseError(Format(KTr("Поле '%s' не найдено"), {name}));
}

void TCoatedDataSet::Open()
{
    if (Active())
        return;
    if (BeforeOpen)
        BeforeOpen(this);
    // The whole opening is one model reset, and the reset is ended on failure too, or attached
    // views would stay locked in it.
    beginResetModel();
    try {
        DoOpen();
        InitFields();
    } catch (...) {
        m_fields.clear();
        endResetModel();
        throw;
    }
    m_state = TDataSetState::dsBrowse;
    m_modified = false;
    // These two steps choose the first record before ActiveChange goes out, so the controls find a
    // current record at their first look.
    CursorToFirst();
    MoveCursor(0);
    endResetModel();
    DataEvent(TDataEvent::ActiveChange);
    if (AfterOpen)
        AfterOpen(this);
}

void TCoatedDataSet::Close()
{
    if (!Active())
        return;
    if (BeforeClose)
        BeforeClose(this);
    // The dataset closes and lets go of its source even when the rollback raises.
    std::exception_ptr failure;
    // An open edit level is rolled back only when this dataset started it and the style asks for
    // it; otherwise the changes made so far stay in the object.
    if (m_edited && m_levelOpened && (m_modifyStyle & oemRollbackOnCancel)) {
        try {
            (void)m_edited->CancelEdit();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    m_edited = nullptr;
    m_levelOpened = false;
    beginResetModel();
    DoClose();
    m_state = TDataSetState::dsInactive;
    m_modified = false;
    // The fields are owned here, so every TField pointer handed out earlier becomes invalid.
    // Reopening creates new ones.
    m_fields.clear();
    m_columnOfAttr.clear();
    endResetModel();
    DataEvent(TDataEvent::ActiveChange);
    // The failure is passed on only after the state is consistent and the links have been told.
    // AfterClose is not called in that case.
    if (failure)
        std::rethrow_exception(failure);
    if (AfterClose)
        AfterClose(this);
}

void TCoatedDataSet::SourceDestroyed()
{
    // The source is gone: nothing of it may be touched, its edit level went with it.
    m_edited = nullptr;
    // Unlike Close, this path rolls nothing back and calls neither BeforeClose nor AfterClose,
    // since a handler could reach for the vanishing object.
    m_levelOpened = false;
    beginResetModel();
    DoClose();
    m_state = TDataSetState::dsInactive;
    m_modified = false;
    m_fields.clear();
    m_columnOfAttr.clear();
    endResetModel();
    DataEvent(TDataEvent::ActiveChange);
}

void TCoatedDataSet::SetState(TDataSetState state)
{
    if (m_state == state)
        return;
    m_state = state;
    // The modified mark belongs to an edit or insert in progress, so leaving those states clears
    // it.
    if (!IsEditState(state))
        m_modified = false;
    DataEvent(TDataEvent::UpdateState);
}

void TCoatedDataSet::ClearEdited()
{
    m_edited = nullptr;
    m_levelOpened = false;
}

void TCoatedDataSet::Edit()
{
    // Calling Edit while already editing or inserting does nothing, so controls may call it at
    // every keystroke.
    if (IsEditState(m_state))
        return;
    if (!Active())
        RaiseClosed();
    if (m_readOnly)
        throw EDatabaseError(KTr("Невозможно изменить набор данных, доступный только для чтения"));
    // With no current record there is nothing to edit, so an edit on an empty dataset starts a new
    // record. A dataset that cannot insert raises there.
    if (!ActiveObject()) {
        Append();
        return;
    }
    if (BeforeEdit)
        BeforeEdit(this);
    TCoatedObject *obj = ActiveObject();
    // m_levelOpened remembers that this dataset began the level, so Post and Cancel end only a
    // level of their own.
    if (m_modifyStyle & oemStartOnEdit) {
        obj->BeginEdit();
        m_levelOpened = true;
    }
    m_edited = obj;
    m_modified = false;
    SetState(TDataSetState::dsEdit);
    DataEvent(TDataEvent::RecordChange);
    if (AfterEdit)
        AfterEdit(this);
}

void TCoatedDataSet::UpdateRecord()
{
    if (!IsEditState(m_state))
        RaiseNotEditing();
    DataEvent(TDataEvent::UpdateRecord);
}

void TCoatedDataSet::Post()
{
    if (!IsEditState(m_state)) {
        if (!Active())
            RaiseClosed();
        RaiseNotEditing();
    }
    // The controls' pending values are collected before BeforePost, so its handler sees the record
    // as it will be posted.
    UpdateRecord();
    if (BeforePost)
        BeforePost(this);
    // The object is taken before DoPost, which changes the members ActiveObject is worked out
    // from.
    TCoatedObject *obj = ActiveObject();
    DoPost();
    // Only Edit opens a level, so for an inserted record there is none to commit.
    if (obj && m_levelOpened && (m_modifyStyle & oemCommitOnPost))
        obj->CommitEdit();
    ClearEdited();
    SetState(TDataSetState::dsBrowse);
    DataEvent(TDataEvent::DataSetChange);
    if (AfterPost)
        AfterPost(this);
}

void TCoatedDataSet::Cancel()
{
    if (!IsEditState(m_state))
        return;
    if (BeforeCancel)
        BeforeCancel(this);
    // DoCancel still needs m_edited and the old state to know what to undo, so both are cleared
    // after it.
    DoCancel();
    ClearEdited();
    SetState(TDataSetState::dsBrowse);
    DataEvent(TDataEvent::DataSetChange);
    if (AfterCancel)
        AfterCancel(this);
}

void TCoatedDataSet::CheckBrowseMode()
{
    if (!Active())
        RaiseClosed();
    // Links get a chance to finish their own pending work before the state is examined.
    DataEvent(TDataEvent::CheckBrowseMode);
    if (IsEditState(m_state)) {
        // Pending control values are written first because they can set m_modified. A newly
        // inserted record that nothing has touched is therefore cancelled, which deletes it again,
        // while a touched one is posted.
        UpdateRecord();
        if (m_modified)
            Post();
        else
            Cancel();
    }
}

void TCoatedDataSet::DoInsert(bool)
{
    // The base class takes no new records; a descendant that does must override this method and
    // DoDelete.
    RaiseNoNewRecords();
}

void TCoatedDataSet::DoDelete()
{
    RaiseNoNewRecords();
}

void TCoatedDataSet::Insert()
{
    // The record being edited is finished first. If its posting raises, no new record is started.
    CheckBrowseMode();
    if (m_readOnly)
        throw EDatabaseError(KTr("Невозможно изменить набор данных, доступный только для чтения"));
    if (BeforeInsert)
        BeforeInsert(this);
    DoInsert(false);
    if (AfterInsert)
        AfterInsert(this);
}

void TCoatedDataSet::Append()
{
    CheckBrowseMode();
    if (m_readOnly)
        throw EDatabaseError(KTr("Невозможно изменить набор данных, доступный только для чтения"));
    if (BeforeInsert)
        BeforeInsert(this);
    DoInsert(true);
    if (AfterInsert)
        AfterInsert(this);
}

void TCoatedDataSet::Delete()
{
    if (!Active())
        RaiseClosed();
    // A record still being inserted is removed by cancelling it, without the read-only check and
    // the delete handlers.
    if (m_state == TDataSetState::dsInsert) {
        Cancel();
        return;
    }
    if (IsEmpty())
        throw EDatabaseError(KTr("Невозможно выполнить эту операцию на пустом наборе данных"));
    if (m_readOnly)
        throw EDatabaseError(KTr("Невозможно изменить набор данных, доступный только для чтения"));
    DataEvent(TDataEvent::CheckBrowseMode);
    if (BeforeDelete)
        BeforeDelete(this);
    DoDelete();
    SetState(TDataSetState::dsBrowse);
    DataEvent(TDataEvent::DataSetChange);
    if (AfterDelete)
        AfterDelete(this);
}

void TCoatedDataSet::Scrolled(const std::function<bool()> &move)
{
    if (!Active())
        RaiseClosed();
    // Each cursor movement goes through here, so a pending edit is posted or cancelled before the
    // cursor leaves its record. If that raises, the cursor stays.
    CheckBrowseMode();
    if (BeforeScroll)
        BeforeScroll(this);
    const int before = CurrentRow();
    move();
    // The scroll event goes out only when the row really changed; BeforeScroll and AfterScroll are
    // called even for a step that led nowhere, such as Next on the last record.
    if (CurrentRow() != before)
        DataEvent(TDataEvent::DataSetScroll);
    if (AfterScroll)
        AfterScroll(this);
}

void TCoatedDataSet::First()
{
    Scrolled([this] {
        // CursorToFirst only marks the start; the zero step then settles on a real item. In an
        // empty dataset the step fails, and both m_bof and m_eof end up true.
        CursorToFirst();
        const bool ok = MoveCursor(0);
        m_bof = true;
        m_eof = !ok;
        return ok;
    });
}

void TCoatedDataSet::Last()
{
    Scrolled([this] {
        CursorToLast();
        const bool ok = MoveCursor(0);
        m_eof = true;
        m_bof = !ok;
        return ok;
    });
}

void TCoatedDataSet::Next()
{
    Scrolled([this] {
        // At the last record the step fails and the cursor stays there. Only this failed step sets
        // m_eof, so a loop until the end handles the last record too.
        const bool ok = MoveCursor(1);
        m_eof = !ok;
        m_bof = false;
        return ok;
    });
}

void TCoatedDataSet::Prior()
{
    Scrolled([this] {
        const bool ok = MoveCursor(-1);
        m_bof = !ok;
        m_eof = false;
        return ok;
    });
}

void TCoatedDataSet::SetCurrentRow(int row)
{
    // The object is looked up before the pending edit ends and is captured instead of the row.
    // Cancelling an insert at row 2 would turn the wanted row 5 into row 4, but the object stays
    // the same.
    TCoatedObject *obj = RowObject(row);
    if (!obj || obj == ActiveObject())
        return;
    Scrolled([this, obj] {
        CursorToObject(obj);
        m_bof = m_eof = false;
        return true;
    });
}

TCoatedObject *TCoatedDataSet::ActiveObject() const
{
    return CurrentObject();
}

void TCoatedDataSet::AddDataSource(TDataSource *source)
{
    if (!m_sources.contains(source))
        m_sources.append(source);
}

void TCoatedDataSet::RemoveDataSource(TDataSource *source)
{
    m_sources.removeAll(source);
}

void TCoatedDataSet::EnableControls()
{
    // Calls nest: only the last enabling sends an event, and that one makes up for those held back
    // meanwhile. An extra call at zero is ignored.
    if (m_controlsDisabled > 0 && --m_controlsDisabled == 0)
        DataEvent(TDataEvent::DataSetChange);
}

void TCoatedDataSet::DataEvent(TDataEvent event, void *info)
{
    // The mark is set before the test for disabled controls, so an edit made while they are
    // disabled is still posted.
    if (event == TDataEvent::FieldChange || event == TDataEvent::RecordChange)
        if (IsEditState(m_state))
            m_modified = true;
    if (ControlsDisabled())
        return;
    // A link's reaction may attach or detach sources. The copy keeps the loop valid, and the test
    // against the live list passes over a source that has been removed and may already be freed.
    const QList<TDataSource *> sources = m_sources;
    for (TDataSource *s : sources)
        if (m_sources.contains(s))
            s->DataEvent(event, info);
}

// An attribute code or -1 of a record's object: the model's cells and the
// bound controls follow.
void TCoatedDataSet::AttrChangedOf(TCoatedObject *obj, int code)
{
    const int row = RowOf(obj);
    if (row >= 0 && !m_fields.empty()) {
        if (code >= 0) {
            if (TField *f = FieldOfAttr(code))
                emit dataChanged(index(row, f->Index()), index(row, f->Index()));
        } else {
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
        }
    }
    // A change in another record is no change of the field the controls are bound to, so it goes
    // out as a general dataset change and does not mark the current edit as modified.
    if (obj != ActiveObject()) {
        DataEvent(TDataEvent::DataSetChange);
    } else if (code >= 0) {
        // An attribute without a field sends no event, so the modified mark that DataEvent would
        // set is set here directly.
        if (TField *f = FieldOfAttr(code))
            DataEvent(TDataEvent::FieldChange, f);
        else if (IsEditState(m_state))
            m_modified = true;
    } else {
        DataEvent(TDataEvent::RecordChange);
    }
}

int TCoatedDataSet::columnCount(const QModelIndex &parent) const
{
    // A table model has no children, so any valid parent has no columns.
    return parent.isValid() ? 0 : int(m_fields.size());
}

QVariant TCoatedDataSet::data(const QModelIndex &index, int role) const
{
    // Roles this model has no answer for are turned away early, before the object is looked at.
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::TextAlignmentRole &&
        role != Qt::ForegroundRole && role != Qt::ToolTipRole)
        return {};
    const int col = index.column();
    if (col < 0 || size_t(col) >= m_fields.size())
        return {};
    TCoatedObject *obj = RowObject(index.row());
    if (!obj)
        return {};
    const TField &f = *m_fields[size_t(col)];
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(f.Alignment() | Qt::AlignVCenter);
    // A value read that the attribute could not hold is an error in its cell,
    // told in its tool tip; the other cells and rows show what they hold.
    if (role != Qt::EditRole) {
        const QString unreadable = obj->HasUnreadable() ? obj->UnreadableReason(f.AttrIndex()) : QString();
        if (role == Qt::ToolTipRole)
            return unreadable.isEmpty() ? QVariant() : QVariant(unreadable);
        if (role == Qt::ForegroundRole)
            return unreadable.isEmpty() ? QVariant() : QVariant(QColor(Qt::red));
        if (!unreadable.isEmpty())
            return KTr("Ошибка");
    }
    const TVariant v = obj->AttrValue(f.AttrIndex());
    // An editor gets the typed value rather than the display text, so a formatted sum does not
    // have to be parsed back.
    if (role == Qt::EditRole)
        return VariantToQVariant(v, f.DataType());
    // Null skips formatting unless a handler is set, which may want to show a text for it.
    if (v.IsNull() && !f.OnGetText)
        return {};
    return f.TextOf(v, true);
}

bool TCoatedDataSet::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || size_t(index.column()) >= m_fields.size())
        return false;
    TCoatedObject *obj = RowObject(index.row());
    if (!obj)
        return false;
    try {
        // SetValue writes into the active object, so the edited row has to become current first.
        // That also finishes an edit left open on the row before.
        if (obj != ActiveObject())
            SetCurrentRow(index.row());
        Edit();
        TField *f = m_fields[size_t(index.column())].get();
        f->SetValue(QVariantToVariant(value, f->DataType()));
        return true;
    } catch (...) {
        // Views call this method, and Qt does not support exceptions passing through its event
        // handling, so a refused value is reported here and answered with false.
        HandleApplicationException(nullptr);
        return false;
    }
}

Qt::ItemFlags TCoatedDataSet::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Read-only datasets and fields are excluded because Edit and SetValue would raise for them
    // once an editor was opened.
    if (index.isValid() && size_t(index.column()) < m_fields.size() && !m_readOnly &&
        !m_fields[size_t(index.column())]->ReadOnly())
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant TCoatedDataSet::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && size_t(section) < m_fields.size())
        return m_fields[size_t(section)]->FieldName();
    return QAbstractTableModel::headerData(section, orientation, role);
}

// ---------------------------------------------------------------------------
// TCoatedObjDataSet

TCoatedObjDataSet::TCoatedObjDataSet(QObject *parent)
    : TCoatedDataSet(parent)
{
}

TCoatedObjDataSet::~TCoatedObjDataSet()
{
    // This has to run while the class is still complete, so that Close reaches this class's
    // DoClose.
    CloseForDestruction();
}

void TCoatedObjDataSet::SetObject(TCoatedObject *object)
{
    // The consumer registration belongs to the object that was set when the dataset opened;
    // changing it while open would leave the old one registered.
    if (Active())
        RaiseOpen();
    m_object = object;
}

const TCoatedClass *TCoatedObjDataSet::GetObjectClass() const
{
    return m_object ? m_object->GetCoatedClass() : nullptr;
}

int TCoatedObjDataSet::rowCount(const QModelIndex &parent) const
{
    return !parent.isValid() && Active() && m_object ? 1 : 0;
}

void TCoatedObjDataSet::DoOpen()
{
    // Open calls DoOpen before it builds the fields, so this check stops a dataset without an
    // object before its null class is used.
    if (!m_object)
        RaiseNoSource();
    m_object->AddConsumer(this);
}

void TCoatedObjDataSet::DoClose()
{
    if (m_object)
        m_object->RemoveConsumer(this);
}

void TCoatedObjDataSet::DoInsert(bool)
{
    RaiseNoNewRecords();
}

void TCoatedObjDataSet::DoDelete()
{
    RaiseNoNewRecords();
}

bool TCoatedObjDataSet::MoveCursor(int delta)
{
    if (!m_object)
        return false;
    // There is one record, so only staying put succeeds; First and Last land on it, and Next and
    // Prior run into the end and the start.
    if (delta == 0)
        return true;
    return false;
}

void TCoatedObjDataSet::DoCancel()
{
    // CancelEdit makes the object notify about its restored values. The flag keeps ObjectChanged
    // from taking that for a user's edit, and it is lowered on failure too.
    m_internalChange = true;
    try {
        if (m_edited && m_levelOpened && (ObjectModifyStyle() & oemRollbackOnCancel))
            (void)m_edited->CancelEdit();
    } catch (...) {
        m_internalChange = false;
        throw;
    }
    m_internalChange = false;
    // The whole row is redrawn once the rollback is done, whatever notifications it caused.
    if (Active())
        emit dataChanged(index(0, 0), index(0, columnCount() - 1));
}

void TCoatedObjDataSet::ObjectChanged(TEventNotifier *sender, int code, int depth, const TVariantDynArray &)
{
    // Only the object's own notifications count; those of nested objects arrive with a greater
    // depth.
    if (depth != 0 || sender != m_object)
        return;
    if (code == ncDestroying) {
        // The pointer is cleared after SourceDestroyed, because DoClose still unregisters this
        // consumer through it.
        SourceDestroyed();
        m_object = nullptr;
        return;
    }
    // The codes that pass are ncAllChanged and the attribute indexes from 0 up; the state
    // notifications lie below them.
    if (code < ncAllChanged)
        return;
    if (m_internalChange) {
        // Our own commit or rollback: the views still show the new values.
        if (TField *f = FieldOfAttr(code))
            emit dataChanged(index(0, f->Index()), index(0, f->Index()));
        return;
    }
    AttrChangedOf(m_object, code);
}

// ---------------------------------------------------------------------------
// TCoatedColDataSet

TCoatedColDataSet::TCoatedColDataSet(QObject *parent)
    : TCoatedDataSet(parent)
{
}

TCoatedColDataSet::~TCoatedColDataSet()
{
    CloseForDestruction();
}

void TCoatedColDataSet::SetCollection(TCoatedCollection *collection)
{
    if (Active())
        RaiseOpen();
    m_collection = collection;
}

const TCoatedClass *TCoatedColDataSet::GetObjectClass() const
{
    return m_collection ? m_collection->ActualItemClass() : nullptr;
}

TCoatedObject *TCoatedColDataSet::ActiveObject() const
{
    if (!Active())
        return nullptr;
    // During an insert the new item is the active one, while m_current keeps the record to return
    // to if the insert is cancelled.
    if (State() == TDataSetState::dsInsert && m_inserted)
        return m_inserted;
    return m_current;
}

int TCoatedColDataSet::ItemIndex(const TCoatedObject *obj) const
{
    // The collection keeps every item's index; an object that left it has -1.
    if (!obj || !m_collection || obj->OwnerCollection() != m_collection)
        return -1;
    return obj->Index();
}

int TCoatedColDataSet::RowOf(const TCoatedObject *obj) const
{
    // Rows stand in the collection's order, so the item's index is its row. An item loaded but not
    // yet added to the rows gives -1.
    const int i = ItemIndex(obj);
    return i >= 0 && i < m_rows.size() ? i : -1;
}

TCoatedObject *TCoatedColDataSet::RowObject(int row) const
{
    if (!Active() || row < 0 || row >= m_rows.size())
        return nullptr;
    // While the collection holds its notifications back, the rows may lag: ask it.
    if (Q_UNLIKELY(m_collection->UpdateCount() > 0))
        return row < m_collection->LoadedCount() ? m_collection->GetItem(row) : nullptr;
    return m_rows.at(row);
}

int TCoatedColDataSet::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !Active() ? 0 : int(m_rows.size());
}

template <class F>
auto TCoatedColDataSet::Loading(F call)
{
    // The items the collection loads meanwhile become rows afterwards, in one insert.
    struct TGuard
    {
        TCoatedColDataSet *ds;
        explicit TGuard(TCoatedColDataSet *d)
            : ds(d)
        {
            // While the flag is up, ObjectChanged leaves inserted items alone; they are added
            // together when the guard ends. The destructor also runs when the call raises, so
            // items loaded before a failure still appear.
            ds->m_collectionCall = true;
        }
        ~TGuard()
        {
            ds->m_collectionCall = false;
            ds->AddLoadedRows();
        }
    } guard(this);
    return call();
}

bool TCoatedColDataSet::canFetchMore(const QModelIndex &parent) const
{
    // While a change of the collection is being brought into the rows, they lag behind it.
    if (parent.isValid() || !Active() || m_collectionCall || m_syncing)
        return false;
    // Reads nothing: views ask at every layout, hidden ones too, and fetch only what they show.
    return m_collection->MayHaveItem(int(m_rows.size()));
}

void TCoatedColDataSet::fetchMore(const QModelIndex &parent)
{
    if (parent.isValid() || !Active() || m_syncing)
        return;
    try {
        // Asking for the first item beyond the rows makes the collection load it, and any others
        // it reads along with it become rows too.
        EnsureItem(int(m_rows.size()));
        m_readCut = false;
    } catch (...) {
        // m_readCut marks that the last fetch failed. A later successful fetch, a reset of the
        // rows or a reopening clears it.
        m_readCut = true;
        HandleApplicationException(nullptr);
    }
}

bool TCoatedColDataSet::EnsureItem(int index)
{
    return Loading([&] { return m_collection->HasItem(index); });
}


void TCoatedColDataSet::AddLoadedRows()
{
    const int loaded = m_collection->LoadedCount();
    if (loaded > m_rows.size()) {
        // Only the missing tail is added: with 50 rows and 75 items loaded, rows 50 to 74 are
        // announced in one step.
        beginInsertRows(QModelIndex(), int(m_rows.size()), loaded - 1);
        // Appends grow the list geometrically: reserving the exact count at every
        // page would copy the whole list once per page.
        for (int i = int(m_rows.size()); i < loaded; ++i)
            m_rows.append(m_collection->GetItem(i));
        endInsertRows();
    }
    // Once only: rows inserted later grow it again, and squeezing after each would copy it each time.
    if (!m_rowsSqueezed && !m_collection->MayHaveItem(loaded)) {
        m_rowsSqueezed = true;
        m_rows.squeeze();
    }
}

void TCoatedColDataSet::ResetRows()
{
    beginResetModel();
    m_readCut = false;
    m_rowsSqueezed = false;
    m_rows.clear();
    // The collection's removal count is taken together with the rows. When the two counts differ
    // later, ObjectChanged knows that the rows may hold freed items.
    m_removalsSeen = m_collection->QuietRemovals();
    for (int i = 0; i < m_collection->LoadedCount(); ++i)
        m_rows.append(m_collection->GetItem(i));
    endResetModel();
}

void TCoatedColDataSet::DoOpen()
{
    if (!m_collection)
        RaiseNoSource();
    // Only items already loaded become rows on opening; the rest follow as views and cursor
    // movements ask for them.
    m_collection->AddConsumer(this);
    m_readCut = false;
    m_rowsSqueezed = false;
    m_rows.clear();
    m_removalsSeen = m_collection->QuietRemovals();
    m_current = nullptr;
    m_inserted = nullptr;
    for (int i = 0; i < m_collection->LoadedCount(); ++i)
        m_rows.append(m_collection->GetItem(i));
}

void TCoatedColDataSet::DoClose()
{
    if (m_collection)
        m_collection->RemoveConsumer(this);
    m_rows.clear();
    m_current = nullptr;
    m_inserted = nullptr;
}

int TCoatedColDataSet::RecordCount() const
{
    // The count covers the rows loaded so far, without the record being inserted, so it grows
    // while the collection is read. A closed dataset answers -1.
    if (!Active())
        return -1;
    const bool inserting = State() == TDataSetState::dsInsert && m_inserted;
    return int(m_rows.size()) - (inserting ? 1 : 0);
}

int TCoatedColDataSet::RecNo() const
{
    // Record numbers start at 1 and leave out a record being inserted. If a new item stands at
    // index 2 and pushed the current one to index 3, the current record still reports 3 + 1 - 1 =
    // 3.
    const int i = ItemIndex(m_current);
    if (i < 0)
        return RecordCount() > 0 ? 1 : 0;
    const bool before = State() == TDataSetState::dsInsert && m_inserted && m_inserted->Index() < i;
    return i + 1 - (before ? 1 : 0);
}

void TCoatedColDataSet::SetRecNo(int value)
{
    // Numbers below 1 are ignored without ending the pending edit.
    if (value < 1)
        return;
    int i = value - 1;
    if (State() == TDataSetState::dsInsert && m_inserted && m_inserted->Index() <= i)
        ++i;
    Scrolled([this, i] {
        if (!EnsureItem(i))
            return false;
        m_current = m_collection->GetItem(i);
        m_bof = m_eof = false;
        return true;
    });
}

bool TCoatedColDataSet::MoveCursor(int delta)
{
    int i = ItemIndex(m_current);
    // Without a current item only a zero step can land, on index 0, and only when m_bof is set, as
    // CursorToFirst leaves it. Any other step from nowhere fails.
    if (i < 0)
        i = delta > 0 ? -1 : (delta < 0 ? INT_MAX : (m_bof ? 0 : -1));
    else
        i += delta;
    if (i == INT_MAX) {
        return false;
    }
    // The item being inserted is no browse record.
    while (i >= 0 && State() == TDataSetState::dsInsert && m_inserted && i < m_rows.size() && m_rows[i] == m_inserted)
        i += delta < 0 ? -1 : 1;
    // Stepping past the loaded rows makes the collection read on, so a plain Next walks through a
    // long collection piece by piece. A failed step leaves m_current alone.
    if (i < 0 || !EnsureItem(i))
        return false;
    m_current = m_collection->GetItem(i);
    return true;
}

void TCoatedColDataSet::CursorToFirst()
{
    m_current = nullptr;
    m_bof = true;
}

void TCoatedColDataSet::CursorToLast()
{
    int i = int(m_rows.size());
    // The last record is known only once everything has been read, so this loads the whole
    // collection. Each round asks for the item after those loaded until there is none.
    while (EnsureItem(i))
        i = m_collection->LoadedCount();
    m_current = nullptr;
    m_bof = false;
    if (m_collection->LoadedCount() > 0)
        m_current = m_collection->GetItem(m_collection->LoadedCount() - 1);
}

void TCoatedColDataSet::DoInsert(bool append)
{
    int pos;
    if (append || !m_current) {
        // Appending needs the true end, so the rest of the collection is read first; otherwise the
        // new item would land in the middle. Inserting takes the current record's place and pushes
        // that record down.
        while (EnsureItem(m_collection->LoadedCount()))
            ;
        pos = m_collection->LoadedCount();
    } else {
        pos = m_current->Index();
    }
    // The collection notifies from within Insert, when m_inserted is not set yet. The flag lets
    // the row be added but holds back the event and the change of the current record.
    m_ownInsert = true;
    TCoatedObject *item;
    try {
        item = m_collection->Insert(pos);
    } catch (...) {
        m_ownInsert = false;
        throw;
    }
    m_ownInsert = false;
    m_inserted = item;
    m_edited = item;
    SetState(TDataSetState::dsInsert);
    try {
        if (OnNewRecord)
            OnNewRecord(this);
    } catch (...) {
        // If the handler that fills in defaults raises, the new item is deleted again and the
        // dataset returns to browsing.
        Cancel();
        throw;
    }
    DataEvent(TDataEvent::DataSetChange);
}

void TCoatedColDataSet::DoPost()
{
    // The new record becomes current only on posting; until then m_current stays on the old one.
    if (State() == TDataSetState::dsInsert && m_inserted)
        m_current = m_inserted;
    m_inserted = nullptr;
}

void TCoatedColDataSet::DoCancel()
{
    // The item is fetched before m_inserted is cleared, since ActiveObject depends on it. Clearing
    // it before the deletion keeps ItemRemoved from switching the state itself, which Cancel does
    // afterwards.
    TCoatedObject *obj = ActiveObject();
    if (State() == TDataSetState::dsInsert) {
        m_inserted = nullptr;
        if (obj && ItemIndex(obj) >= 0)
            DeleteOwn(obj);
        return;
    }
    if (m_edited && m_levelOpened && (ObjectModifyStyle() & oemRollbackOnCancel)) {
        // The restored values' notifications then only redraw cells and are not taken for new
        // edits of the record.
        m_ignored = m_edited;
        try {
            (void)m_edited->CancelEdit();
        } catch (...) {
            m_ignored = nullptr;
            throw;
        }
        m_ignored = nullptr;
        const int row = RowOf(m_edited);
        if (row >= 0)
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    }
}

// Frees an item for the dataset itself; the rows follow its notification.
void TCoatedColDataSet::DeleteOwn(TCoatedObject *obj)
{
    // The mark holds back the event that ObjectChanged would send; Cancel and Delete send one
    // themselves when their state is settled.
    m_ignored = obj;
    try {
        m_collection->Delete(obj->Index());
    } catch (...) {
        m_ignored = nullptr;
        throw;
    }
    m_ignored = nullptr;
}

void TCoatedColDataSet::DoDelete()
{
    TCoatedObject *obj = ActiveObject();
    const int i = ItemIndex(obj);
    if (i < 0)
        return;
    // The edit is forgotten before the item is freed, so m_edited does not point at a dead object.
    ClearEdited();
    DeleteOwn(obj);
    if (m_rows.isEmpty()) {
        m_current = nullptr;
        m_bof = m_eof = true;
    }
}

// The rows follow the collection; the notifications come after the change,
// so the rows (pointers only) tell where an item was.
void TCoatedColDataSet::ItemInserted(TCoatedObject *item)
{
    // An item that a reset or a load has already brought into the rows must not get a second row.
    if (m_rows.contains(item))
        return;
    const int k = item->Index();
    if (k < 0 || k > m_rows.size())
        return; // loaded beyond the rows: a later fetch adds it
    beginInsertRows(QModelIndex(), k, k);
    m_rows.insert(k, item);
    endInsertRows();
}

void TCoatedColDataSet::ItemRemoved(TCoatedObject *item)
{
    // The item's own index is tried first because it costs nothing. If the row there holds
    // something else, the pointer is searched for; only the address is compared.
    int row = item->Index();
    if (row < 0 || row >= m_rows.size() || m_rows[row] != item)
        row = int(m_rows.indexOf(item));
    if (row < 0)
        return;
    beginRemoveRows(QModelIndex(), row, row);
    m_rows.removeAt(row);
    endRemoveRows();
    if (item == m_inserted) {
        m_inserted = nullptr;
        if (m_edited == item)
            ClearEdited();
        SetState(TDataSetState::dsBrowse);
    }
    if (item == m_current) {
        // The record that took its place becomes current.
        if (m_edited == item) {
            ClearEdited();
            SetState(TDataSetState::dsBrowse);
        }
        const int n = m_collection->LoadedCount();
        // With five rows and the last one, row 4, removed, four items remain and min(4, 3) makes
        // item 3 current. When the next item is the one being inserted, the item before the gap is
        // taken instead.
        m_current = n == 0 ? nullptr : m_collection->GetItem(std::min(row, n - 1));
        if (m_current == m_inserted && m_inserted)
            m_current = row > 0 && row - 1 < n ? m_collection->GetItem(row - 1) : nullptr;
    }
}

void TCoatedColDataSet::ItemMoved(TCoatedObject *item, int oldIndex)
{
    const int n = item->Index();
    // When the rows do not agree with the reported old place, a single move cannot be trusted to
    // repair them, so they are rebuilt.
    if (oldIndex < 0 || oldIndex >= m_rows.size() || m_rows[oldIndex] != item || n >= m_rows.size()) {
        ResetRows();
        return;
    }
    if (n == oldIndex)
        return;
    // Qt counts the target before the row is taken out: moving row 1 to place 3 passes 4, moving
    // row 3 to place 1 passes 1. QList::move takes the final place in both cases.
    beginMoveRows(QModelIndex(), oldIndex, oldIndex, QModelIndex(), n > oldIndex ? n + 1 : n);
    m_rows.move(oldIndex, n);
    endMoveRows();
}

void TCoatedColDataSet::ItemExchanged(TCoatedObject *item, int oldIndex)
{
    const int n = item->Index();
    if (oldIndex < 0 || oldIndex >= m_rows.size() || n < 0 || n >= m_rows.size() || m_rows[oldIndex] != item) {
        ResetRows();
        return;
    }
    if (n == oldIndex)
        return;
    // Two moves: the sender to its new place, then the other item to the old one.
    const int a = std::min(oldIndex, n);
    const int b = std::max(oldIndex, n);
    // Exchanging rows 1 and 4 of A B C D E first moves B to the end, giving A C D E B. E now
    // stands at 3 and moves to 1, giving A E C D B. For neighbours the first move is enough.
    beginMoveRows(QModelIndex(), a, a, QModelIndex(), b + 1);
    m_rows.move(a, b);
    endMoveRows();
    if (b - 1 != a) {
        beginMoveRows(QModelIndex(), b - 1, b - 1, QModelIndex(), a);
        m_rows.move(b - 1, a);
        endMoveRows();
    }
}

void TCoatedColDataSet::ObjectChanged(TEventNotifier *sender, int code, int depth, const TVariantDynArray &params)
{
    if (!Active())
        return;
    if (m_collection && m_collection->QuietRemovals() != m_removalsSeen
        && !(depth == 0 && sender == m_collection && code == ncAllChanged)) {
        // Items went while the collection held its notices, and another consumer's reading
        // (a lazy fetch) speaks before "all changed" has reached this one: the rows are taken
        // afresh, with no redraw, and the cursor is set when that notice comes.
        m_current = nullptr;
        m_inserted = nullptr;
        ClearEdited();
        ResetRows();
        return;
    }
    // Depth 0 is the collection itself, depth 1 one of its items; anything deeper is not followed.
    if (depth == 0) {
        if (sender != m_collection)
            return;
        switch (code) {
        case ncShownValuesChanged:
            if (!m_rows.isEmpty())
                emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, columnCount() - 1));
            DataEvent(TDataEvent::DataSetChange);
            break;
        case ncDestroying:
            // The collection pointer is cleared after this call, because DoClose still unregisters
            // the dataset through it.
            SourceDestroyed();
            m_collection = nullptr;
            break;
        case ncAllChanged:
            // The items may all be new: nothing held before is touched.
            m_current = nullptr;
            m_inserted = nullptr;
            ClearEdited();
            // The rows are rebuilt before the state changes, since links reacting to the state
            // event may already read them. The cursor then starts again at the first record.
            ResetRows();
            SetState(TDataSetState::dsBrowse);
            CursorToFirst();
            MoveCursor(0);
            DataEvent(TDataEvent::DataSetChange);
            break;
        default:
            break;
        }
        return;
    }
    if (depth != 1)
        return;
    auto *item = static_cast<TCoatedObject *>(sender);
    // The rows follow every structural change, whoever made it.
    struct TSyncing
    {
        bool &flag;
        bool old;
        explicit TSyncing(bool &f)
            : flag(f)
            , old(f)
        {
            // While this is up, canFetchMore and fetchMore do nothing, so a view that reacts to a
            // row signal cannot start a load in mid-change. The former value is restored at the
            // end because notifications can nest.
            flag = true;
        }
        ~TSyncing() { flag = old; }
    } syncing(m_syncing);
    switch (code) {
    case ncInserted:
        if (!m_collectionCall)
            ItemInserted(item);
        // Loaded items get their rows from the guard in Loading, and DoInsert sends its own event
        // once the insert state is set.
        if (m_collectionCall || m_ownInsert)
            return;
        // An item added by others to a dataset without a current record gives it one.
        if (!m_current)
            m_current = item;
        DataEvent(TDataEvent::DataSetChange);
        return;
    case ncDestroying:
        ItemRemoved(item);
        if (!m_collectionCall && item != m_ignored)
            DataEvent(TDataEvent::DataSetChange);
        return;
    case ncMoved:
        // The first parameter is the item's former index; its new one is read from the item.
        ItemMoved(item, params.value(0).AsInteger());
        if (!m_collectionCall && item != m_ignored)
            DataEvent(TDataEvent::DataSetChange);
        return;
    case ncExchanged:
        ItemExchanged(item, params.value(0).AsInteger());
        if (!m_collectionCall && item != m_ignored)
            DataEvent(TDataEvent::DataSetChange);
        return;
    default:
        break;
    }
    if (!IsOwnEditCode(code))
        return;
    // These changes come from loading, inserting or cancelling by the dataset itself. The cells
    // are redrawn, but the modified mark stays as it is.
    if (m_collectionCall || m_ownInsert || item == m_ignored) {
        const int row = RowOf(item);
        if (row >= 0)
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
        return;
    }
    AttrChangedOf(item, code);
}

bool TCoatedColDataSet::Locate(const QString &keyFields, const TVariant &keyValues, TLocateOptions options)
{
    // A pending edit ends before the search, because posting or cancelling after it could shift
    // the index that was found.
    CheckBrowseMode();
    // The search may load further items; they become rows before the cursor moves to the one
    // found.
    const int found = Loading([&] {
        return m_collection->Locate(keyFields, keyValues, options & loCaseInsensitive, options & loPartialKey);
    });
    if (found < 0)
        return false;
    Scrolled([this, found] {
        m_current = m_collection->GetItem(found);
        m_bof = m_eof = false;
        return true;
    });
    return true;
}

TVariant TCoatedColDataSet::Lookup(const QString &keyFields, const TVariant &keyValues, const QString &resultFields,
                                   TLocateOptions options)
{
    // Unlike Locate, this neither ends a pending edit nor moves the cursor.
    if (!Active())
        RaiseClosed();
    QString keys = keyFields;
    // Key names may be separated by commas here; they reach the collection's search separated by
    // semicolons.
    keys.replace(u',', u';');
    const int found = Loading([&] {
        return m_collection->Locate(keys, keyValues, options & loCaseInsensitive, options & loPartialKey);
    });
    // Unassigned means that no record matched, which a caller can tell from a match whose value is
    // Null.
    if (found < 0)
        return TVariant::Unassigned();
    TCoatedObject *obj = m_collection->GetItem(found);
    const QStringList names = resultFields.split(u',');
    // One result name gives the plain value, several give a list in the order of the names. An
    // unknown name raises.
    if (names.size() == 1)
        return obj->AttrValue(FieldByName(names[0].trimmed())->AttrIndex());
    QList<TVariant> values;
    for (const QString &n : names)
        values.append(obj->AttrValue(FieldByName(n.trimmed())->AttrIndex()));
    return TVariant(values);
}

// ---------------------------------------------------------------------------
// TDataSource and TDataLink

TDataSource::TDataSource(QObject *parent)
    : QObject(parent)
{
}

TDataSource::~TDataSource()
{
    // The links first learn that the dataset is gone and are then detached, so a link that
    // outlives the source does not reach back to it.
    SetDataSet(nullptr);
    const QList<TDataLink *> links = m_links;
    for (TDataLink *l : links)
        l->Detach();
}

void TDataSource::SetDataSet(TCoatedDataSet *dataSet)
{
    if (m_dataSet == dataSet)
        return;
    if (m_dataSet)
        m_dataSet->RemoveDataSource(this);
    m_dataSet = dataSet;
    if (dataSet)
        dataSet->AddDataSource(this);
    // One event serves attaching, changing and removing a dataset: the links ask for their state
    // anew.
    DataEvent(TDataEvent::ActiveChange, nullptr);
}

void TDataSource::DataSetGone(TCoatedDataSet *dataSet)
{
    // The links are not told here, unlike in SetDataSet, because the controls may be on their way
    // out together with the dataset.
    if (m_dataSet == dataSet)
        m_dataSet = nullptr;
}

void TDataSource::SetEnabled(bool value)
{
    if (m_enabled == value)
        return;
    m_enabled = value;
    DataEvent(TDataEvent::ActiveChange, nullptr);
}

TCoatedObject *TDataSource::ShownCoatedObject() const
{
    auto *ods = qobject_cast<TCoatedObjDataSet *>(m_dataSet.data());
    // Only a single-object dataset has an object to show; for a collection or no dataset the
    // answer is null.
    return ods ? ods->Object() : nullptr;
}

void TDataSource::AddLink(TDataLink *link)
{
    if (!m_links.contains(link))
        m_links.append(link);
}

void TDataSource::RemoveLink(TDataLink *link)
{
    m_links.removeAll(link);
}

void TDataSource::DataEvent(TDataEvent event, void *info)
{
    // ActiveChange passes even when the source is disabled, since it is the event by which the
    // links learn that it was disabled.
    if (!m_enabled && event != TDataEvent::ActiveChange)
        return;
    const QList<TDataLink *> links = m_links;
    for (TDataLink *l : links) {
        // A link's reaction may remove other links, so each one in the copy is checked against the
        // live list before use.
        if (!m_links.contains(l))
            continue;
        switch (event) {
        case TDataEvent::FieldChange:
            l->RecordChanged(static_cast<TField *>(info));
            break;
        case TDataEvent::RecordChange:
            l->RecordChanged(nullptr);
            break;
        case TDataEvent::DataSetChange:
            l->DataSetChanged();
            break;
        case TDataEvent::DataSetScroll:
            l->DataSetScrolled(0);
            break;
        case TDataEvent::LayoutChange:
            l->LayoutChanged();
            break;
        case TDataEvent::UpdateRecord:
            l->UpdateRecord();
            break;
        case TDataEvent::UpdateState:
            l->EditingChanged();
            break;
        case TDataEvent::ActiveChange:
            l->ActiveChanged();
            break;
        case TDataEvent::FocusControl: {
            auto **field = static_cast<TField **>(info);
            // The pointer is read again for each link, so the request ends with the first one that
            // cleared it.
            if (field && *field)
                l->FocusControl(field);
            break;
        }
        case TDataEvent::CheckBrowseMode:
            l->CheckBrowseMode();
            break;
        }
    }
}

TDataLink::~TDataLink()
{
    if (m_source)
        m_source->RemoveLink(this);
}

void TDataLink::SetDataSource(TDataSource *source)
{
    if (m_source == source)
        return;
    if (m_source)
        m_source->RemoveLink(this);
    m_source = source;
    if (source)
        source->AddLink(this);
    // The link's owner is told after the registration, so its reaction already sees the new
    // source.
    ActiveChanged();
}

bool TDataLink::Active() const
{
    const TCoatedDataSet *ds = DataSet();
    // A disabled source makes the link inactive even though the dataset is open.
    return ds && ds->Active() && m_source->Enabled();
}

bool TDataLink::Editing() const
{
    const TCoatedDataSet *ds = DataSet();
    return ds && (ds->State() == TDataSetState::dsEdit || ds->State() == TDataSetState::dsInsert);
}

bool TDataLink::Edit()
{
    // A refusal is a plain false here, whereas TCoatedDataSet::Edit raises; errors from the
    // dataset's own Edit still pass through.
    if (m_readOnly || !Active())
        return false;
    TCoatedDataSet *ds = DataSet();
    if (!Editing()) {
        if (!ds->CanModify())
            return false;
        ds->Edit();
    }
    // The state is asked again because a handler run by Edit may have ended the editing at once.
    return Editing();
}

void TDataLink::UpdateRecord()
{
    // Writing the control's value can lead back here through the dataset's events; the flag stops
    // the second round and is lowered on failure, or the link would never write again.
    if (m_updating)
        return;
    m_updating = true;
    try {
        UpdateData();
    } catch (...) {
        m_updating = false;
        throw;
    }
    m_updating = false;
}

#include "moc_UKCoatedDataSet.cpp"
