/*
 * Lets a user set one line's constraint and see its planned amounts before saving. Editors are
 * bound through datasets to a data object, while the constraint type and calendar option live in
 * the radio buttons. A click or a posted value edit leads to Recalculate, which presents the
 * card's current state to a private calculator as a budget line and stores the results as derived
 * values. DoOK validates the data, gets the target line from the derived class and writes the
 * constraint, calendar option and remarks to it.
 */
#include "UVLBudgetNodeChildCard.h"

#include "UDBEditorLookup.h"
#include "UKApplication.h"
#include "UKFormSettings.h"
#include "UKAttrInfoTypes.h"
#include "UKStorageException.h"
#include "UKKernelImages.h"
#include "UKRegistryBinding.h"
#include "UKStoredImage.h"
#include "UKRegistryTypes.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UKUtil.h"
#include "UVLBudgetRegistry.h"
#include "UVLRegistryTypes.h"
#include "UVLCardUtils.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

bool UVLBudgetNodeChildCardIs(const QString &name, const char *attr)
{
    return name.compare(QLatin1String(attr), Qt::CaseInsensitive) == 0;
}

// The element being edited as its card shows it.
class UVLBudgetNodeChildLineSource : public IBudgetLineSource
{
public:
    // Holds a plain pointer that does not keep the card alive, so a proxy must not be used once
    // its card is destroyed.
    explicit UVLBudgetNodeChildLineSource(TfrmBudgetNodeChildCard *card)
        : m_card(card)
    {
    }
    QString GetName() override { return QString(); }
    // The derived class supplies the key; the add card leaves it empty because its group does not
    // exist yet.
    QString GetKey() override
    {
        QString key;
        m_card->GetElementKey(key);
        return key;
    }
    TBudgetElementType GetElementType() override { return betNode; }
    TStoredImage GetImage() override { return TStoredImage(); }
    TBudget *GetBudget() override { return m_card->GetBudget(); }
    bool GetIsIncome() override { return false; }
    QString GetRemarks() override { return QString(); }
    // The setters of this proxy do nothing, so a calculation cannot change the card or the stored
    // line through it.
    void SetRemarks(const QString &) override {}
    QString GetTargetKey() override { return QString(); }
    TBudgetConstraintCalendar GetConstraintCalendar() override { return m_card->ChosenCalendar(); }
    void SetConstraintCalendar(TBudgetConstraintCalendar) override {}
    bool GetExcluded() override { return false; }
    void SetExcluded(bool) override {}
    void SetConstraint(TBudgetConstraintType, double) override {}
    void GetConstraint(TBudgetConstraintType &type, double &value) override
    {
        // The meaning of the value follows the type: an amount of 500 answers 500, a part of 25
        // percent answers 25, and the other types answer 0 even when the card shows a computed
        // sum.
        type = m_card->ChosenType();
        const TBudgetNodeChildData *d = m_card->Data();
        value = type == bctAmount ? d->ConstrValue : type == bctPart ? d->ConstrPercent : 0;
    }
    void GetChildren(TBudgetLineSourceArray &children) override { m_card->GetChildSources(children); }
    void GetParent(IBudgetLineSourcePtr &parent) override { m_card->GetParentSource(parent); }
    void Delete() override {}
    bool CanDelete() override { return false; }

private:
    TfrmBudgetNodeChildCard *m_card;
};

// The card's preview: the parent's value and the calendar sums come from the budget's calculator.
class UVLBudgetNodeChildCalculator : public TBudgetConstraintCalculator
{
public:
    explicit UVLBudgetNodeChildCalculator(TfrmBudgetNodeChildCard *card)
        : TBudgetConstraintCalculator(nullptr, nullptr, false)
        , m_card(card)
    {
    }
    // A null line stands for the parent of the line being edited, which is how Recalculate gets
    // the base for a percentage. Other lines go through the normal calculation.
    double GetPlannedValue(const IBudgetLineSourcePtr &line) override
    {
        if (line)
            return TBudgetConstraintCalculator::GetPlannedValue(line);
        IBudgetLineSourcePtr parent;
        m_card->GetParentSource(parent);
        IBudgetConstraintCalculatorPtr budget;
        m_card->GetBudgetCalculator(budget);
        if (!parent || !budget)
            return 0;
        TBudgetConstraintType type = bctNone;
        double value = 0;
        parent->GetConstraint(type, value);
        // A parent without an amount or part constraint counts as 0. A summary parent gets its
        // plan from its children, this line among them, so it offers no independent base for a
        // percentage.
        return type == bctAmount || type == bctPart ? budget->GetPlannedValue(parent) : 0;
    }
    double GetCalendarSum(const IBudgetLineSourcePtr &line) override
    {
        IBudgetConstraintCalculatorPtr budget;
        m_card->GetBudgetCalculator(budget);
        return budget ? budget->GetCalendarSum(line) : 0;
    }
    double GetCalendarTodaySum(const IBudgetLineSourcePtr &line) override
    {
        IBudgetConstraintCalculatorPtr budget;
        m_card->GetBudgetCalculator(budget);
        return budget ? budget->GetCalendarTodaySum(line) : 0;
    }

private:
    TfrmBudgetNodeChildCard *m_card;
};

} // namespace

// ---------------------------------------------------------------------------

TBudgetNodeChildData::TBudgetNodeChildData()
{
    // The numbers start as Null rather than 0, which lets DoOK tell a value that was not entered
    // from an entered zero.
    for (const char *name : {"ConstrCalValue", "ConstrPercent", "ConstrValue"})
        SetAttrNull(QLatin1String(name), true);
}

// Tunes the ConstrValue attribute and leaves the others as they are. The cast below relies on that
// field being published as a double.
void TBudgetNodeChildData::InitAttrInfo(TAttrInfo *info)
{
    if (!UVLBudgetNodeChildCardIs(info->Name, "ConstrValue"))
        return;
    auto *amount = static_cast<TFloatAttrInfo *>(info);
    // The same -2 digits are used in GetTotalConstrValue, so the amount and the total are rounded
    // alike.
    amount->Digits = -2;
    amount->RoundOnSet = true;
    amount->AddProcessProc([](TCoatedObject *obj, int, double &value, bool &isNull) {
        // Null passes, so the field can be emptied while editing; DoOK demands a value later.
        // Results set by Recalculate are not direct edits and skip the check, otherwise a computed
        // sum could raise an error the user cannot correct in this field.
        if (!isNull && obj && obj->IsDirectEdit())
            CheckBudgetPlanAmount(value);
    });
}

double TBudgetNodeChildData::GetTotalConstrValue() const
{
    double sum = 0;
    AddFloatRounded(sum, -2, IsAttrNull(QStringLiteral("ConstrCalValue")) ? 0 : ConstrCalValue);
    AddFloatRounded(sum, -2, IsAttrNull(QStringLiteral("ConstrValue")) ? 0 : ConstrValue);
    return sum;
}

bool TBudgetNodeChildData::IsCalcAttrNull(const QString &name) const
{
    if (UVLBudgetNodeChildCardIs(name, "TotalConstrValue"))
        return IsAttrNull(QStringLiteral("ConstrCalValue")) && IsAttrNull(QStringLiteral("ConstrValue"));
    return TCoatedObject::IsCalcAttrNull(name);
}

// The total is computed on reading and is not assigned anywhere, so a change of either part is
// passed on as a change of the total. Without this the bound total editor would not be told to
// show the new sum.
void TBudgetNodeChildData::AttrChanged(int index)
{
    TCoatedObject::AttrChanged(index);
    const QString name = AttrsInfo().Values.At(index)->Name;
    if (UVLBudgetNodeChildCardIs(name, "ConstrCalValue") || UVLBudgetNodeChildCardIs(name, "ConstrValue"))
        TCoatedObject::AttrChanged(FindAttr(QStringLiteral("TotalConstrValue")));
}

// The name and remarks do not enter the plan, so editing them starts no recalculation. The base
// handles the edit first.
void TBudgetNodeChildData::AttrEdited(int index)
{
    TCoatedObject::AttrEdited(index);
    const QString name = AttrsInfo().Values.At(index)->Name;
    if (OnValueEdited && !UVLBudgetNodeChildCardIs(name, "Name") && !UVLBudgetNodeChildCardIs(name, "Remarks"))
        OnValueEdited();
}

// ---------------------------------------------------------------------------

TfrmBudgetNodeChildCard::TfrmBudgetNodeChildCard(const TFormContext &context, QWidget *parent)
    : TfrmGenericMDIDlg(context, parent)
    , m_data(std::make_unique<TBudgetNodeChildData>())
{
    setObjectName(QStringLiteral("frmBudgetNodeChildCard"));
    codData = new TCoatedObjDataSet(this);
    // The dataset works on the object owned by m_data without owning it, which is why the
    // destructor closes it.
    codData->SetObject(m_data.get());
    dsData = new TDataSource(this);
    dsData->SetDataSet(codData);
    codBudget = new TCoatedObjDataSet(this);
    dsBudget = new TDataSource(this);
    dsBudget->SetDataSet(codBudget);

    QVBoxLayout *layout = ClientLayout();
    pnlClientLayout = layout;
    auto *top = new QFormLayout;
    edName = BindFieldEditor(new TDBEditorText(pnlClient), "edName", dsData, QStringLiteral("Name"));
    lblName = NewLabel(pnlClient, "lblName", KTr("Название:"), edName);
    top->addRow(lblName, edName);
    layout->addLayout(top);

    auto *groups = new QHBoxLayout;
    auto makeGroup = [this](const char *name, const QString &caption, const TRegistryEnumType &type,
                            QButtonGroup *&buttons) {
        auto *box = new QGroupBox(caption, pnlClient);
        box->setObjectName(QLatin1String(name));
        auto *v = new QVBoxLayout(box);
        buttons = new QButtonGroup(box);
        // The button id is the position in the registry enumeration, and ChosenType and
        // ChosenCalendar cast it straight to the enum. The registry order must therefore match the
        // enum values.
        for (int i = 0; i < type.Enums.Count(); ++i) {
            auto *b = new QRadioButton(type.Enums.GetEnum(i)->DisplayText, box);
            b->setObjectName(QStringLiteral("%1%2").arg(QLatin1String(name)).arg(i));
            buttons->addButton(b, i);
            v->addWidget(b);
        }
        v->addStretch(1);
        return box;
    };
    const auto *constraints = DataModule<TdmBudgetConstraintRegistry>();
    rgConstraintType = makeGroup("rgConstraintType", KTr(" Бюджетное ограничение "),
                                 *constraints->retBudgetConstraintType, bgConstraintType);
    rgConstraintCalendar = makeGroup("rgConstraintCalendar", KTr(" Использование календаря "),
                                     *constraints->retBudgetConstraintCalendar, bgConstraintCalendar);
    groups->addWidget(rgConstraintType, 1);
    groups->addWidget(rgConstraintCalendar, 1);
    layout->addLayout(groups);

    auto *values = new QFormLayout;
    const TRegistryItem *none = nullptr;
    // Label and editor share a frame, so UpdateControls can show or hide them together.
    pnlPercent = new QFrame(pnlClient);
    pnlPercent->setObjectName(QStringLiteral("pnlPercent"));
    auto *percentRow = new QHBoxLayout(pnlPercent);
    percentRow->setContentsMargins(0, 0, 0, 0);
    edConstrPercent = NewNumericEditor(pnlPercent, "edConstrPercent", dsData, QStringLiteral("ConstrPercent"), none);
    percentRow->addWidget(NewLabel(pnlPercent, "lblConstrPercent", KTr("Процент:"), edConstrPercent));
    percentRow->addWidget(edConstrPercent, 1);
    pnlValue = new QFrame(pnlClient);
    pnlValue->setObjectName(QStringLiteral("pnlValue"));
    auto *valueRow = new QHBoxLayout(pnlValue);
    valueRow->setContentsMargins(0, 0, 0, 0);
    edConstrValue = NewNumericEditor(pnlValue, "edConstrValue", dsData, QStringLiteral("ConstrValue"), none);
    valueRow->addWidget(NewLabel(pnlValue, "lblConstrValue", KTr("Сумма:"), edConstrValue));
    valueRow->addWidget(edConstrValue, 1);
    // The money type comes from the budget's dataset, not from the card's data, and it is hidden
    // together with the amount.
    edMoneyType = NewMoneyTypeView(pnlValue, "edMoneyType", dsBudget, QStringLiteral("MoneyType"));
    valueRow->addWidget(edMoneyType);
    edConstrCalValue =
        NewNumericEditor(pnlClient, "edConstrCalValue", dsData, QStringLiteral("ConstrCalValue"), none);
    SetComputedLook(edConstrCalValue, true);
    edConstrCalValue->SetShowButton(false);
    edTotalConstrValue =
        NewNumericEditor(pnlClient, "edTotalConstrValue", dsData, QStringLiteral("TotalConstrValue"), none);
    SetComputedLook(edTotalConstrValue, true);
    edTotalConstrValue->SetShowButton(false);
    edRemarks = BindFieldEditor(new TDBEditorText(pnlClient), "edRemarks", dsData, QStringLiteral("Remarks"));
    values->addRow(pnlPercent);
    values->addRow(pnlValue);
    values->addRow(NewLabel(pnlClient, "lblConstrCalValue", KTr("В календаре:"), edConstrCalValue), edConstrCalValue);
    values->addRow(NewLabel(pnlClient, "lblTotalConstrValue", KTr("Итого:"), edTotalConstrValue), edTotalConstrValue);
    values->addRow(NewLabel(pnlClient, "lblRemarks", KTr("Примечание:"), edRemarks), edRemarks);
    layout->addLayout(values);

    // The calculator must exist before the handlers below are connected, as they end in
    // Recalculate, which uses it.
    m_preview = std::make_shared<UVLBudgetNodeChildCalculator>(this);
    m_data->OnValueEdited = [this] { RunGuarded(nullptr, [this] { Recalculate(); }); };
    // A number entered for one type means something else under another, so both are cleared before
    // Refresh, which then fills in the computed amount for a summary or a part. The signal comes
    // from clicks and not from setChecked, so ChooseType leaves loaded values alone.
    connect(bgConstraintType, &QButtonGroup::idClicked, this, Guarded([this] {
                m_data->SetAttrNull(QStringLiteral("ConstrPercent"), true);
                m_data->SetAttrNull(QStringLiteral("ConstrValue"), true);
                Refresh();
            }));
    // The calendar option does not change what the entered numbers mean, so they are kept.
    connect(bgConstraintCalendar, &QButtonGroup::idClicked, this, Guarded([this] { Refresh(); }));
    if (const TStoredImage *icon = GetKernelImages().Find(TdmBudgetRegistry::siBudget16))
        setWindowIcon(ImageListIcon(icon));
}

// The data object is freed right after this body, while the datasets, being child objects, are
// destroyed later by the base class. They are closed here so that they do not go on using freed
// data, and the edit handler is dropped first so that closing cannot start a recalculation.
TfrmBudgetNodeChildCard::~TfrmBudgetNodeChildCard()
{
    m_data->OnValueEdited = nullptr;
    codData->Close();
    codBudget->Close();
}

TBudgetConstraintType TfrmBudgetNodeChildCard::ChosenType() const
{
    // With no button checked the id is -1, which becomes 0, the first enum value.
    return TBudgetConstraintType(qMax(0, bgConstraintType->checkedId()));
}

TBudgetConstraintCalendar TfrmBudgetNodeChildCard::ChosenCalendar() const
{
    return TBudgetConstraintCalendar(qMax(0, bgConstraintCalendar->checkedId()));
}

// Checks the button without clearing values or refreshing the card, so a caller that does this
// after AfterConstruction has to call Refresh itself. A type without a button leaves the choice
// unchanged.
void TfrmBudgetNodeChildCard::ChooseType(TBudgetConstraintType type)
{
    if (QAbstractButton *b = bgConstraintType->button(int(type)))
        b->setChecked(true);
}

void TfrmBudgetNodeChildCard::ChooseCalendar(TBudgetConstraintCalendar calendar)
{
    if (QAbstractButton *b = bgConstraintCalendar->button(int(calendar)))
        b->setChecked(true);
}

// Gives null when the first form parameter is not a calculator, so callers test the result before
// using it.
void TfrmBudgetNodeChildCard::GetBudgetCalculator(IBudgetConstraintCalculatorPtr &calculator)
{
    calculator = std::dynamic_pointer_cast<IBudgetConstraintCalculator>(GetParam(0).AsInterface());
}

// This setup calls IsNameEditable, GetBudget and other virtuals of the derived class, which cannot
// be reached from this class's constructor.
void TfrmBudgetNodeChildCard::AfterConstruction()
{
    TfrmGenericMDIDlg::AfterConstruction();
    if (IsNameEditable()) {
        QFont f = lblName->font();
        f.setBold(true);
        lblName->setFont(f);
    } else
        SetComputedLook(edName, true);
    const QString money = dmRegistryTypes()->rfMoney->GetDisplayFormat();
    // Opened before the formats are set, because they are assigned to the fields of the open
    // dataset.
    codData->Open();
    for (const char *name : {"ConstrValue", "ConstrCalValue", "TotalConstrValue"})
        codData->FieldByName(QLatin1String(name))->DisplayFormat = money;
    // 25 shows as 25 percent.
    codData->FieldByName(QStringLiteral("ConstrPercent"))->DisplayFormat =
        dmVLRegistryTypes()->Percentage->GetDisplayFormat();
    codBudget->SetObject(GetBudget());
    codBudget->Open();
    // The money type shows as its sign.
    ApplyRegistryToDataSetFields(codBudget, DataModule<TdmBudgetRegistry>()->riRepository.get());
    UpdateControls();
    Recalculate();
}

// Matches the controls to the chosen type. No constraint hides the amount; an amount makes it
// editable; a summary or a part shows it read-only as a computed result, and a part also shows the
// percentage.
void TfrmBudgetNodeChildCard::UpdateControls()
{
    const TBudgetConstraintType type = ChosenType();
    pnlValue->setVisible(type != bctNone);
    pnlPercent->setVisible(type == bctPart);
    edConstrValue->SetReadOnly(type != bctAmount);
    SetComputedLook(edConstrValue, type != bctAmount);
    edConstrValue->SetShowButton(type == bctAmount);
    IBudgetConstraintCalculatorPtr budget;
    GetBudgetCalculator(budget);
    IBudgetLineSourcePtr parent;
    GetParentSource(parent);
    // Without a calculator or a parent the calendar counts as used, so the inherited option reads
    // "Наследуется (Да)".
    const bool uses = !budget || !parent || budget->UsesCalendar(parent);
    bgConstraintCalendar->button(bccInherited)
        ->setText(Format(QStringLiteral("%s (%s)"), {KTr("Наследуется"), uses ? KTr("Да") : KTr("Нет")}));
}

void TfrmBudgetNodeChildCard::Recalculate()
{
    // Storing the derived values below may notify the card again; the flag ends such a nested call
    // at once.
    if (m_recalculating)
        return;
    m_recalculating = true;
    try {
        // The proxy reads the card at the moment it is asked, so the calculator sees the current
        // buttons and values, not a copy.
        const IBudgetLineSourcePtr proxy = std::make_shared<UVLBudgetNodeChildLineSource>(this);
        m_preview->SetRoot(proxy);
        const TBudgetConstraintType type = ChosenType();
        // A summary adds up the plans of the child lines, and a part is taken from the parent
        // through the null line, with a Null percentage counting as 0. For the remaining types
        // ConstrValue is left as it is, so a typed amount is not overwritten.
        if (type == bctSummary) {
            TBudgetLineSourceArray children;
            GetChildSources(children);
            m_data->SetDerivedAttrValue(QStringLiteral("ConstrValue"), m_preview->SumPlannedValues(children));
        } else if (type == bctPart)
            m_data->SetDerivedAttrValue(
                QStringLiteral("ConstrValue"),
                m_preview->GetPartValue(nullptr, m_data->IsAttrNull(QStringLiteral("ConstrPercent"))
                                                     ? 0
                                                     : m_data->ConstrPercent));
        // The calendar sum is refreshed for each type, and the total follows through AttrChanged.
        m_data->SetDerivedAttrValue(QStringLiteral("ConstrCalValue"), m_preview->GetCalendarSum(proxy));
    } catch (...) {
        // The flag is reset before the error goes on; otherwise one failed calculation would block
        // all later ones.
        m_recalculating = false;
        throw;
    }
    m_recalculating = false;
}

void TfrmBudgetNodeChildCard::Refresh()
{
    UpdateControls();
    Recalculate();
}

void TfrmBudgetNodeChildCard::DoOK()
{
    // Finishes a pending edit first, because the checks below read m_data and not the editors.
    codData->CheckBrowseMode();
    const TBudgetConstraintType type = ChosenType();
    if (type == bctAmount && m_data->IsAttrNull(QStringLiteral("ConstrValue")))
        throw EFieldRequired(QString(), m_data.get(), QStringLiteral("ConstrValue"));
    // An amount stored before plans were checked is refused here, at its field.
    if (type == bctAmount)
        try {
            CheckBudgetPlanAmount(m_data->ConstrValue);
        } catch (...) {
            // Puts the cursor in the amount field and passes the error on, so nothing is written
            // to the line.
            edConstrValue->setFocus(Qt::OtherFocusReason);
            throw;
        }
    if (type == bctPart && m_data->IsAttrNull(QStringLiteral("ConstrPercent")))
        throw EFieldRequired(QString(), m_data.get(), QStringLiteral("ConstrPercent"));
    // A name of spaces counts as empty, but the name is passed on as typed, without trimming. A
    // name that cannot be edited is not checked.
    if (IsNameEditable() && m_data->Name.trimmed().isEmpty())
        throw EFieldRequired(QString(), m_data.get(), QStringLiteral("Name"));
    IBudgetLineSourcePtr source;
    // Comes after all the checks because the add card creates its group here, and a later refusal
    // would leave a group without its constraint. The derived class must fill in source, which is
    // used right away.
    ApplyElement(m_data->Name, source);
    // Stores what was entered, not what was computed: a part of 25 percent saves 25 and not the
    // resulting amount, and a summary saves 0.
    source->SetConstraint(type, type == bctAmount ? m_data->ConstrValue : type == bctPart ? m_data->ConstrPercent : 0);
    source->SetConstraintCalendar(ChosenCalendar());
    source->SetRemarks(m_data->Remarks);
}

namespace {
// Size and position of both cards; the edit card adds its grid.
const bool UVLBudgetNodeChildCardAssociated =
    (AssociateFormSettings<TfrmBudgetNodeChildCard, TUniqueFormSizePosSettings>(), true);
} // namespace

#include "moc_UVLBudgetNodeChildCard.cpp"
