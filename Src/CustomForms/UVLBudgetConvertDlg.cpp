/*
 * Works out a coefficient that carries a budget's fixed amounts over to another period length or
 * currency, then scales and rounds those amounts. The editors write into a TBudgetConversion
 * through a dataset; its change callback leads to ConversionChanged, which recomputes the
 * coefficient and writes it back into the same object, with m_updating keeping that write from
 * starting another round. InitForm has to create the conversion and attach the budget's data
 * before AfterConstruction fills and opens them. DoOK checks the fields the chosen kind needs,
 * applies the conversion to the card's budget and then tells the card.
 */
#include "UVLBudgetConvertDlg.h"

#include "UDBEditorFixedStates.h"
#include "UKApplication.h"
#include "UKCoatedDataSet.h"
#include "UKException.h"
#include "UKRegistryBinding.h"
#include "UKStorageException.h"
#include "UKTranslate.h"
#include "UKUtil.h"
#include "UVLBudgetRegistry.h"
#include "UVLCardUtils.h"
#include "UVLMoneyTypeRateGetter.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <cmath>

namespace {

// Attribute names are matched without regard to case.
bool UVLBudgetConvertDlgIs(const QString &name, const char *expected)
{
    return name.compare(QLatin1String(expected), Qt::CaseInsensitive) == 0;
}

// A twelfth of 365.25, so the lengths agree with each other: a quarter is 91.3125 days, and four
// quarters or twelve months make exactly one year.
const double UVLBudgetConvertDlgMonthDays = 30.4375;
const double UVLBudgetConvertDlgYearDays = 365.25;

} // namespace

// The base class handles the change first, then the listener gets the attribute's name, looked up
// by its index. With no listener set, as during the dialog's start and teardown, the change passes
// unreported.
void TBudgetConversion::AttrChanged(int index)
{
    TCoatedObject::AttrChanged(index);
    if (OnAttrChanged)
        OnAttrChanged(AttrsInfo().Values.At(index)->Name);
}

// Only a custom period reads periodicityDays. An unknown type yields 0, which BudgetConversionCoef
// must not divide by.
double BudgetPeriodApproxDays(qint32 periodType, double periodicityDays)
{
    switch (periodType) {
    case bptDay: return 1;
    case bptWeek: return 7;
    case bptMonth: return UVLBudgetConvertDlgMonthDays;
    case bptQuarter: return 3 * UVLBudgetConvertDlgMonthDays;
    case bptYear: return UVLBudgetConvertDlgYearDays;
    case bptCustom: return periodicityDays;
    default: return 0;
    }
}

// The factor is the new length over the old one: a monthly budget turned into a quarterly one gets
// 91.3125 / 30.4375 = 3, and into a weekly one 7 / 30.4375, about 0.23. While either side is still
// incomplete the answer is 1, which leaves amounts unscaled apart from rounding.
double BudgetConversionCoef(const TBudget &budget, const TBudgetConversion &conversion, TBudgetConversionKind kind,
                            const TVariant &days)
{
    if (kind == bckPeriodType) {
        const bool budgetNull = budget.IsAttrNull(QStringLiteral("PeriodType"))
                                || (budget.PeriodType == bptCustom && budget.IsAttrNull(QStringLiteral("PeriodicityDays")));
        // Null and empty text both count as 0 days, and a custom conversion of 0 days then falls
        // under the incomplete cases that answer 1.
        const double d = days.IsNullOrEmpty() ? 0 : days.AsDouble();
        if (budgetNull || conversion.IsAttrNull(QStringLiteral("PeriodType"))
            || (conversion.PeriodType == bptCustom && d == 0))
            return 1;
        const double from = BudgetPeriodApproxDays(budget.PeriodType, budget.PeriodicityDays);
        // A source length of 0, from a custom budget of 0 days or an unknown type, yields 0
        // instead of a division by zero.
        return from == 0 ? 0 : BudgetPeriodApproxDays(conversion.PeriodType, d) / from;
    }
    if (kind == bckMoneyType) {
        if (budget.IsAttrNull(QStringLiteral("MoneyType")) || conversion.IsAttrNull(QStringLiteral("MoneyType")))
            return 1;
        try {
            return GetTodayMoneyTypeRate(budget.MoneyType, conversion.MoneyType);
        } catch (...) {
            return 1; // never shown: the user may type a coefficient instead
        }
    }
    // For a custom conversion the coefficient is the one typed by the user, handed back as it is.
    return conversion.ConversionCoef;
}

// Counts in whole cents so that the halves are exact. With a step of 10 (1000 cents), 1234.56 is
// 123456 cents: quotient 123, remainder 456, and as 912 is below 1000 the result is 1230. For
// 1235.00 the remainder is 500, twice that reaches 1000, and the result is 1240.
double RoundBudgetAmount(double value, double step)
{
    // A positive step under half a cent, such as 0.004, becomes 0 cents and is refused like a
    // negative one; it would otherwise be a zero divisor below.
    const qint64 stepCents = std::llround(step * 100);
    if (!(step > 0) || stepCents < 1)
        throw EKernel(KTr("Значение округления должно быть положительным"));
    // Whole cents first, with the tolerance that finds the halves a binary fraction hides (1.005).
    const qint64 cents = std::llround(RoundToDigits(value, -2) * 100);
    qint64 q = cents / stepCents;
    // The remainder takes the sign of the amount, hence the absolute value in the test and the
    // signed correction of the quotient: -1235.00 with a step of 10 gives -123 and -500, then
    // -124, so -1240.
    const qint64 r = cents % stepCents;
    if (2 * std::llabs(r) >= stepCents)
        q += cents < 0 ? -1 : 1;
    return double(q * stepCents) / 100;
}

// Works directly on the budget passed in. Constraints of other types than bctAmount keep their
// values. An unusable step throws at the first fixed amount, before any amount has changed and
// before the period or money type is touched.
void ApplyBudgetConversion(TBudget &budget, const TBudgetConversion &conversion, TBudgetConversionKind kind)
{
    const double coef = conversion.ConversionCoef;
    const double step = conversion.RoundValue.ToDouble();
    TBudgetConstraints *constraints = budget.Constraints.get();
    constraints->BeginUpdate();
    try {
        for (int i = 0; i < constraints->Count(); ++i) {
            TBudgetConstraint *c = constraints->GetConstraint(i);
            if (c->ConstraintType == bctAmount)
                c->SetAttrValue(QStringLiteral("ConstrValue"), RoundBudgetAmount(c->ConstrValue * coef, step));
        }
    } catch (...) {
        // Pairs the BeginUpdate on the failing path too, so that an exception cannot leave the
        // collection in its update state.
        constraints->EndUpdate();
        throw;
    }
    constraints->EndUpdate();
    // The new type is taken over only after the amounts are scaled. A custom conversion matches
    // neither branch and leaves both the period and the money type alone.
    if (kind == bckPeriodType) {
        budget.SetAttrValue(QStringLiteral("PeriodType"), conversion.PeriodType);
        // The unique index compares the length: a budget that is not custom keeps 0, as new ones do.
        budget.SetAttrValue(QStringLiteral("PeriodicityDays"),
                            conversion.PeriodType == bptCustom ? conversion.GetAttrValue(QStringLiteral("PeriodicityDays"))
                                                               : TVariant(0));
    } else if (kind == bckMoneyType) {
        budget.SetAttrValue(QStringLiteral("MoneyType"), conversion.MoneyType);
    }
}

// ---------------------------------------------------------------------------
// The dialog

TfrmBudgetConvertDlg::TfrmBudgetConvertDlg(const TFormContext &context, QWidget *parent)
    : TfrmGenericMDIDlg(context, parent)
{
    // Builds the controls and binds them to data sources that have no open data yet. m_conversion
    // is still null here, since InitForm creates it, so nothing in the constructor may read it.
    setObjectName(QStringLiteral("frmBudgetConvertDlg"));
    setWindowTitle(KTr("Преобразование бюджета"));
    btnOK->setText(KTr("Преобразовать"));
    codConversion = new TCoatedObjDataSet(this);
    codConversion->setObjectName(QStringLiteral("codConversion"));
    dsConversion = new TDataSource(this);
    dsConversion->setObjectName(QStringLiteral("dsConversion"));
    dsConversion->SetDataSet(codConversion);
    dsBudget = new TDataSource(this);
    dsBudget->setObjectName(QStringLiteral("dsBudget"));

    QWidget *client = ClientLayout()->parentWidget();
    auto named = [](auto *w, const char *name) {
        w->setObjectName(QLatin1String(name));
        return w;
    };
    auto *top = new QGridLayout();
    edBudget = BindFieldEditor(new TDBEditorText(client), "edBudget", dsBudget, QStringLiteral("Name"));
    edBudget->SetReadOnly(true);
    edBudget->SetShowButton(false);
    lblBudget = NewLabel(client, "lblBudget", KTr("Бюджет:"), edBudget);
    top->addWidget(lblBudget, 0, 0);
    top->addWidget(edBudget, 0, 1);
    ClientLayout()->addLayout(top);

    gbConversionType = named(new QGroupBox(KTr(" Тип преобразования "), client), "gbConversionType");
    auto *g = new QGridLayout(gbConversionType);
    rbChangePeriodType = named(new QRadioButton(KTr("Смена типа бюджета"), gbConversionType), "rbChangePeriodType");
    // Checked before the toggled handlers are connected, as they would read the conversion object,
    // which does not exist yet.
    rbChangePeriodType->setChecked(true);
    edPeriodType = NewStatesEditor(gbConversionType, "edPeriodType", dsConversion, QStringLiteral("PeriodType"));
    lblPeriodType = NewLabel(gbConversionType, "lblPeriodType", KTr("Тип бюджета:"), edPeriodType);
    edPeriodicityDays = static_cast<TDBEditorNumeric *>(
        BindFieldEditor(new TDBEditorNumeric(gbConversionType), "edPeriodicityDays", dsConversion,
                        QStringLiteral("PeriodicityDays")));
    lblPeriodicityDays = NewLabel(gbConversionType, "lblPeriodicityDays", KTr("По"), edPeriodicityDays);
    lblDays = NewLabel(gbConversionType, "lblDays", KTr("дней"));
    rbChangeMoneyType = named(new QRadioButton(KTr("Смена валюты бюджета"), gbConversionType), "rbChangeMoneyType");
    edMoneyType = BindFieldEditor(new TDBEditorLookup(gbConversionType), "edMoneyType", dsConversion,
                                  QStringLiteral("MoneyType"));
    lblMoneyType = NewLabel(gbConversionType, "lblMoneyType", KTr("Валюта:"), edMoneyType);
    rbCustomConversion = named(new QRadioButton(KTr("Произвольно"), gbConversionType), "rbCustomConversion");
    g->addWidget(rbChangePeriodType, 0, 0, 1, 4);
    g->addWidget(lblPeriodType, 1, 0);
    g->addWidget(edPeriodType, 1, 1);
    g->addWidget(lblPeriodicityDays, 1, 2);
    g->addWidget(edPeriodicityDays, 1, 3);
    g->addWidget(lblDays, 1, 4);
    g->addWidget(rbChangeMoneyType, 2, 0, 1, 4);
    g->addWidget(lblMoneyType, 3, 0);
    g->addWidget(edMoneyType, 3, 1);
    g->addWidget(rbCustomConversion, 4, 0, 1, 4);
    ClientLayout()->addWidget(gbConversionType);

    auto *coef = new QGridLayout();
    edConversionCoef = static_cast<TDBEditorNumeric *>(BindFieldEditor(
        new TDBEditorNumeric(client), "edConversionCoef", dsConversion, QStringLiteral("ConversionCoef")));
    edConversionCoef->SetDisplayFormat(QStringLiteral("0.0000"));
    lblConversionCoef = NewLabel(client, "lblConversionCoef", KTr("Коэффициент:"), edConversionCoef);
    coef->addWidget(lblConversionCoef, 0, 0);
    coef->addWidget(edConversionCoef, 0, 1);
    ClientLayout()->addLayout(coef);

    gbRound = named(new QGroupBox(KTr(" Округление "), client), "gbRound");
    auto *r = new QGridLayout(gbRound);
    // The number beside each caption is a power of ten, which UpdateRounding turns into the step:
    // -2 means 0.01 and 3 means 1000.
    const QList<QPair<const char *, int>> rounds{{"Без округления", -2}, {"До десятых долей", -1}, {"До единиц", 0},
                                                 {"До десятков", 1},     {"До сотен", 2},          {"До тысяч", 3}};
    for (const auto &[text, tag] : rounds) {
        auto *b = new QRadioButton(KTr(text), gbRound);
        // Adding 2 keeps a minus sign out of the object names, which run from rbRound0 to
        // rbRound5.
        b->setObjectName(QStringLiteral("rbRound%1").arg(tag + 2));
        b->setProperty("tag", tag);
        // Fills the grid column by column, three to a column: the button for tens is the fourth,
        // index 3, and so lands in row 0 of column 1. Row 3 stays free for the custom step.
        r->addWidget(b, int(RoundButtons.size()) % 3, int(RoundButtons.size()) / 3);
        RoundButtons << b;
    }
    RoundButtons.first()->setChecked(true);
    rbRoundCustom = named(new QRadioButton(KTr("Произвольно"), gbRound), "rbRoundCustom");
    edRoundValue = static_cast<TDBEditorNumeric *>(
        BindFieldEditor(new TDBEditorNumeric(gbRound), "edRoundValue", dsConversion, QStringLiteral("RoundValue")));
    lblRoundValue = NewLabel(gbRound, "lblRoundValue", KTr("Величина:"), edRoundValue);
    r->addWidget(rbRoundCustom, 3, 0);
    r->addWidget(lblRoundValue, 3, 1);
    r->addWidget(edRoundValue, 3, 2);
    ClientLayout()->addWidget(gbRound);
    ClientLayout()->addStretch();

    for (QRadioButton *b : {rbChangePeriodType, rbChangeMoneyType, rbCustomConversion})
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            // Switching from one radio button to another emits toggled for both, so only the one
            // turned on does the work.
            if (on)
                RunGuarded(nullptr, [this] {
                    UpdateEditors();
                    UpdateCoef(m_conversion->GetAttrValue(QStringLiteral("PeriodicityDays")));
                });
        });
    for (QRadioButton *b : RoundButtons + QList<QRadioButton *>{rbRoundCustom})
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                RunGuarded(nullptr, [this] { UpdateRounding(); });
        });
    // The coefficient follows a whole number while it is being typed.
    connect(edPeriodicityDays, &QLineEdit::textEdited, this, [this](const QString &text) {
        // Text that is empty or no whole number leaves the last coefficient in place. The parsed
        // days go straight to UpdateCoef, without being read back from the conversion.
        bool ok = false;
        const int days = text.trimmed().toInt(&ok);
        if (ok)
            RunGuarded(nullptr, [this, days] { UpdateCoef(days); });
    });
    resize(420, 420);
}

// The link goes first, so its callback cannot run while dsBudget is being detached. The datasets
// are child objects and outlive the members, so they must be closed here, while m_conversion still
// exists. The null test covers a dialog whose InitForm threw before creating it.
TfrmBudgetConvertDlg::~TfrmBudgetConvertDlg()
{
    m_budgetLink.reset();
    dsBudget->SetDataSet(nullptr);
    if (m_ownBudgetData)
        m_ownBudgetData->Close();
    codConversion->Close();
    if (m_conversion)
        m_conversion->OnAttrChanged = nullptr;
}

// Gives null when the owner form does not implement the interface. InitForm refuses to go on in
// that case, and the later methods rely on it.
IBudgetConvertOwner *TfrmBudgetConvertDlg::Owner() const
{
    return dynamic_cast<IBudgetConvertOwner *>(OwnerForm());
}

// Period type is the fallback answer, in line with the button checked at construction.
TBudgetConversionKind TfrmBudgetConvertDlg::Kind() const
{
    if (rbChangeMoneyType->isChecked())
        return bckMoneyType;
    if (rbCustomConversion->isChecked())
        return bckCustom;
    return bckPeriodType;
}

void TfrmBudgetConvertDlg::InitForm()
{
    TfrmGenericMDIDlg::InitForm();
    if (!Owner())
        throw EKernel(QStringLiteral("TfrmBudgetConvertDlg: the owner is no budget card"));
    m_conversion = std::make_unique<TBudgetConversion>();
    // When the card offers a data source, the dialog shares its dataset, so both look at the same
    // record. Otherwise the dialog opens a dataset of its own over the budget object, and
    // m_ownBudgetData records that it is the one to close it.
    if (TDataSource *source = Owner()->GetBudgetDataSource()) {
        dsBudget->SetDataSet(source->DataSet());
    } else {
        m_ownBudgetData = new TCoatedObjDataSet(this);
        m_ownBudgetData->setObjectName(QStringLiteral("codBudget"));
        m_ownBudgetData->SetObject(Owner()->GetConvertedBudget());
        m_ownBudgetData->Open();
        dsBudget->SetDataSet(m_ownBudgetData);
    }
}

// The order matters: the budget's values are copied in before the dataset opens over the
// conversion, and the change callback is set only after that, so the start-up steps do not set off
// recomputing. The three updates at the end then bring the controls and the coefficient into line
// once.
void TfrmBudgetConvertDlg::AfterConstruction()
{
    TfrmGenericMDIDlg::AfterConstruction();
    TBudget *budget = Owner()->GetConvertedBudget();
    m_updating = true;
    // Starting from the budget's own values means that a monthly budget opens with 30.4375 /
    // 30.4375, a coefficient of 1, until the user picks something else.
    for (const char *name : {"PeriodType", "PeriodicityDays", "MoneyType"})
        m_conversion->SetAttrValue(QLatin1String(name), budget->GetAttrValue(QLatin1String(name)));
    m_updating = false;
    edPeriodType->UpdateStates([](TDBEditorStates &states) {
        const TRegistryEnums &enums = DataModule<TdmBudgetRegistry>()->retBudgetPeriodType->Enums;
        for (int i = 0; i < enums.Count(); ++i)
            states.AddState(enums.GetEnum(i)->FieldValue(), enums.GetEnum(i)->DisplayText);
    });
    codConversion->SetObject(m_conversion.get());
    codConversion->Open();
    if (TRegistryItem *item = GetRegistryItemOfClass(TBudget::StoredClass()))
        SetLookupList(edMoneyType, item);
    m_conversion->OnAttrChanged = [this](const QString &name) { ConversionChanged(name); };
    m_budgetLink = std::make_unique<TEventDataLink>();
    // The field is ignored: whichever one changed, the period or currency converted from may be
    // different now, so the coefficient is worked out afresh.
    m_budgetLink->OnRecordChanged = [this](TField *) {
        RunGuarded(nullptr, [this] { UpdateCoef(m_conversion->GetAttrValue(QStringLiteral("PeriodicityDays"))); });
    };
    m_budgetLink->SetDataSource(dsBudget);
    UpdateEditors();
    UpdateRounding();
    UpdateCoef(m_conversion->GetAttrValue(QStringLiteral("PeriodicityDays")));
}

// Reacts to the attributes the coefficient depends on. Others, such as RoundValue or a typed
// ConversionCoef, need no follow-up.
void TfrmBudgetConvertDlg::ConversionChanged(const QString &name)
{
    // Writes made by the dialog itself end here; without this test, clearing the days below would
    // recompute the coefficient twice.
    if (m_updating)
        return;
    if (UVLBudgetConvertDlgIs(name, "PeriodType")) {
        // Leaving the custom type clears its days. On a return to custom the coefficient is
        // therefore 1 until days are entered, and DoOK insists on having them.
        if (m_conversion->PeriodType != bptCustom) {
            m_updating = true;
            m_conversion->SetAttrValue(QStringLiteral("PeriodicityDays"), TVariant::Null());
            m_updating = false;
        }
        UpdateEditors();
        UpdateCoef(m_conversion->GetAttrValue(QStringLiteral("PeriodicityDays")));
    } else if (UVLBudgetConvertDlgIs(name, "PeriodicityDays") || UVLBudgetConvertDlgIs(name, "MoneyType")) {
        UpdateCoef(m_conversion->GetAttrValue(QStringLiteral("PeriodicityDays")));
    }
}

void TfrmBudgetConvertDlg::UpdateCoef(const TVariant &days)
{
    const TBudgetConversionKind kind = Kind();
    // A coefficient typed for a custom conversion must not be overwritten.
    if (kind == bckCustom || !m_conversion)
        return;
    const double coef = BudgetConversionCoef(*Owner()->GetConvertedBudget(), *m_conversion, kind, days);
    m_updating = true;
    m_conversion->SetAttrValue(QStringLiteral("ConversionCoef"), coef);
    m_updating = false;
}

// Only the editors of the chosen kind are open for input; the coefficient can be typed just for a
// custom conversion and is otherwise a computed display. The days also need a period type that is
// both set and custom.
void TfrmBudgetConvertDlg::UpdateEditors()
{
    const TBudgetConversionKind kind = Kind();
    edPeriodType->setEnabled(kind == bckPeriodType);
    edMoneyType->setEnabled(kind == bckMoneyType);
    edConversionCoef->setEnabled(kind == bckCustom);
    edPeriodicityDays->setEnabled(kind == bckPeriodType && m_conversion && m_conversion->PeriodType == bptCustom
                                  && !m_conversion->IsAttrNull(QStringLiteral("PeriodType")));
}

// Choosing the custom step leaves RoundValue as the last preset set it, so the user edits on from
// there. A preset writes its power of ten: tag 1 gives a step of 10.
void TfrmBudgetConvertDlg::UpdateRounding()
{
    edRoundValue->setEnabled(rbRoundCustom->isChecked());
    if (rbRoundCustom->isChecked() || !m_conversion)
        return;
    for (QRadioButton *b : std::as_const(RoundButtons))
        if (b->isChecked())
            m_conversion->SetAttrValue(QStringLiteral("RoundValue"), std::pow(10.0, b->property("tag").toInt()));
}

// Everything that can be missing is checked before the budget is touched, so a required field left
// empty throws with the budget unchanged.
void TfrmBudgetConvertDlg::DoOK()
{
    // Takes the focus off the current editor before the dataset state is tested, so that whatever
    // the editor commits on losing focus is posted too.
    btnOK->setFocus(Qt::OtherFocusReason);
    if (codConversion->State() != TDataSetState::dsBrowse)
        codConversion->Post();
    const TBudgetConversionKind kind = Kind();
    QStringList required;
    if (kind == bckPeriodType) {
        required << QStringLiteral("PeriodType");
        if (m_conversion->PeriodType == bptCustom)
            required << QStringLiteral("PeriodicityDays");
    } else if (kind == bckMoneyType) {
        required << QStringLiteral("MoneyType");
    } else {
        required << QStringLiteral("ConversionCoef");
    }
    if (rbRoundCustom->isChecked())
        required << QStringLiteral("RoundValue");
    for (const QString &name : std::as_const(required))
        if (m_conversion->IsAttrNull(name))
            throw EFieldRequired(QString(), m_conversion.get(), name);
    // The budget has to be changed before the card is told, because the card recomputes its lines
    // from it.
    ApplyBudgetConversion(*Owner()->GetConvertedBudget(), *m_conversion, kind);
    Owner()->BudgetConverted();
}

namespace {
// The constant exists for its initializer, which registers the form class under its Id during
// static initialization, before any code asks for it by that name.
const bool UVLBudgetConvertDlgRegistered = [] {
    TRegInfo info;
    info.Id = QStringLiteral("BudgetConvertDlg");
    info.FormClass = FormClassOf<TfrmBudgetConvertDlg>();
    info.Register();
    return true;
}();
} // namespace

#include "moc_UVLBudgetConvertDlg.cpp"
