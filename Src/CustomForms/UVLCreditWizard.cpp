/*
 * Asks for the details of a new loan on four pages and hands the answers to a credit card form.
 * The constructor builds the pages and binds their editors to one data set; InitForm then creates
 * the credit, and AfterConstruction fills in defaults and opens the data set on it. Next posts and
 * checks the current page before moving on or finishing, while Back moves without a check. The
 * payment kind held in m_kind steers both the terms page and the point where the questions end.
 * The subclasses supply the texts, the credit object and the id of the card.
 */
#include "UVLCreditWizard.h"

#include "UDBDateEdit.h"
#include "UDBEditorFixedStates.h"
#include "UKApplication.h"
#include "UKBalloonHint.h"
#include "UKCard.h"
#include "UKDBEditorLookupPick.h"
#include "UKGUIUtils.h"
#include "UKKernelImages.h"
#include "UKRegistryBinding.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UVLCardUtils.h"
#include "UVLCreditCard.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// One choice on the payment kind page. The texts are kept untranslated and go through KTr when the
// page is built.
struct TUVLCreditWizardKind
{
    const char *Caption;
    const char *Explanation;
    // Written as it stands to the credit's InterestType attribute by SetPaymentKind.
    qint32 InterestType;
};

// The position of a row is the kind number used as button id, as m_kind and in the comparisons
// with 0 and UVLCreditWizardCustomKind, so rows can't be reordered freely. Rows 0, 1 and 5 share
// itAnnuity, which means the kind can't be read back from the interest type: row 0 differs by its
// ptOnce periodicity and row 5 by having AutoBuildPayments off.
const TUVLCreditWizardKind UVLCreditWizardKinds[] = {
    {"Разовый платеж", "Вся сумма возвращается одним платежом в конце срока", itAnnuity},
    {"Аннуитетные платежи", "Вся сумма возвращается в течение периода равными платежами", itAnnuity},
    {"Дифференцированные платежи",
     "Вся сумма возвращается в течение периода разными платежами, уменьшающимися со временем, где выплата "
     "основного долга постоянна",
     itDifferential},
    {"Капитализация процентов",
     "Сумма долга увеличивается на величину начисленных процентов.Погашение производится одним платежом в конце "
     "срока. Часто используется в банковских вкладах",
     itDebtIncrease},
    {"Выплата процентов",
     "В течение периода выплачиваются только проценты. Погашение долга производится одним платежом в конце срока. "
     "Часто используется в банковских вкладах",
     itPercentsOnly},
    {"Произвольный график платежей",
     "График платежей задается пользователем вручную. Используется, когда дата и способ погашения не определены",
     itAnnuity},
};
// Index of the last row above. This kind turns automatic payments off and ends the wizard after
// the second page, so it has to follow the row if the table changes.
constexpr int UVLCreditWizardCustomKind = 5;

// Makes a grey, wrapping label without text. Callers set the text later, since the hints of the
// first page come from virtual methods that the constructor can't use.
QLabel *UVLCreditWizardHint(QWidget *parent, const char *name)
{
    auto *l = NewLabel(parent, name, QString());
    l->setWordWrap(true);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, QColor(Qt::darkGray));
    l->setPalette(p);
    return l;
}

// These radio buttons aren't bound to a data field; what a choice means is carried out by the
// click handlers connected in the constructor.
QRadioButton *UVLCreditWizardRadio(QWidget *parent, const char *name, const QString &text)
{
    auto *r = new QRadioButton(text, parent);
    r->setObjectName(QLatin1String(name));
    return r;
}

} // namespace

// Called for the controls met during the walk. It stops the walk at the first control whose
// attribute is Null and leaves m_failed unset when there is none. isVisible() is false for
// everything in a window that isn't shown, so the check finds something only while the wizard is
// on screen.
void TFieldSetChecker::EnterControl(QWidget *control, bool &descend, bool &cont)
{
    // Clearing descend skips the children too, so a hidden or disabled container hides its editors
    // from the check.
    if (!control->isEnabled() || !control->isVisible()) {
        descend = false;
        return;
    }
    // Qt property names are case sensitive, and both spellings are tried. A read-only control is
    // passed over without clearing descend, so its children are still visited.
    for (const char *name : {"ReadOnly", "readOnly"}) {
        const QVariant ro = control->property(name);
        if (ro.isValid() && ro.typeId() == QMetaType::Bool && ro.toBool())
            return;
    }
    QObject *source = nullptr;
    QString field;
    // Controls bound to another source, or to no field, aren't answers of this wizard and don't
    // block the step.
    if (!GetDataSourceProp(control, source) || source != m_source || !GetDataFieldProp(control, field) ||
        field.isEmpty())
        return;
    if (m_object->IsAttrNull(field)) {
        m_failed = control;
        cont = false;
    }
}

// Builds the whole window before any credit exists. Whatever depends on the subclass waits for
// InitForm, because the methods that provide it are pure virtual here and can't be called from
// this constructor.
TfrmCreditWizard::TfrmCreditWizard(const TFormContext &context, QWidget *parent)
    : TfrmUnique(context, parent)
{
    setObjectName(QStringLiteral("frmCreditWizard"));
    // The data set has no object yet. Editors are bound to the source by field name now and get
    // their values once AfterConstruction opens it.
    codCredit = new TCoatedObjDataSet(this);
    codCredit->setObjectName(QStringLiteral("codCredit"));
    dsCredit = new TDataSource(this);
    dsCredit->setObjectName(QStringLiteral("dsCredit"));
    dsCredit->SetDataSet(codCredit);

    auto *root = new QVBoxLayout(this);
    auto *body = new QHBoxLayout();
    pnlSteps = new QFrame(this);
    pnlSteps->setObjectName(QStringLiteral("pnlSteps"));
    pnlSteps->setFixedWidth(190);
    // A plain child widget lets its parent's background show through; without this the Window
    // colour set below would not be painted.
    pnlSteps->setAutoFillBackground(true);
    QPalette sp = pnlSteps->palette();
    sp.setColor(QPalette::Window, sp.color(QPalette::Base));
    pnlSteps->setPalette(sp);
    body->addWidget(pnlSteps);
    pcSteps = new QStackedWidget(this);
    pcSteps->setObjectName(QStringLiteral("pcSteps"));
    body->addWidget(pcSteps, 1);
    root->addLayout(body, 1);
    auto *buttons = new QHBoxLayout();
    buttons->addStretch(1);
    btnBack = new QPushButton(KTr("Назад"), this);
    btnBack->setObjectName(QStringLiteral("btnBack"));
    btnNext = new QPushButton(KTr("Далее"), this);
    btnNext->setObjectName(QStringLiteral("btnNext"));
    btnCancel = new QPushButton(KTr("Отмена"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    for (QPushButton *b : {btnBack, btnNext, btnCancel})
        buttons->addWidget(b);
    root->addLayout(buttons);

    // Adds an empty page and its caption together, which keeps PageCaptions in step with the page
    // indexes. The order of the calls matters: ShowStep treats index 2 as the terms page and Next
    // treats index 1 as the payment kind page.
    const auto page = [this](const char *name, const QString &caption) {
        auto *w = new QWidget(pcSteps);
        w->setObjectName(QLatin1String(name));
        pcSteps->addWidget(w);
        PageCaptions << caption;
        return w;
    };
    // 1. Main parameters.
    QWidget *p1 = page("tsMain", KTr("Основные параметры"));
    auto *g1 = new QGridLayout(p1);
    edName = NewFieldEditor(p1, "edName", dsCredit, QStringLiteral("Name"));
    edCreditDate = NewDateEditor(p1, "edCreditDate", dsCredit, QStringLiteral("CreditDate"));
    edAccount = NewLookupEditor(p1, "edAccount", dsCredit, QStringLiteral("Account"), nullptr);
    edCreditSum = NewNumericEditor(p1, "edCreditSum", dsCredit, QStringLiteral("CreditSum"), nullptr);
    edMoneyType = NewLookupEditor(p1, "edMoneyType", dsCredit, QStringLiteral("MoneyType"), nullptr);
    edOrganization = NewLookupEditor(p1, "edOrganization", dsCredit, QStringLiteral("Organization"), nullptr);
    lblNameHint = UVLCreditWizardHint(p1, "lblNameHint");
    lblCreditDateHint = UVLCreditWizardHint(p1, "lblCreditDateHint");
    lblAccountHint = UVLCreditWizardHint(p1, "lblAccountHint");
    lblCreditSumHint = UVLCreditWizardHint(p1, "lblCreditSumHint");
    lblOrganizationHint = UVLCreditWizardHint(p1, "lblOrganizationHint");
    lblOrganization = NewLabel(p1, "lblOrganization", QString(), edOrganization);
    auto *sum = new QHBoxLayout();
    sum->addWidget(edCreditSum, 1);
    sum->addWidget(edMoneyType, 1);
    int row = 0;
    // Places one question on two grid rows, the label and editor above and the hint below. The
    // five calls take rows 0 to 9 and leave row at 10, which then gets the stretch that keeps the
    // questions at the top. When a layout is passed, the editor argument is ignored; the sum row
    // uses this to put the amount and its money type side by side.
    const auto row1 = [&](QLabel *label, QWidget *editor, QLayout *layout, QLabel *hint) {
        g1->addWidget(label, row, 0);
        if (layout)
            g1->addLayout(layout, row, 1);
        else
            g1->addWidget(editor, row, 1);
        g1->addWidget(hint, row + 1, 1);
        row += 2;
    };
    row1(NewLabel(p1, "lblName", KTr("Название:"), edName), edName, nullptr, lblNameHint);
    row1(NewLabel(p1, "lblCreditDate", KTr("Дата:"), edCreditDate), edCreditDate, nullptr, lblCreditDateHint);
    row1(NewLabel(p1, "lblAccount", KTr("Счет:"), edAccount), edAccount, nullptr, lblAccountHint);
    row1(NewLabel(p1, "lblCreditSum", KTr("Сумма:"), edCreditSum), nullptr, sum, lblCreditSumHint);
    row1(lblOrganization, edOrganization, nullptr, lblOrganizationHint);
    g1->setRowStretch(row, 1);
    g1->setColumnStretch(1, 1);

    // 2. Kind of payments.
    QWidget *p2 = page("tsKind", KTr("Тип платежей"));
    auto *v2 = new QVBoxLayout(p2);
    v2->addWidget(NewLabel(p2, "lblKind", KTr("Выберите тип платежей:")));
    auto *kinds = new QButtonGroup(this);
    // The count has to match the rows of UVLCreditWizardKinds. The loop index serves as row
    // number, button id and the argument of SetPaymentKind.
    for (int i = 0; i < 6; ++i) {
        const QByteArray name = "rbKind" + QByteArray::number(i);
        QRadioButton *r = UVLCreditWizardRadio(p2, name.constData(), KTr(UVLCreditWizardKinds[i].Caption));
        kinds->addButton(r, i);
        rbKinds << r;
        v2->addWidget(r);
        QLabel *explanation = UVLCreditWizardHint(p2, ("lblKind" + QByteArray::number(i)).constData());
        explanation->setText(KTr(UVLCreditWizardKinds[i].Explanation));
        explanation->setContentsMargins(20, 0, 0, 4);
        v2->addWidget(explanation);
        connect(r, &QRadioButton::clicked, this, Guarded([this, i] { SetPaymentKind(i); }));
    }
    v2->addStretch(1);

    // 3. Terms.
    QWidget *p3 = page("tsTerms", KTr("Сроки возврата"));
    auto *g3 = new QGridLayout(p3);
    edPeriodicity = NewStatesEditor(p3, "edPeriodicity", dsCredit, QStringLiteral("Periodicity"));
    g3->addWidget(NewLabel(p3, "lblPeriodicity", KTr("Периодичность платежей:"), edPeriodicity), 0, 0);
    g3->addWidget(edPeriodicity, 0, 1);
    rbCloseDate = UVLCreditWizardRadio(p3, "rbCloseDate", KTr("Дата погашения"));
    edCloseDate = NewDateEditor(p3, "edCloseDate", dsCredit, QStringLiteral("CloseDate"));
    rbPaymentCount = UVLCreditWizardRadio(p3, "rbPaymentCount", KTr("Кол-во платежей"));
    edPaymentCount = NewNumericEditor(p3, "edPaymentCount", dsCredit, QStringLiteral("PaymentCount"), nullptr);
    g3->addWidget(rbCloseDate, 1, 0);
    g3->addWidget(edCloseDate, 1, 1);
    g3->addWidget(rbPaymentCount, 2, 0);
    g3->addWidget(edPaymentCount, 2, 1);
    g3->setRowStretch(3, 1);
    g3->setColumnStretch(1, 1);
    // clicked comes from the user and not from setChecked(), so code that checks a button itself
    // has to call UpdateTermLooks afterwards. The same holds for the interest buttons.
    connect(rbCloseDate, &QRadioButton::clicked, this, [this] { UpdateTermLooks(); });
    connect(rbPaymentCount, &QRadioButton::clicked, this, [this] { UpdateTermLooks(); });

    // 4. Interest.
    QWidget *p4 = page("tsInterest", KTr("Процентная ставка"));
    auto *g4 = new QGridLayout(p4);
    g4->addWidget(NewLabel(p4, "lblInterest", KTr("Введите процентную ставку или сумму платежа")), 0, 0, 1, 2);
    rbNoInterest = UVLCreditWizardRadio(p4, "rbNoInterest", KTr("Без процентов"));
    rbInterestRate = UVLCreditWizardRadio(p4, "rbInterestRate", KTr("Процентная ставка"));
    edInterestRate = NewNumericEditor(p4, "edInterestRate", dsCredit, QStringLiteral("InterestRate"), nullptr);
    rbPaymentSum = UVLCreditWizardRadio(p4, "rbPaymentSum", KTr("Сумма платежа"));
    edPaymentBaseSum = NewNumericEditor(p4, "edPaymentBaseSum", dsCredit, QStringLiteral("PaymentBaseSum"), nullptr);
    // Shows the same MoneyType field as the editor on the first page, so the payment sum appears
    // in the currency chosen there.
    edPaymentMoneyType = NewMoneyTypeView(p4, "edPaymentMoneyType", dsCredit, QStringLiteral("MoneyType"));
    auto *payment = new QHBoxLayout();
    payment->addWidget(edPaymentBaseSum, 1);
    payment->addWidget(edPaymentMoneyType, 1);
    edInterestBase = NewStatesEditor(p4, "edInterestBase", dsCredit, QStringLiteral("InterestBase"));
    g4->addWidget(rbNoInterest, 1, 0);
    g4->addWidget(rbInterestRate, 2, 0);
    g4->addWidget(edInterestRate, 2, 1);
    g4->addWidget(rbPaymentSum, 3, 0);
    g4->addLayout(payment, 3, 1);
    g4->addWidget(NewLabel(p4, "lblInterestBase", KTr("Порядок начисления:"), edInterestBase), 4, 0);
    g4->addWidget(edInterestBase, 4, 1);
    QLabel *baseHint = UVLCreditWizardHint(p4, "lblInterestBaseHint");
    baseHint->setText(KTr("В зависимости от выбранного порядка начисления проценты рассчитываются различно, исходя "
                          "из количества дней в платежном периоде (используется большинством банков), либо "
                          "одинаково для всех периодов (классическая формула аннуитетных платежей)"));
    g4->addWidget(baseHint, 5, 0, 1, 2);
    g4->setRowStretch(6, 1);
    g4->setColumnStretch(1, 1);
    // Choosing no interest also writes a zero rate. Edit() comes first so that the data set is in
    // an edit state and Next posts the change. The two other buttons change just the looks and
    // leave the values as they are.
    connect(rbNoInterest, &QRadioButton::clicked, this, Guarded([this] {
                UpdateInterestLooks();
                codCredit->Edit();
                m_credit->SetAttrValue(QStringLiteral("InterestRate"), 0.0);
            }));
    connect(rbInterestRate, &QRadioButton::clicked, this, [this] { UpdateInterestLooks(); });
    connect(rbPaymentSum, &QRadioButton::clicked, this, [this] { UpdateInterestLooks(); });

    bhStep = new TBalloonHint(this);
    bhStep->setObjectName(QStringLiteral("bhStep"));
    bhStep->DefaultHeader = KTr("Невозможно завершить шаг");
    connect(btnNext, &QPushButton::clicked, this, Guarded([this] { Next(); }));
    connect(btnBack, &QPushButton::clicked, this, Guarded([this] { Back(); }));
    connect(btnCancel, &QPushButton::clicked, this, Guarded([this] { CancelWizard(); }));
    // Escape asks before the answers are thrown away, as "Отмена" does.
    SetCancelButton(btnCancel);
    resize(680, 560);
}

// The link goes first so that closing the data set can't call back into the wizard. The data set
// is a child object, destroyed by the base class after m_credit is gone, so it has to be closed
// here while the credit still exists.
TfrmCreditWizard::~TfrmCreditWizard()
{
    m_link.reset();
    codCredit->Close();
}

// First point where the subclass can be asked for its credit and texts. The registry item follows
// from the credit's stored class and may be missing; then the organization label is a bare colon
// and the window icon is left alone.
void TfrmCreditWizard::InitForm()
{
    TfrmUnique::InitForm();
    m_credit = CreateCredit();
    m_item = GetRegistryItemOfClass(m_credit->GetStoredClass());
    for (int i = 0; i < pcSteps->count(); ++i) {
        // Page indexes start at 0 and the shown numbers at 1, so page 0 becomes "1. Основные
        // параметры".
        auto *l = NewLabel(pnlSteps, ("lblStep" + QByteArray::number(i + 1)).constData(),
                           Format(QStringLiteral("%0:d. %1:s"), {i + 1, PageCaptions.at(i)}));
        l->move(ScaleToScreenDPI(8), ScaleToScreenDPI(8 + 24 * i));
        l->adjustSize();
        StepLabels << l;
    }
    const TRegistryAttr *org = m_item ? m_item->FindAttr(QStringLiteral("Organization")) : nullptr;
    lblOrganization->setText((org ? org->Caption : QString()) + QLatin1Char(':'));
    lblNameHint->setText(GetNameHint());
    lblCreditDateHint->setText(GetCreditDateHint());
    lblAccountHint->setText(GetAccountHint());
    lblCreditSumHint->setText(GetCreditSumHint());
    lblOrganizationHint->setText(GetOrganizationHint());
    if (m_item)
        if (TStoredImage *image = GetKernelImages().Find(m_item->ObjectSmallIcon))
            setWindowIcon(image->GetIcon());
}

// Puts the credit into its starting state, opens the data set on it and shows the first page. The
// order matters: the defaults are written straight to the credit while the data set is closed, and
// the change link is attached last.
void TfrmCreditWizard::AfterConstruction()
{
    TfrmUnique::AfterConstruction();
    InitDateEdit(edCreditDate);
    InitDateEdit(edCloseDate);
    InitFixedStatesByItem(edPeriodicity, m_item);
    InitFixedStatesByItem(edInterestBase, m_item);
    // Runs before the kind and the rate are set, so the wizard's own starting values for those
    // attributes win over whatever this call puts there.
    TfrmCreditCard::InitNewCredit(*m_credit);
    rbKinds.first()->setChecked(true);
    // setChecked() doesn't emit clicked, so the effect of the first button is applied by hand. The
    // data set isn't active yet, and SetPaymentKind therefore skips Edit().
    SetPaymentKind(0);
    rbNoInterest->setChecked(true);
    UpdateInterestLooks();
    m_credit->SetAttrValue(QStringLiteral("InterestRate"), 0.0);
    rbCloseDate->setChecked(true);
    UpdateTermLooks();
    ApplyRegistryToEditors(this, dsCredit, m_item);
    codCredit->SetObject(m_credit.get());
    codCredit->Open();
    if (m_item)
        ApplyRegistryToDataSetFields(codCredit, m_item);
    GetDBEditorLookupPickManager().AttachPickers(this, dsCredit, m_item, true, true);
    // Created after the defaults are in place, so filling in the new credit doesn't request a
    // schedule. The queued call has the wizard as its context object, and Qt drops it if the
    // wizard is destroyed first.
    m_link = std::make_unique<TEventDataLink>();
    m_link->OnRecordChanged = [this](TField *field) {
        // The notice comes before the credit's own reactions to the count (its base payment among them):
        // the schedule is built once they are done.
        if (field && field->FieldName() == QLatin1String("PaymentCount"))
            QMetaObject::invokeMethod(this, Guarded([this] { m_credit->RebuildPayments(false); }),
                                      Qt::QueuedConnection);
    };
    m_link->SetDataSource(dsCredit);
    pcSteps->setCurrentIndex(0);
    ShowStep();
    edName->selectAll();
}

// Stores the choice and translates it into credit attributes. The argument indexes the table
// unchecked and must be 0 to 5. Kind 0 gives one payment and automatic building, kind 2 monthly
// differential payments, kind 5 a schedule without automatic building. Each click sets Periodicity
// again, so going back and picking a kind replaces a periodicity chosen on the terms page. The
// radio button itself isn't touched.
void TfrmCreditWizard::SetPaymentKind(int kind)
{
    m_kind = kind;
    if (codCredit->Active())
        codCredit->Edit();
    m_credit->SetAttrValue(QStringLiteral("AutoBuildPayments"), kind != UVLCreditWizardCustomKind);
    m_credit->SetAttrValue(QStringLiteral("InterestType"), UVLCreditWizardKinds[kind].InterestType);
    m_credit->SetAttrValue(QStringLiteral("Periodicity"), qint32(kind == 0 ? ptOnce : ptMonthly));
}

// Closing date and payment count are alternatives: the one whose button isn't checked is shown as
// computed.
void TfrmCreditWizard::UpdateTermLooks()
{
    SetComputedLook(edCloseDate, !rbCloseDate->isChecked());
    SetComputedLook(edPaymentCount, !rbPaymentCount->isChecked());
}

// Without interest all three editors look computed. With a rate chosen the payment sum does, and
// with a payment sum chosen the rate does; the accrual order stays open in both cases.
void TfrmCreditWizard::UpdateInterestLooks()
{
    SetComputedLook(edInterestRate, !rbInterestRate->isChecked());
    SetComputedLook(edPaymentBaseSum, !rbPaymentSum->isChecked());
    SetComputedLook(edInterestBase, rbNoInterest->isChecked());
}

// Refreshes everything that depends on the current page. Call it after each change of pcSteps'
// index, as Next, Back and AfterConstruction do.
void TfrmCreditWizard::ShowStep()
{
    const int active = pcSteps->currentIndex();
    for (int i = 0; i < StepLabels.size(); ++i) {
        QFont f = StepLabels[i]->font();
        f.setBold(i == active);
        StepLabels[i]->setFont(f);
        StepLabels[i]->adjustSize();
    }
    btnBack->setEnabled(active > 0);
    // Checked on every visit, since the kind may have changed after going back. If the user had
    // chosen a payment count and then switches to the single payment, the count is hidden here and
    // the closing date is checked in its place; otherwise the hidden button would stay the active
    // choice.
    if (active == 2) {
        SetComputedLook(edPeriodicity, m_kind == 0);
        rbPaymentCount->setVisible(m_kind != 0);
        edPaymentCount->setVisible(m_kind != 0);
        if (m_kind == 0) {
            rbCloseDate->setChecked(true);
            UpdateTermLooks();
        }
    }
    QWidget *page = pcSteps->currentWidget();
    QWidget *first = nullptr;
    QWidget *firstWithField = nullptr;
    // The focus chain is a ring through the whole window, so the loop ends when it comes round to
    // the page again and skips widgets outside it.
    for (QWidget *w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain()) {
        if (!page->isAncestorOf(w))
            continue;
        // isVisibleTo(page) ignores whether the window itself is shown. isVisible() would reject
        // every control while the wizard is still hidden.
        if (!(w->focusPolicy() & Qt::TabFocus) || !w->isEnabled() || !w->isVisibleTo(page))
            continue;
        if (!first)
            first = w;
        QString field;
        if (GetDataFieldProp(w, field) && !field.isEmpty()) {
            firstWithField = w;
            break;
        }
    }
    // An editor with a data field is preferred to a radio button that precedes it. The payment
    // kind page has no such editor, so its first radio button gets the focus.
    if (QWidget *target = firstWithField ? firstWithField : first)
        target->setFocus(Qt::OtherFocusReason);
    UpdateCaption();
}

// For a new borrowing the first page gives "Мастер создания кредита - Шаг 1. Основные параметры".
// value() returns an empty caption when the index is out of range.
void TfrmCreditWizard::UpdateCaption()
{
    const int active = pcSteps->currentIndex();
    setWindowTitle(Format(QStringLiteral("%0:s - Шаг %1:d. %2:s"), {GetTitle(), active + 1, PageCaptions.value(active)}));
}

// Order matters here: the focus move deals with the editor being typed in, Post stores the record,
// and then the check reads the credit itself and not the editors. A refusal at the focus move or a
// Null attribute keeps the user on the page.
void TfrmCreditWizard::Next()
{
    if (!MoveFocusToPostEditors(btnNext))
        return;
    if (codCredit->State() != TDataSetState::dsBrowse)
        codCredit->Post();
    TFieldSetChecker checker(dsCredit, m_credit.get());
    checker.Walk(pcSteps->currentWidget());
    if (QWidget *failed = checker.Failed()) {
        failed->setFocus(Qt::OtherFocusReason);
        bhStep->ActivateHint(failed, KTr("Требуется указать значение поля"), 5000);
        return;
    }
    const int active = pcSteps->currentIndex();
    // Finishes on index 3, the last page, or already on index 1 for the custom schedule, which
    // therefore never reaches the terms and interest pages.
    if (active == pcSteps->count() - 1 || (active == 1 && m_kind == UVLCreditWizardCustomKind)) {
        Finish();
        return;
    }
    pcSteps->setCurrentIndex(active + 1);
    ShowStep();
}

// Neither posts nor checks, so a half-filled page can be left backwards. On the first page it does
// nothing.
void TfrmCreditWizard::Back()
{
    if (pcSteps->currentIndex() > 0) {
        pcSteps->setCurrentIndex(pcSteps->currentIndex() - 1);
        ShowStep();
    }
}

// Moves the credit into a newly opened card and closes the wizard. The schedule is rebuilt before
// the copy so that the card receives the payments matching the final answers; a custom schedule is
// left alone.
void TfrmCreditWizard::Finish()
{
    if (m_credit->AutoBuildPayments)
        m_credit->RebuildPayments(false);
    TfrmCard *card = nullptr;
    TFormManager &manager = Manager() ? *Manager() : GetFormManager();
    TfrmCard::OpenCard(manager, GetCardFormId(), 0, nullptr, &card);
    // Without a card the wizard stays open and the answers are kept.
    if (!card)
        return;
    card->codCardData->Edit();
    card->Object()->AssignFrom(*m_credit);
    // A copy leaves out the date and the user, as a copied credit is a new one; this one is the wizard's.
    for (const char *name : {"CreditDate", "UserVL"})
        card->Object()->SetAttrValue(QLatin1String(name), m_credit->GetAttrValue(QLatin1String(name)));
    // The cast gives null for a card of another type, and the payment defaults are then skipped.
    if (auto *creditCard = qobject_cast<TfrmCreditCard *>(card))
        creditCard->FillGeneratedPaymentDefaults();
    // Nothing is stored yet: the card stays a new one, whose closing asks to keep what was answered here.
    card->MarkUserChanges();
    ForceClose();
}

// Asks first and closes on a yes; any other answer returns to the current page. Finish calls
// ForceClose directly, without this question.
void TfrmCreditWizard::CancelWizard()
{
    if (AskYesNo(GetCancelQuestion(), mikQuestion, true))
        ForceClose();
}

// Texts for money taken: the account is the one that receives the sum, and the organization is the
// lender.
QString TfrmBorrowingWizard::GetNameHint() const { return KTr("Название кредита для его отображения и поиска"); }
QString TfrmBorrowingWizard::GetCreditDateHint() const { return KTr("Дата взятия кредита"); }
QString TfrmBorrowingWizard::GetCreditSumHint() const { return KTr("Сумма кредита"); }
QString TfrmBorrowingWizard::GetAccountHint() const { return KTr("Счет, куда будет зачислена сумма кредита"); }
QString TfrmBorrowingWizard::GetOrganizationHint() const { return KTr("Лицо или организация, которая выдала кредит"); }
QString TfrmBorrowingWizard::GetCancelQuestion() const { return KTr("Прервать создание кредита?"); }
QString TfrmBorrowingWizard::GetTitle() const { return KTr("Мастер создания кредита"); }

// Texts for money given: the account is the one the sum leaves, and the organization is the
// debtor.
QString TfrmLendingWizard::GetNameHint() const { return KTr("Название займа для его отображения и поиска"); }
QString TfrmLendingWizard::GetCreditDateHint() const { return KTr("Дата выдачи займа"); }
QString TfrmLendingWizard::GetCreditSumHint() const { return KTr("Сумма займа"); }
QString TfrmLendingWizard::GetAccountHint() const { return KTr("Счет, с которого будет списана сумма займа"); }
QString TfrmLendingWizard::GetOrganizationHint() const { return KTr("Лицо или организация, которая взяла в долг"); }
QString TfrmLendingWizard::GetCancelQuestion() const { return KTr("Прервать создание займа?"); }
QString TfrmLendingWizard::GetTitle() const { return KTr("Мастер создания займа"); }

namespace {
// Initializing this constant runs the registration during static initialization, with no call from
// elsewhere. The base wizard isn't registered: its pure virtual methods make it impossible to
// create.
const bool UVLCreditWizardRegistered = [] {
    TRegInfo info;
    info.Id = QStringLiteral("BorrowingWizard");
    info.FormClass = FormClassOf<TfrmBorrowingWizard>();
    info.Register();
    info.Id = QStringLiteral("LendingWizard");
    info.FormClass = FormClassOf<TfrmLendingWizard>();
    info.Register();
    return true;
}();
} // namespace

#include "moc_UVLCreditWizard.cpp"
