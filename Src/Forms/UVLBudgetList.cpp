/*
 * Shows the budgets in a list that can be narrowed by period type and to those not yet ended, and
 * registers that list. The filter object holds both choices: the tool bar editors write to it
 * through dsFilter, GetCondition turns it into SQL text and SetParams supplies the matching
 * values. A delegate changes how some cells are painted without touching the data. The card
 * commands depend on whether a card form is registered under the list's card id, which is looked
 * up anew at each check.
 */
#include "UVLBudgetList.h"

#include "UDBEditorFixedStates.h"
#include "UDBEditors.h"
#include "UKCoatedObjectRegistry.h"
#include "UKFormManager.h"
#include "UKRegistryBinding.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UKUtil.h"
#include "UVLBudget.h"
#include "UVLBudgetRegistry.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolBar>

TBudgetListFilter::TBudgetListFilter()
{
    // Null is what means "no restriction" here. The field's initial 0 would otherwise count as a
    // chosen type and add a condition.
    SetAttrNull(QStringLiteral("PeriodType"), true);
}

// Each test here has its twin in SetParams. Change them together, or the text will name a
// parameter without a value, or a value will have no place in the text.
void TBudgetListFilter::GetCondition(QString &condition) const
{
    TListFilter::GetCondition(condition);
    // A budget without an end date counts as current, and the last day is included: on 10 March an
    // end date of 10 March passes and 9 March does not.
    if (OnlyActual)
        condition = AndConditions(condition, QStringLiteral("(EndDate IS NULL OR EndDate >= :FilterToday)"));
    if (!IsAttrNull(QStringLiteral("PeriodType")))
        condition = AndConditions(condition, QStringLiteral("PeriodType = :FilterPeriodType"));
}

void TBudgetListFilter::SetParams(IQuery &query) const
{
    TListFilter::SetParams(query);
    // Today is read at binding time, so a reload after midnight uses the new day.
    if (OnlyActual)
        BindParam(query, QStringLiteral("FilterToday"), TVariant(Date()));
    if (!IsAttrNull(QStringLiteral("PeriodType")))
        BindParam(query, QStringLiteral("FilterPeriodType"), TVariant(PeriodType));
}

TBudgetListCellDelegate::TBudgetListCellDelegate(TfrmList *list)
    : QStyledItemDelegate(list)
    , m_list(list)
{
}

void TBudgetListCellDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // A column beyond the fields gives a null field and keeps the standard look.
    const TField *field = index.column() < m_list->ccdItems->FieldCount() ? m_list->ccdItems->Field(index.column())
                                                                          : nullptr;
    if (field && field->FieldName().compare(QLatin1String("PeriodicityDays"), Qt::CaseInsensitive) == 0) {
        const TCoatedObject *row = m_list->ccdItems->ObjectAt(index.row());
        // A missing row or attribute gives -1, and the text is then left as it is.
        const int type = row ? row->FindAttr(QStringLiteral("PeriodType")) : -1;
        if (type >= 0 && row->AttrValue(type).AsInteger() != bptCustom)
            option->text.clear();
        return;
    }
    if (!field || field->DataType() != ftBoolean)
        return;
    // The check mark replaces the Boolean's text. Its state comes from the edit role, the value
    // itself rather than its display form.
    option->text.clear();
    option->features |= QStyleOptionViewItem::HasCheckIndicator;
    option->checkState = index.data(Qt::EditRole).toBool() ? Qt::Checked : Qt::Unchecked;
}

TfrmBudgetList::TfrmBudgetList(const TFormContext &context, QWidget *parent)
    : TfrmList(context, parent)
{
    setObjectName(QStringLiteral("frmBudgetList"));
    resize(900, 480);
    pnlFilter = new QFrame(pnlToolRow);
    pnlFilter->setObjectName(QStringLiteral("pnlFilter"));
    auto *layout = new QHBoxLayout(pnlFilter);
    layout->setContentsMargins(8, 0, 0, 0);
    lblPeriodType = new QLabel(KTr("Тип:"), pnlFilter);
    lblPeriodType->setObjectName(QStringLiteral("lblPeriodType"));
    edPeriodType = new TDBEditorFixedStates(pnlFilter);
    edPeriodType->setObjectName(QStringLiteral("edPeriodType"));
    edPeriodType->setMinimumWidth(130);
    lblPeriodType->setBuddy(edPeriodType);
    cbOnlyActual = new TDBEditorCheckBox(pnlFilter);
    cbOnlyActual->setObjectName(QStringLiteral("cbOnlyActual"));
    cbOnlyActual->setText(KTr("Только актуальные"));
    layout->addWidget(lblPeriodType);
    layout->addWidget(edPeriodType);
    layout->addWidget(cbOnlyActual);
    AddToolBarFilter(pnlFilter);
    // A view does not own its delegate in Qt; this one is freed as a child of the form.
    ugItems->setItemDelegate(new TBudgetListCellDelegate(this));
}

// The editors are child widgets, deleted by Qt's base destructor after TfrmList's own has run.
// They are detached here, while dsFilter still exists.
TfrmBudgetList::~TfrmBudgetList()
{
    edPeriodType->SetDataSource(nullptr);
    cbOnlyActual->SetDataSource(nullptr);
}

void TfrmBudgetList::InitForm()
{
    TfrmList::InitForm();
    edPeriodType->SetDataSource(dsFilter);
    edPeriodType->SetDataField(QStringLiteral("PeriodType"));
    // This text stands for the null period type, which the filter reads as no restriction.
    edPeriodType->SetNullValue(KTr("(Все)"));
    cbOnlyActual->SetDataSource(dsFilter);
    cbOnlyActual->SetDataField(QStringLiteral("OnlyActual"));
}

void TfrmBudgetList::AfterConstruction()
{
    TfrmList::AfterConstruction();
    InitFixedStatesByEnumType(edPeriodType, DataModule<TdmBudgetRegistry>()->retBudgetPeriodType.get());
}

// A form without a manager of its own falls back to the global one. An empty card id counts as not
// registered.
bool TfrmBudgetList::CardRegistered() const
{
    const TFormManager &manager = Manager() ? *Manager() : GetFormManager();
    return !GetCardFormId().isEmpty() && manager.FindRegInfo(GetCardFormId());
}

void TfrmBudgetList::UpdateActionState()
{
    // The base goes first, so that the disabling below has the last word.
    TfrmList::UpdateActionState();
    // Until the budget card is registered its commands would only fail.
    if (!CardRegistered())
        for (QAction *a : {aAdd, aCopy, aEdit})
            a->setEnabled(false);
}

// Covers calls that do not pass through the disabled actions; without a card the call does
// nothing.
void TfrmBudgetList::OpenCard(int mode)
{
    if (CardRegistered())
        TfrmList::OpenCard(mode);
}

namespace {
const TCoatedClassRegistrar<TBudgetListFilter> UVLBudgetListFilterRegistered;
const bool UVLBudgetListRegistered = [] {
    TListRegInfo reg;
    reg.Id = QStringLiteral("BudgetList");
    reg.FormClass = FormClassOf<TfrmBudgetList>();
    reg.ItemClass = TBudget::StoredClass();
    reg.CardFormId = QStringLiteral("BudgetCard");
    reg.DefaultColumnsOrder = QStringLiteral("Name;MoneyType;PeriodType;PeriodicityDays;EndDate;IncludeTransferFee;"
                                             "IncludeExchangeFee;Accounts;Organizations;UsersVL");
    reg.OrderBy = QStringLiteral("Name_mir");
    reg.RegisterWithPickLists(GetFormManager(), false, true);
    return true;
}();
} // namespace

#include "moc_UVLBudgetList.cpp"
