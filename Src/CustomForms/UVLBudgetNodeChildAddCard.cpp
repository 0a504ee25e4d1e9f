/*
 * Creates a new budget group under a parent line, reusing the base card for editing, preview and
 * checks. The opener passes the calculator and the parent line as form parameters; the parent
 * supplies the budget and, through its node-creating interface, the new group. The base card's OK
 * step calls ApplyElement and then writes the constraint to the line it returns.
 */
#include "UVLBudgetNodeChildAddCard.h"

#include "UKTranslate.h"
#include "UKUtil.h"

#include <QButtonGroup>
#include <QPushButton>

TfrmBudgetNodeChildAddCard::TfrmBudgetNodeChildAddCard(const TFormContext &context, QWidget *parent)
    : TfrmBudgetNodeChildCard(context, parent)
{
    setObjectName(QStringLiteral("frmBudgetNodeChildAddCard"));
    setWindowTitle(KTr("Добавление бюджетной группы"));
    btnOK->setText(KTr("Добавить"));
    // Set before AfterConstruction, whose first UpdateControls and Recalculate read the checked
    // buttons.
    ChooseType(bctSummary);
    ChooseCalendar(bccInherited);
}

void TfrmBudgetNodeChildAddCard::AfterConstruction()
{
    TfrmBudgetNodeChildCard::AfterConstruction();
    // Not resizable.
    setMinimumSize(sizeHint());
    setMaximumSize(minimumSize());
}

void TfrmBudgetNodeChildAddCard::GetParentSource(IBudgetLineSourcePtr &source)
{
    source = std::dynamic_pointer_cast<IBudgetLineSource>(GetParam(1).AsInterface());
}

TBudget *TfrmBudgetNodeChildAddCard::GetBudget()
{
    IBudgetLineSourcePtr parent;
    GetParentSource(parent);
    return parent ? parent->GetBudget() : nullptr;
}

void TfrmBudgetNodeChildAddCard::ApplyElement(const QString &name, IBudgetLineSourcePtr &source)
{
    IBudgetLineSourcePtr parent;
    GetParentSource(parent);
    if (!m_create)
        m_create = std::dynamic_pointer_cast<IBudgetNodeCreate>(parent);
    // The cast gives null for a missing parent or one that cannot create nodes, and both stop
    // here.
    KernelAssert(m_create != nullptr, QStringLiteral("The line takes no new budget groups"));
    m_create->CreateNode(name, source);
}

TfrmUnique *OpenBudgetNodeChildAddCard(const IBudgetConstraintCalculatorPtr &calculator,
                                       const IBudgetLineSourcePtr &parentSource, TfrmUnique *owner,
                                       TFormManager &manager)
{
    TfrmUnique *form = nullptr;
    // Parameter order matters: GetBudgetCalculator reads index 0 and GetParentSource index 1.
    manager.OpenForm(QStringLiteral("BudgetNodeChildAddCard"), QString(), owner, &form,
                     {TVariant(IInterfacePtr(calculator)), TVariant(IInterfacePtr(parentSource))}, true);
    return form;
}

namespace {
const bool UVLBudgetNodeChildAddCardRegistered = [] {
    TRegInfo info;
    info.Id = QStringLiteral("BudgetNodeChildAddCard");
    info.FormClass = FormClassOf<TfrmBudgetNodeChildAddCard>();
    info.Register();
    return true;
}();
} // namespace

#include "moc_UVLBudgetNodeChildAddCard.cpp"
