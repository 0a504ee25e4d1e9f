/*
 * Describes what is totalled and how, leaving the query itself to AfterPrepare. The filter made by
 * CreateFilter holds the group level, the grouping and the sorting, and AfterPrepare reads them
 * through ReferenceFilter. Each subclass names its reference field and supplies the classifier
 * that rolls groups up. ForReport and SortDescending are plain members outside the filter and have
 * to be set before the data is prepared, as they are read only then.
 */
#pragma once
// Incomes and expenses totalled per commodity, organization, account or user,
// or per their groups at a chosen nesting level, by name or by total.

#include "UVLIncomeExpenseReportData.h"

// The filter publishes these as plain qint32, so renumbering would change the meaning of a number
// already stored.
enum TIncomeExpenseByReferenceReportGroupping : qint32 { ierrgField = 0, ierrgGroup = 1 };
enum TIncomeExpenseByReferenceReportSorting : qint32 { ierrsName = 0, ierrsTotal = 1 };

class TIncomeExpenseByReferenceReportFilter : public TIncomeExpenseReportFilter
{
    K_COATED(TIncomeExpenseByReferenceReportFilter, TIncomeExpenseReportFilter)
public:
    // The nesting level handed to both group conversions; it matters for item rows too, whose
    // groups are rolled up the same way.
    qint32 GroupLevel = 1;
    qint32 Groupping = ierrgField;
    qint32 Sorting = ierrsName;
    static void Published(TPublisher<TIncomeExpenseByReferenceReportFilter> &p)
    {
        p.Field("GroupLevel", &TIncomeExpenseByReferenceReportFilter::GroupLevel);
        p.Field("Groupping", &TIncomeExpenseByReferenceReportFilter::Groupping);
        p.Field("Sorting", &TIncomeExpenseByReferenceReportFilter::Sorting);
    }
    // The report's own settings always have a value.
    static void InitAttrInfo(TAttrInfo *info)
    {
        // The base goes first so that inherited attributes keep their own setup.
        TIncomeExpenseReportFilter::InitAttrInfo(info);
        // The names have to match those in Published letter for letter, as contains is
        // case-sensitive; a renamed field left out here would lose NeverNull.
        if (QStringList{QStringLiteral("GroupLevel"), QStringLiteral("Groupping"), QStringLiteral("Sorting")}.contains(info->Name))
            info->NeverNull = true;
    }
};

class TIncomeExpenseByReferenceReportData : public TIncomeExpenseReportData
{
    K_CLASS(TIncomeExpenseByReferenceReportData, TIncomeExpenseReportData)
public:
    // Set while the printed report prepares the data: its rows come group by group.
    bool ForReport = false;
    // Applies to the name or amount key only; the order of the sides and of the groups in print
    // does not turn with it.
    bool SortDescending = false;

    std::unique_ptr<TIncomeExpenseReportFilter> CreateFilter() const override;
    TIncomeExpenseByReferenceReportFilter *ReferenceFilter()
    {
        // The cast is unchecked and relies on CreateFilter, so a subclass that overrides that must
        // still return this filter type or one derived from it.
        return static_cast<TIncomeExpenseByReferenceReportFilter *>(Filter());
    }
    // The type of the reference field's attribute among the listed lines.
    TRegistryReferenceType *GetReferenceType() const override;
    // True adds IsIncome as a grouping field and first sort key, and makes Total the amount to
    // sort by.
    bool IsSplitByIncome() const override { return true; }

protected:
    void AfterPrepare() override;
};

class TIncomeExpenseByCommReportData : public TIncomeExpenseByReferenceReportData
{
    K_CLASS(TIncomeExpenseByCommReportData, TIncomeExpenseByReferenceReportData)
public:
    static QString Title();
    QString GetTitle() const override { return Title(); }
    // Comes from the filter, whereas organizations and accounts build and own a classifier each.
    TClassifier *GetClassifier() override { return Filter()->GetCommGroupClassifier(); }
    QString GetReferenceField() const override { return QStringLiteral("Comm"); }
};

class TIncomeExpenseByOrganizationReportData : public TIncomeExpenseByReferenceReportData
{
    K_CLASS(TIncomeExpenseByOrganizationReportData, TIncomeExpenseByReferenceReportData)
public:
    TIncomeExpenseByOrganizationReportData();
    ~TIncomeExpenseByOrganizationReportData() override;
    static QString Title();
    QString GetTitle() const override { return Title(); }
    TClassifier *GetClassifier() override { return m_classifier.get(); }
    QString GetReferenceField() const override { return QStringLiteral("TradePlace"); }

private:
    // Owned here; GetClassifier hands out a plain pointer that is valid only as long as this
    // object.
    std::unique_ptr<TClassifier> m_classifier;
};

// Not split into incomes and expenses: a row holds both and the balance.
class TIncomeExpenseByAccountReportData : public TIncomeExpenseByReferenceReportData
{
    K_CLASS(TIncomeExpenseByAccountReportData, TIncomeExpenseByReferenceReportData)
public:
    TIncomeExpenseByAccountReportData();
    ~TIncomeExpenseByAccountReportData() override;
    static QString Title();
    QString GetTitle() const override { return Title(); }
    TClassifier *GetClassifier() override { return m_classifier.get(); }
    QString GetReferenceField() const override { return QStringLiteral("Account"); }
    TRegistryReferenceType *GetReferenceType() const override;
    // Leaves IsIncome out of the grouping, so both sides of an account fall into one row, and
    // sorting by amount uses Balance.
    bool IsSplitByIncome() const override { return false; }

private:
    std::unique_ptr<TClassifier> m_classifier;
};

// Derives from the general data and keeps its filter: there is no group level, and the order is
// fixed by name.
class TIncomeExpenseByUserVLReportData : public TIncomeExpenseReportData
{
    K_CLASS(TIncomeExpenseByUserVLReportData, TIncomeExpenseReportData)
public:
    static QString Title();
    QString GetTitle() const override { return Title(); }

protected:
    void AfterPrepare() override;
};
