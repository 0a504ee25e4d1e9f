#pragma once
// The budgets ("BudgetList", and "BudgetSinglePickList" for choosing one):
// narrowed by period type and to the budgets that have not ended.

#include "UKList.h"

#include <QStyledItemDelegate>

class QFrame;
class QLabel;
class TDBEditorCheckBox;
class TDBEditorFixedStates;

class TBudgetListFilter : public TListFilter
{
    K_COATED(TBudgetListFilter, TListFilter)
public:
    bool OnlyActual = false;
    // Null: every type.
    qint32 PeriodType = 0;

    static void Published(TPublisher<TBudgetListFilter> &p)
    {
        p.Field("OnlyActual", &TBudgetListFilter::OnlyActual);
        p.Field("PeriodType", &TBudgetListFilter::PeriodType);
    }
    TBudgetListFilter();
    void GetCondition(QString &condition) const override;
    void SetParams(IQuery &query) const override;
};

// The flags of a budget show as check boxes, as the grids of lists show Booleans; the
// length in days shows only for a budget of custom periods, the only kind that has one.
class TBudgetListCellDelegate : public QStyledItemDelegate
{
public:
    explicit TBudgetListCellDelegate(TfrmList *list);
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    TfrmList *m_list;
};

class TfrmBudgetList : public TfrmList
{
    Q_OBJECT
public:
    explicit TfrmBudgetList(const TFormContext &context, QWidget *parent = nullptr);
    ~TfrmBudgetList() override;

    QFrame *pnlFilter;
    QLabel *lblPeriodType;
    TDBEditorFixedStates *edPeriodType;
    TDBEditorCheckBox *cbOnlyActual;

    std::unique_ptr<TListFilter> CreateFilter() override { return std::make_unique<TBudgetListFilter>(); }
    void UpdateActionState() override;
    void OpenCard(int mode) override;

protected:
    void InitForm() override;
    void AfterConstruction() override;

private:
    bool CardRegistered() const;
};
