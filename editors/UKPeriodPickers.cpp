/*
 * Builds modal dialogs that ask for a month, a year, a week, a day or a pair of dates, and the
 * functions that run them. Each dialog owns one coated object, and its editors reach that object
 * through a dataset and a data source. A function fills the object, runs the dialog and reads the
 * answer back from the same object. On OK the dataset is posted first and CheckValues then judges
 * the object. The editors are added before the constructors open the dataset.
 */
#include "UKPeriodPickers.h"

#include "UDBDateEdit.h"
#include "UDBEditorLookup.h"
#include "UDBEditors.h"
#include "UKCoatedDataSet.h"
#include "UKBalloonHint.h"
#include "UKException.h"
#include "UKGUIUtils.h"
#include "UKStorageException.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// The platform's long day name as a label: first letter upper-cased, ":" appended.
QString DayLabel(int dayOfWeek)
{
    // An empty name skips the upper-casing, because name[0] needs a character; the label is then
    // just ":".
    QString name = RuLongDayName(dayOfWeek);
    if (!name.isEmpty())
        name[0] = name[0].toUpper();
    return name + u':';
}

// Reads by attribute name rather than from the TDateTime member, so the result is a variant like
// the begin and end values the range functions exchange with their callers.
TVariant DateValue(const TCoatedObject &object, const QString &name)
{
    return object.GetAttrValue(name);
}

} // namespace

// ---- Picker objects ----

bool TIndexedNameItem::IsCalcAttrNull(const QString &name) const
{
    // The key is computed from the item's position, and position 0 (January in the month list) is
    // a real key, so it must not count as empty.
    if (name.compare(u"IndexPublished", Qt::CaseInsensitive) == 0)
        return false;
    return TCoatedObject::IsCalcAttrNull(name);
}

TDateTime TWeek::Monday() const
{
    // Wednesday 15 May 2024 gives Monday 13 May 2024.
    return StartOfTheWeek(Week);
}

TDateTime TWeek::Sunday() const
{
    // A date counts in whole days, so Monday 13 May 2024 plus 6 is Sunday 19 May.
    return StartOfTheWeek(Week) + 6;
}

bool TWeek::IsCalcAttrNull(const QString &name) const
{
    // Both days are computed from Week, so without a Week they have no meaning and must read as
    // Null instead of as a date worked out from an empty value.
    if (name.compare(u"Monday", Qt::CaseInsensitive) == 0 || name.compare(u"Sunday", Qt::CaseInsensitive) == 0)
        return IsAttrNull(QStringLiteral("Week"));
    return TCoatedObject::IsCalcAttrNull(name);
}

void TWeek::AttrChanged(int index)
{
    // The inherited handling of the changed attribute comes first, then the news about the days
    // derived from it.
    TCoatedObject::AttrChanged(index);
    // Nothing assigns Monday or Sunday, so without this call their editors would not learn that
    // the dates have moved. The index is looked up by name and does not depend on the order in
    // Published.
    if (index == AttrIndex(QStringLiteral("Week")))
        NotifyAttrsChanged(QStringLiteral("Monday;Sunday"));
}

// ---- TfrmObjectPickerDlg ----

TfrmObjectPickerDlg::TfrmObjectPickerDlg(std::unique_ptr<TCoatedObject> object, QWidget *parent)
    : TfrmGenericDialog(parent)
    , m_object(std::move(object))
{
    m_dataSet = new TCoatedObjDataSet(this);
    m_dataSet->setObjectName(QStringLiteral("codObject"));
    // The dataset gets a plain pointer; the object stays owned by m_object.
    m_dataSet->SetObject(m_object.get());
    m_dataSource = new TDataSource(this);
    m_dataSource->setObjectName(QStringLiteral("dsObject"));
    m_dataSource->SetDataSet(m_dataSet);

    auto *panel = new QFrame(pnlClient);
    panel->setObjectName(QStringLiteral("pnlEditors"));
    m_rows = new QGridLayout(panel);
    m_rows->setContentsMargins(8, 8, 8, 8);
    m_rows->setHorizontalSpacing(8);
    // Labels stand in column 0 at their own width; the editors in column 1 take the rest.
    m_rows->setColumnStretch(1, 1);
    ClientLayout()->addWidget(panel);
    ClientLayout()->addStretch(1);
}

// Members are destroyed before the QObject base deletes its children, so m_object is freed while
// the dataset still exists. That is why the dataset is closed here.
TfrmObjectPickerDlg::~TfrmObjectPickerDlg()
{
    // The editors and the dataset go before the object they show.
    m_dataSet->Close();
}

void TfrmObjectPickerDlg::DoOK()
{
    // CheckValues looks at the object, not at the editors, so a value still being edited has to be
    // posted before the check.
    m_dataSet->CheckBrowseMode();
    CheckValues();
}

// The exception carries the object and the attribute name, so its handler can tell which value is
// missing. In a row of calls the first missing one ends the check.
void TfrmObjectPickerDlg::Require(const QString &attrName)
{
    if (m_object->IsAttrNull(attrName))
        throw EFieldRequired(QString(), m_object.get(), attrName);
}

void TfrmObjectPickerDlg::RequireOrderedPeriod(const QString &beginAttr, const QString &endAttr)
{
    // A period with an empty side has no order to check and is accepted.
    if (m_object->IsAttrNull(beginAttr) || m_object->IsAttrNull(endAttr))
        return;
    // Only the days count: 10 May 15:00 to 10 May 09:00 passes as a one-day period.
    if (DateOf(m_object->GetAttrValue(beginAttr).AsDateTime()).Value <=
        DateOf(m_object->GetAttrValue(endAttr).AsDateTime()).Value)
        return;
    // The hint needs a visible place to point at; when no editor is bound to the end attribute,
    // the OK button serves.
    QWidget *control = FocusControlByFieldNames(this, {endAttr}, false, m_object.get());
    bhError->ActivateHint(control ? control : btnOk, KTr("Конец периода не может быть раньше его начала"), 5000);
    // Ends the OK with a silent exception, so the hint above is the only message the user gets.
    Abort();
}

template <class E>
E *TfrmObjectPickerDlg::AddEditor(QGridLayout *grid, const QString &name, const QString &field,
                                  const QString &caption, QWidget *parent)
{
    // Without an explicit parent the widgets belong to the widget that the grid lays out.
    QWidget *owner = parent ? parent : grid->parentWidget();
    auto *editor = new E(owner);
    editor->setObjectName(name);
    editor->SetDataSource(m_dataSource);
    editor->SetDataField(field);
    auto *label = new QLabel(caption, owner);
    // Drops the "ed" prefix: edMonth gets the label lblMonth.
    label->setObjectName(QStringLiteral("lbl") + name.mid(2));
    label->setBuddy(editor);
    // Read once, before anything is added, since adding the label makes the count grow and would
    // put the editor a row lower. An empty QGridLayout already counts one row, so the first pair
    // goes to row 1.
    const int row = grid->rowCount();
    grid->addWidget(label, row, 0);
    grid->addWidget(editor, row, 1);
    return editor;
}

TDBDateEdit *TfrmObjectPickerDlg::AddDateEdit(QGridLayout *grid, const QString &name, const QString &field,
                                              const QString &caption, QWidget *parent)
{
    auto *editor = AddEditor<TDBDateEdit>(grid, name, field, caption, parent);
    InitDateEdit(editor);
    editor->setMinimumWidth(120);
    return editor;
}

// ---- The dialogs ----

TfrmSelectMonthDlg::TfrmSelectMonthDlg(QWidget *parent)
    : TfrmObjectPickerDlg(std::make_unique<TMonth>(), parent)
    , m_months(std::make_unique<TMonthsOfYear>())
{
    setObjectName(QStringLiteral("frmSelectMonthDlg"));
    setWindowTitle(KTr("Выберите месяц"));
    // The list key is the item index, as Month counts from 0.
    for (int m = 1; m <= 12; ++m)
        m_months->Add()->SetAttrValue(QStringLiteral("Name"), RuLongMonthName(m));
    // A second dataset, used only for the drop-down list; the chosen value goes to the object of
    // the base dialog.
    m_monthsDataSet = new TCoatedColDataSet(this);
    m_monthsDataSet->setObjectName(QStringLiteral("cdsMonths"));
    m_monthsDataSet->SetCollection(m_months.get());
    m_monthsSource = new TDataSource(this);
    m_monthsSource->setObjectName(QStringLiteral("dsMonths"));
    m_monthsSource->SetDataSet(m_monthsDataSet);
    m_monthsDataSet->Open();
    // The key of the chosen item goes into Month and its Name is shown: the fifth item, named by
    // RuLongMonthName(5), stores 4.
    edMonth = AddEditor<TDBEditorLookup>(Rows(), QStringLiteral("edMonth"), QStringLiteral("Month"), KTr("Месяц:"));
    edMonth->LookupParams().SetDataSource(m_monthsSource);
    edMonth->LookupParams().SetKeyField(QStringLiteral("IndexPublished"));
    edMonth->LookupParams().SetLookupField(QStringLiteral("Name"));
    // Twelve rows show the whole year without scrolling.
    edMonth->DropDownOptions.DropDownRows = 12;
    edYear = AddEditor<TDBEditorNumeric>(Rows(), QStringLiteral("edYear"), QStringLiteral("Year"), KTr("Год:"));
    DataSet()->Open();
}

// m_months is freed before the base destructor starts, and that one closes only the object's
// dataset, so this list must be closed here.
TfrmSelectMonthDlg::~TfrmSelectMonthDlg()
{
    // The month list goes before the collection it shows.
    m_monthsDataSet->Close();
}

void TfrmSelectMonthDlg::CheckValues()
{
    Require(QStringLiteral("Month"));
    Require(QStringLiteral("Year"));
}

TfrmSelectYearDlg::TfrmSelectYearDlg(QWidget *parent)
    : TfrmObjectPickerDlg(std::make_unique<TYear>(), parent)
{
    setObjectName(QStringLiteral("frmSelectYearDlg"));
    setWindowTitle(KTr("Выберите год"));
    edYear = AddEditor<TDBEditorNumeric>(Rows(), QStringLiteral("edYear"), QStringLiteral("Value"), KTr("Год:"));
    DataSet()->Open();
}

void TfrmSelectYearDlg::CheckValues()
{
    Require(QStringLiteral("Value"));
}

TfrmSelectWeekDlg::TfrmSelectWeekDlg(QWidget *parent)
    : TfrmObjectPickerDlg(std::make_unique<TWeek>(), parent)
{
    setObjectName(QStringLiteral("frmSelectWeekDlg"));
    setWindowTitle(KTr("Выберите неделю"));
    edWeek = AddDateEdit(Rows(), QStringLiteral("edWeek"), QStringLiteral("Week"), KTr("День недели:"));
    gbWeek = new QGroupBox(KTr(" Неделя "), Rows()->parentWidget());
    gbWeek->setObjectName(QStringLiteral("gbWeek"));
    auto *inner = new QGridLayout(gbWeek);
    inner->setHorizontalSpacing(8);
    inner->setColumnStretch(1, 1);
    // Sunday = 1 and Monday = 2, as the platform counts days.
    edMonday = AddDateEdit(inner, QStringLiteral("edMonday"), QStringLiteral("Monday"), DayLabel(2), gbWeek);
    // Added after Monday, so it takes the next row of the inner grid although its day number is
    // lower.
    edSunday = AddDateEdit(inner, QStringLiteral("edSunday"), QStringLiteral("Sunday"), DayLabel(1), gbWeek);
    for (TDBDateEdit *e : {edMonday, edSunday})
    {
        // The two days are computed and have no setter, so they are display only; without focus,
        // the Tab key passes them by.
        e->SetReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
    }
    // The group goes below the rows added so far and spans the label and editor columns.
    Rows()->addWidget(gbWeek, Rows()->rowCount(), 0, 1, 2);
    DataSet()->Open();
}

void TfrmSelectWeekDlg::CheckValues()
{
    // Monday and Sunday follow from Week and need no check of their own.
    Require(QStringLiteral("Week"));
}

TfrmSelectDayDlg::TfrmSelectDayDlg(QWidget *parent)
    : TfrmObjectPickerDlg(std::make_unique<TDay>(), parent)
{
    setObjectName(QStringLiteral("frmSelectDayDlg"));
    setWindowTitle(KTr("Выберите дату"));
    edDay = AddDateEdit(Rows(), QStringLiteral("edDay"), QStringLiteral("Day"), KTr("Дата:"));
    DataSet()->Open();
}

void TfrmSelectDayDlg::CheckValues()
{
    Require(QStringLiteral("Day"));
}

TfrmSelectDateRangeDlg::TfrmSelectDateRangeDlg(QWidget *parent)
    : TfrmObjectPickerDlg(std::make_unique<TSelectDateRangeDlgRange>(), parent)
{
    setObjectName(QStringLiteral("frmSelectDateRangeDlg"));
    setWindowTitle(KTr("Выберите даты"));
    edBeginDate = AddDateEdit(Rows(), QStringLiteral("edBeginDate"), QStringLiteral("BeginDate"), KTr("От:"));
    edEndDate = AddDateEdit(Rows(), QStringLiteral("edEndDate"), QStringLiteral("EndDate"), KTr("До:"));
    DataSet()->Open();
}

TfrmDateRangeDlg::TfrmDateRangeDlg(QWidget *parent)
    : TfrmObjectPickerDlg(std::make_unique<TDateRangeDlgRange>(), parent)
{
    setObjectName(QStringLiteral("frmDateRangeDlg"));
    setWindowTitle(KTr("Диапазон дат"));
    // The system menu only.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    edBeginDate = AddDateEdit(Rows(), QStringLiteral("edBeginDate"), QStringLiteral("BeginDate"), KTr("От:"));
    edEndDate = AddDateEdit(Rows(), QStringLiteral("edEndDate"), QStringLiteral("EndDate"), KTr("До:"));
    DataSet()->Open();
}

void TfrmSelectDateRangeDlg::CheckValues()
{
    // Neither date is required; only a pair in the wrong order is refused.
    RequireOrderedPeriod(QStringLiteral("BeginDate"), QStringLiteral("EndDate"));
}

void TfrmDateRangeDlg::CheckValues()
{
    RequireOrderedPeriod(QStringLiteral("BeginDate"), QStringLiteral("EndDate"));
}

void TfrmDateRangeDlg::Start(const TVariant &begin, const TVariant &end)
{
    // Edit state comes before the values, so that OK has an edit to post and DoCancel one to
    // cancel even when the user types nothing.
    DataSet()->Edit();
    Range()->SetAttrValue(QStringLiteral("BeginDate"), begin);
    Range()->SetAttrValue(QStringLiteral("EndDate"), end);
}

void TfrmDateRangeDlg::DoCancel()
{
    DataSet()->Cancel();
}

// ---- The pickers ----

namespace {

template <class D>
std::unique_ptr<D> NewDialog()
{
    // The unique_ptr frees the dialog on each way out, including the exception from Abort.
    return std::unique_ptr<D>(CreateForm<D>());
}

// Turns a cancelled dialog into an exception, so the lines after the call run only with an
// accepted and checked object.
template <class D>
void RunOrAbort(D &dialog)
{
    if (dialog.exec() != QDialog::Accepted)
        Abort();
}

} // namespace

TDateTime SelectMonth(TDateTime date)
{
    auto dialog = NewDialog<TfrmSelectMonthDlg>();
    int year = 0, month = 0, day = 0;
    DecodeDate(date, year, month, day);
    // DecodeDate counts months from 1 and the object from 0: 17 March 2024 becomes Month 2, Year
    // 2024, and the return below adds the 1 back to give 1 March 2024.
    dialog->Month()->SetAttrValue(QStringLiteral("Month"), month - 1);
    dialog->Month()->SetAttrValue(QStringLiteral("Year"), year);
    RunOrAbort(*dialog);
    return EncodeDate(dialog->Month()->Year, dialog->Month()->Month + 1, 1);
}

TDateTime SelectYear(TDateTime date)
{
    auto dialog = NewDialog<TfrmSelectYearDlg>();
    int year = 0, month = 0, day = 0;
    DecodeDate(date, year, month, day);
    dialog->Year()->SetAttrValue(QStringLiteral("Value"), year);
    RunOrAbort(*dialog);
    return EncodeDate(dialog->Year()->Value, 1, 1);
}

TDateTime SelectWeek(TDateTime date)
{
    auto dialog = NewDialog<TfrmSelectWeekDlg>();
    // The time of day is dropped, so the answer does not carry the caller's time.
    dialog->Week()->SetAttrValue(QStringLiteral("Week"), DateOf(date));
    RunOrAbort(*dialog);
    // The day itself is returned, not its Monday; a caller that wants the bounds derives them from
    // it.
    return dialog->Week()->Week;
}

TDateTime SelectDay(TDateTime date)
{
    auto dialog = NewDialog<TfrmSelectDayDlg>();
    dialog->Day()->SetAttrValue(QStringLiteral("Day"), DateOf(date));
    RunOrAbort(*dialog);
    return dialog->Day()->Day;
}

void SelectDateRange(TVariant &begin, TVariant &end)
{
    auto dialog = NewDialog<TfrmSelectDateRangeDlg>();
    dialog->Range()->SetAttrValue(QStringLiteral("BeginDate"), begin);
    dialog->Range()->SetAttrValue(QStringLiteral("EndDate"), end);
    RunOrAbort(*dialog);
    // Reached only after OK, so a cancelled dialog leaves the caller's two variables as they were.
    begin = DateValue(*dialog->Range(), QStringLiteral("BeginDate"));
    end = DateValue(*dialog->Range(), QStringLiteral("EndDate"));
}

bool ShowDateRangeDialog(TVariant &begin, TVariant &end)
{
    auto dialog = NewDialog<TfrmDateRangeDlg>();
    dialog->Start(begin, end);
    // Cancel is an ordinary result here, not an exception as in the pickers above.
    if (dialog->exec() != QDialog::Accepted)
        return false;
    begin = DateValue(*dialog->Range(), QStringLiteral("BeginDate"));
    end = DateValue(*dialog->Range(), QStringLiteral("EndDate"));
    return true;
}

#include "moc_UKPeriodPickers.cpp"
