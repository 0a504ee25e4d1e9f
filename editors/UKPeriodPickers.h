#pragma once
// The small modal pickers of a period (a year, a month, a week, a day, a
// range) and the dialog of a begin and an end date: generic dialogs over a
// coated object shown through an object dataset.

#include "UKCoatedObject.h"
#include "UKDateRange.h"
#include "UKGenericDialog.h"
#include "UKSysTypes.h"
#include "UKVariant.h"

#include <memory>

class QGridLayout;
class QGroupBox;
class QLabel;
class TCoatedColDataSet;
class TCoatedObjDataSet;
class TDBEditorLookup;
class TDBDateEdit;
class TDBEditor;
class TDBEditorNumeric;
class TDataSource;

// ---- Picker objects ----

class TMonth : public TCoatedObject
{
    K_COATED(TMonth, TCoatedObject)
public:
    qint32 Month = 0; // 0 = January .. 11
    qint32 Year = 0;
    static void Published(TPublisher<TMonth> &p)
    {
        p.Field("Month", &TMonth::Month);
        p.Field("Year", &TMonth::Year);
    }
};

// A list item whose lookup key is its index in its collection.
class TIndexedNameItem : public TCoatedObject
{
    K_COATED(TIndexedNameItem, TCoatedObject)
public:
    QString Name;
    qint32 IndexPublished() const { return Index(); }
    static void Published(TPublisher<TIndexedNameItem> &p)
    {
        p.Property("IndexPublished", &TIndexedNameItem::IndexPublished);
        p.Field("Name", &TIndexedNameItem::Name);
    }
    bool IsCalcAttrNull(const QString &name) const override;
};

// An item of the month list.
class TMonthOfYear : public TIndexedNameItem
{
    K_COATED(TMonthOfYear, TIndexedNameItem)
public:
    static void Published(TPublisher<TMonthOfYear> &) {}
};

class TMonthsOfYear : public TCoatedCollection
{
    K_COATED_COLLECTION(TMonthsOfYear, TCoatedCollection, TMonthOfYear)
};

class TYear : public TCoatedObject
{
    K_COATED(TYear, TCoatedObject)
public:
    qint32 Value = 0;
    static void Published(TPublisher<TYear> &p) { p.Field("Value", &TYear::Value); }
};

// Monday and Sunday bound the ISO week of Week and are Null when it is.
class TWeek : public TCoatedObject
{
    K_COATED(TWeek, TCoatedObject)
public:
    TDateTime Week;
    TDateTime Monday() const;
    TDateTime Sunday() const;
    static void Published(TPublisher<TWeek> &p)
    {
        p.Property("Monday", &TWeek::Monday);
        p.Property("Sunday", &TWeek::Sunday);
        p.Field("Week", &TWeek::Week);
    }
    bool IsCalcAttrNull(const QString &name) const override;
    // A new Week is a new Monday and Sunday too.
    void AttrChanged(int index) override;
};

class TDay : public TCoatedObject
{
    K_COATED(TDay, TCoatedObject)
public:
    TDateTime Day;
    static void Published(TPublisher<TDay> &p) { p.Field("Day", &TDay::Day); }
};

class TSelectDateRangeDlgRange : public TCoatedObject
{
    K_COATED(TSelectDateRangeDlgRange, TCoatedObject)
public:
    TDateTime BeginDate;
    TDateTime EndDate;
    static void Published(TPublisher<TSelectDateRangeDlgRange> &p)
    {
        p.Field("BeginDate", &TSelectDateRangeDlgRange::BeginDate);
        p.Field("EndDate", &TSelectDateRangeDlgRange::EndDate);
    }
};

class TDateRangeDlgRange : public TCoatedObject
{
    K_COATED(TDateRangeDlgRange, TCoatedObject)
public:
    TDateTime BeginDate;
    TDateTime EndDate;
    static void Published(TPublisher<TDateRangeDlgRange> &p)
    {
        p.Field("BeginDate", &TDateRangeDlgRange::BeginDate);
        p.Field("EndDate", &TDateRangeDlgRange::EndDate);
    }
};

// ---- Dialogs ----

// A dialog over one object: labelled editors in rows, the dataset posted
// before the OK check.
class TfrmObjectPickerDlg : public TfrmGenericDialog
{
    Q_OBJECT
public:
    TfrmObjectPickerDlg(std::unique_ptr<TCoatedObject> object, QWidget *parent);
    ~TfrmObjectPickerDlg() override;

    TCoatedObject *Object() const { return m_object.get(); }
    TCoatedObjDataSet *DataSet() const { return m_dataSet; }
    TDataSource *DataSource() const { return m_dataSource; }

protected:
    void DoOK() override;
    // Raises EFieldRequired for the first missing value.
    virtual void CheckValues() {}
    void Require(const QString &attrName);
    // A period whose end lies before its begin is refused at the end's editor.
    void RequireOrderedPeriod(const QString &beginAttr, const QString &endAttr);

    template <class E>
    E *AddEditor(QGridLayout *grid, const QString &name, const QString &field, const QString &caption,
                 QWidget *parent = nullptr);
    TDBDateEdit *AddDateEdit(QGridLayout *grid, const QString &name, const QString &field, const QString &caption,
                             QWidget *parent = nullptr);
    QGridLayout *Rows() const { return m_rows; }

private:
    std::unique_ptr<TCoatedObject> m_object;
    TCoatedObjDataSet *m_dataSet;
    TDataSource *m_dataSource;
    QGridLayout *m_rows;
};

class TfrmSelectMonthDlg : public TfrmObjectPickerDlg
{
    Q_OBJECT
public:
    explicit TfrmSelectMonthDlg(QWidget *parent = nullptr);
    ~TfrmSelectMonthDlg() override;
    TMonth *Month() const { return static_cast<TMonth *>(Object()); }
    TMonthsOfYear *Months() const { return m_months.get(); }
    TDBEditorLookup *edMonth;
    TDBEditorNumeric *edYear;

protected:
    void CheckValues() override;

private:
    std::unique_ptr<TMonthsOfYear> m_months;
    TCoatedColDataSet *m_monthsDataSet;
    TDataSource *m_monthsSource;
};

class TfrmSelectYearDlg : public TfrmObjectPickerDlg
{
    Q_OBJECT
public:
    explicit TfrmSelectYearDlg(QWidget *parent = nullptr);
    TYear *Year() const { return static_cast<TYear *>(Object()); }
    TDBEditorNumeric *edYear;

protected:
    void CheckValues() override;
};

class TfrmSelectWeekDlg : public TfrmObjectPickerDlg
{
    Q_OBJECT
public:
    explicit TfrmSelectWeekDlg(QWidget *parent = nullptr);
    TWeek *Week() const { return static_cast<TWeek *>(Object()); }
    TDBDateEdit *edWeek;
    QGroupBox *gbWeek;
    TDBDateEdit *edMonday;
    TDBDateEdit *edSunday;

protected:
    void CheckValues() override;
};

class TfrmSelectDayDlg : public TfrmObjectPickerDlg
{
    Q_OBJECT
public:
    explicit TfrmSelectDayDlg(QWidget *parent = nullptr);
    TDay *Day() const { return static_cast<TDay *>(Object()); }
    TDBDateEdit *edDay;

protected:
    void CheckValues() override;
};

class TfrmSelectDateRangeDlg : public TfrmObjectPickerDlg
{
    Q_OBJECT
public:
    explicit TfrmSelectDateRangeDlg(QWidget *parent = nullptr);
    TSelectDateRangeDlgRange *Range() const { return static_cast<TSelectDateRangeDlgRange *>(Object()); }
    TDBDateEdit *edBeginDate;
    TDBDateEdit *edEndDate;

protected:
    void CheckValues() override;
};

// Edits a begin and an end date in edit state: posted on OK, cancelled on Cancel.
class TfrmDateRangeDlg : public TfrmObjectPickerDlg
{
    Q_OBJECT
public:
    explicit TfrmDateRangeDlg(QWidget *parent = nullptr);
    TDateRangeDlgRange *Range() const { return static_cast<TDateRangeDlgRange *>(Object()); }
    TDBDateEdit *edBeginDate;
    TDBDateEdit *edEndDate;
    // Puts the dataset into edit state and sets both fields.
    void Start(const TVariant &begin, const TVariant &end);

protected:
    void CheckValues() override;
    void DoCancel() override;
};

// ---- The pickers ----

// Each ends with EAbort (silent) when the user cancels.
TDateTime SelectMonth(TDateTime date); // the first day of the chosen month
TDateTime SelectYear(TDateTime date);  // 1 January of the chosen year
TDateTime SelectWeek(TDateTime date);  // the chosen day of the chosen week
TDateTime SelectDay(TDateTime date);
void SelectDateRange(TVariant &begin, TVariant &end);
// False on Cancel, the variables untouched.
bool ShowDateRangeDialog(TVariant &begin, TVariant &end);

// The dialogs above, for the period options of a date range.
class TDateRangeDialogPickers : public IDateRangePickers
{
public:
    TDateTime SelectYear(TDateTime date) override { return ::SelectYear(date); }
    TDateTime SelectMonth(TDateTime date) override { return ::SelectMonth(date); }
    TDateTime SelectWeek(TDateTime date) override { return ::SelectWeek(date); }
    TDateTime SelectDay(TDateTime date) override { return ::SelectDay(date); }
    void SelectDateRange(TVariant &begin, TVariant &end) override { ::SelectDateRange(begin, end); }
};
