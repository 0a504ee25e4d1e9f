/*
 * Lists the rate sources with the add and copy actions switched off. InitForm hides both actions
 * once. UpdateActionState disables them again on every call, after the base has set its own state.
 */
#include "UVLMoneyTypeRateSourceList.h"

#include "UVLMoneyTypeRateSource.h"

TfrmMoneyTypeRateSourceList::TfrmMoneyTypeRateSourceList(const TFormContext &context, QWidget *parent)
    : TfrmList(context, parent)
{
    setObjectName(QStringLiteral("frmMoneyTypeRateSourceList"));
}

void TfrmMoneyTypeRateSourceList::InitForm()
{
    TfrmList::InitForm();
    aAdd->setVisible(false);
    aCopy->setVisible(false);
}

void TfrmMoneyTypeRateSourceList::UpdateActionState()
{
    // The base must go first: whatever state it gives the two actions is then overwritten below.
    // In the other order it could enable them again.
    TfrmList::UpdateActionState();
    // Hidden is not enough: their shortcuts must not reach them either.
    aAdd->setEnabled(false);
    aCopy->setEnabled(false);
}

void RegisterMoneyTypeRateSourceList(TFormManager &manager)
{
    TListRegInfo reg;
    reg.Id = QStringLiteral("MoneyTypeRateSourceList");
    reg.FormClass = FormClassOf<TfrmMoneyTypeRateSourceList>();
    reg.ItemClass = TMoneyTypeRateSource::StoredClass();
    reg.CardFormId = QStringLiteral("MoneyTypeRateSourceCard");
    reg.DefaultColumnsOrder = QStringLiteral("Name;Code;LastUpdated;UpdateKind;UpdateInterval");
    reg.OrderBy = QStringLiteral("Name_mir");
    reg.Register(manager);
}

namespace {
const bool UVLMoneyTypeRateSourceListRegistered = (RegisterMoneyTypeRateSourceList(GetFormManager()), true);
} // namespace

#include "moc_UVLMoneyTypeRateSourceList.cpp"
