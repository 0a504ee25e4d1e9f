/*
 * Shows one credit, borrowed or lent, with its schedule settings above a read-only grid of its
 * payments. The fields edit the credit through dsCardData, while the grid reads the credit's
 * payment collection through ccdPayments; payments are entered and changed in dialogs opened by
 * OpenPaymentDialog. Two event links keep the card current: a change of the credit runs
 * UpdateScheduleState, and a change of the payments recalculates the footer. The form is built in
 * steps that depend on each other: the constructor makes the widgets, InitForm moves buttons and
 * sets captions, and AfterConstruction opens the payments and attaches the links.
 */
#include "UVLCreditCard.h"

#include "UDBDateEdit.h"
#include "UDBEditorFixedStates.h"
#include "UKApplication.h"
#include "UKDefaultSettingsManager.h"
#include "UKFormSettings.h"
#include "UKGUIUtils.h"
#include "UKGraph.h"
#include "UKKernelImages.h"
#include "UKList.h"
#include "UKPeriodPickers.h"
#include "UKRegistryBinding.h"
#include "UKStoredObject.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UKUtil.h"
#include "UVLCardUtils.h"
#include "UVLCreditDefaultSettings.h"
#include "UVLCreditGraphData.h"
#include "UVLCreditPaymentDlg.h"
#include "UVLPaymentCardRegistry.h"
#include "UVLUserVL.h"

#include <QApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QHeaderView>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

namespace {

// Identifies the payments grid to its frame's Setup. Borrowing and lending cards use the same key.
const QString UVLCreditCardGridKey = QStringLiteral("{EC0FD869-3489-4CB0-92EE-48FDFFFC9F38}");

QIcon UVLCreditCardImage(const char *name)
{
    // The registrations at the end of the file include no siExecuted, so the first request adds
    // siChecked under that name and later requests find it there.
    TdmKernelImages &images = GetKernelImages();
    // A paid payment reads as done: the check mark of an executed reminder's "Выполнено", in the style's look.
    if (qstrcmp(name, "siExecuted") == 0 && !images.Find(QLatin1String(name)))
        images.Add(QLatin1String(name), *images.siChecked);
    return ImageListIcon(images.Find(QLatin1String(name)));
}

// Returns the label because the card keeps it: InitForm may replace its text, and
// UpdateScheduleState disables some labels together with their editors.
QLabel *UVLCreditCardRow(QFormLayout *form, QWidget *parent, const char *name, const QString &text, QWidget *editor)
{
    QLabel *label = NewLabel(parent, name, text, editor);
    form->addRow(label, editor);
    return label;
}

QAction *UVLCreditCardAction(QObject *parent, const char *name, const QString &text, const char *image = nullptr)
{
    auto *a = new QAction(text, parent);
    a->setObjectName(QLatin1String(name));
    if (image)
        a->setIcon(UVLCreditCardImage(image));
    return a;
}

// A split button: a click runs the first action, and the arrow opens a menu with both.
QToolButton *UVLCreditCardArrowButton(QWidget *parent, const char *name, const QString &text, QAction *first,
                                      QAction *second)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    auto *menu = new QMenu(b);
    menu->addAction(first);
    menu->addAction(second);
    b->setMenu(menu);
    b->setPopupMode(QToolButton::MenuButtonPopup);
    // A QToolButton mirrors its default action, so the text has to be set after this call to stay
    // as given. The mirroring also carries the icon that TimerTick sets on aRebuild over to
    // btnRebuild.
    b->setDefaultAction(first);
    b->setText(text);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return b;
}

// Tells which payment class belongs to a card's form id, so that a payment can be read before its
// card is open. The ids must match those registered at the end of the file; another id is a
// programming error and raises EKernel.
const TStoredRecordClass *UVLCreditCardPaymentClass(const QString &formId)
{
    if (formId == QLatin1String("BorrowingCard"))
        return TBorrowingPayment::StoredClass();
    if (formId == QLatin1String("LendingCard"))
        return TLendingPayment::StoredClass();
    throw EKernel(QStringLiteral("TfrmCreditCard: %1 is no credit card").arg(formId));
}

} // namespace

TfrmCreditCard::TfrmCreditCard(const TFormContext &context, QWidget *parent)
    : TfrmCard(context, parent)
{
    setObjectName(QStringLiteral("frmCreditCard"));
    ccdPayments = new TCoatedColDataSet(this);
    ccdPayments->setObjectName(QStringLiteral("ccdPayments"));

    auto *top = new QHBoxLayout();
    auto *header = new QFormLayout();
    edName = NewFieldEditor(pnlCard, "edName", dsCardData, QStringLiteral("Name"));
    lblName = UVLCreditCardRow(header, pnlCard, "lblName", KTr("Название:"), edName);
    edCreditDate = NewDateEditor(pnlCard, "edCreditDate", dsCardData, QStringLiteral("CreditDate"));
    lblCreditDate = UVLCreditCardRow(header, pnlCard, "lblCreditDate", KTr("Дата выдачи:"), edCreditDate);
    edAccount = NewLookupEditor(pnlCard, "edAccount", dsCardData, QStringLiteral("Account"), nullptr);
    lblAccount = UVLCreditCardRow(header, pnlCard, "lblAccount", KTr("Счет:"), edAccount);
    edOrganization = NewLookupEditor(pnlCard, "edOrganization", dsCardData, QStringLiteral("Organization"), nullptr);
    lblOrganization = UVLCreditCardRow(header, pnlCard, "lblOrganization", KTr("Организация:"), edOrganization);
    edComm = NewLookupEditor(pnlCard, "edComm", dsCardData, QStringLiteral("Comm"), nullptr);
    lblComm = UVLCreditCardRow(header, pnlCard, "lblComm", KTr("Статья:"), edComm);
    auto *sum = new QHBoxLayout();
    edCreditSum = NewNumericEditor(pnlCard, "edCreditSum", dsCardData, QStringLiteral("CreditSum"), nullptr);
    edMoneyType = NewLookupEditor(pnlCard, "edMoneyType", dsCardData, QStringLiteral("MoneyType"), nullptr);
    sum->addWidget(edCreditSum, 1);
    sum->addWidget(edMoneyType, 1);
    lblCreditSum = NewLabel(pnlCard, "lblCreditSum", KTr("Сумма:"), edCreditSum);
    header->addRow(lblCreditSum, sum);
    edUserVL = NewLookupEditor(pnlCard, "edUserVL", dsCardData, QStringLiteral("UserVL"), nullptr);
    lblUserVL = UVLCreditCardRow(header, pnlCard, "lblUserVL", KTr("Пользователь:"), edUserVL);
    edRemarks = NewMemoEditor(pnlCard, "edRemarks", dsCardData, QStringLiteral("Remarks"));
    edRemarks->setFixedHeight(44);
    lblRemarks = UVLCreditCardRow(header, pnlCard, "lblRemarks", KTr("Примечание:"), edRemarks);
    edBalance = NewNumericEditor(pnlCard, "edBalance", dsCardData, QStringLiteral("Balance"), nullptr);
    lblBalance = UVLCreditCardRow(header, pnlCard, "lblBalance", KTr("Остаток долга:"), edBalance);
    SetComputedLook(edBalance, true);
    top->addLayout(header, 1);

    gbSchedule = new QGroupBox(pnlCard);
    gbSchedule->setObjectName(QStringLiteral("gbSchedule"));
    auto *scheduleBox = new QVBoxLayout(gbSchedule);
    cbAutoBuildPayments = new TDBEditorCheckBox(gbSchedule);
    cbAutoBuildPayments->setObjectName(QStringLiteral("cbAutoBuildPayments"));
    cbAutoBuildPayments->setText(KTr("Автоматическое построение графика платежей"));
    cbAutoBuildPayments->SetDataSource(dsCardData);
    cbAutoBuildPayments->SetDataField(QStringLiteral("AutoBuildPayments"));
    scheduleBox->addWidget(cbAutoBuildPayments);
    auto *schedule = new QFormLayout();
    // The editors made here get their list of states in AfterConstruction, from the card's
    // registry item.
    const auto states = [this](const char *name, const char *field) {
        return NewStatesEditor(gbSchedule, name, dsCardData, QLatin1String(field));
    };
    edPeriodicity = states("edPeriodicity", "Periodicity");
    lblPeriodicity = UVLCreditCardRow(schedule, gbSchedule, "lblPeriodicity", KTr("Периодичность:"), edPeriodicity);
    edPeriodicityDays = NewNumericEditor(gbSchedule, "edPeriodicityDays", dsCardData, QStringLiteral("PeriodicityDays"), nullptr);
    lblPeriodicityDays = UVLCreditCardRow(schedule, gbSchedule, "lblPeriodicityDays", KTr("Интервал, дней:"), edPeriodicityDays);
    edCloseDate = NewDateEditor(gbSchedule, "edCloseDate", dsCardData, QStringLiteral("CloseDate"));
    lblCloseDate = UVLCreditCardRow(schedule, gbSchedule, "lblCloseDate", KTr("Дата погашения:"), edCloseDate);
    edPaymentCount = NewNumericEditor(gbSchedule, "edPaymentCount", dsCardData, QStringLiteral("PaymentCount"), nullptr);
    lblPaymentCount = UVLCreditCardRow(schedule, gbSchedule, "lblPaymentCount", KTr("Кол-во платежей:"), edPaymentCount);
    edInterestType = states("edInterestType", "InterestType");
    lblInterestType = UVLCreditCardRow(schedule, gbSchedule, "lblInterestType", KTr("Тип платежа:"), edInterestType);
    edInterestRate = NewNumericEditor(gbSchedule, "edInterestRate", dsCardData, QStringLiteral("InterestRate"), nullptr);
    lblInterestRate = UVLCreditCardRow(schedule, gbSchedule, "lblInterestRate", KTr("Процент:"), edInterestRate);
    auto *base = new QHBoxLayout();
    edPaymentBaseSum = NewNumericEditor(gbSchedule, "edPaymentBaseSum", dsCardData, QStringLiteral("PaymentBaseSum"), nullptr);
    // Not bound to a field: its click handler flips LockAutoCalcPayment on the credit, and
    // UpdateScheduleState shows the result as the icon.
    sbLockAutoCalcPayment = new QToolButton(gbSchedule);
    sbLockAutoCalcPayment->setObjectName(QStringLiteral("sbLockAutoCalcPayment"));
    base->addWidget(edPaymentBaseSum, 1);
    base->addWidget(sbLockAutoCalcPayment);
    lblPaymentBaseSum = NewLabel(gbSchedule, "lblPaymentBaseSum", KTr("Базовый платеж:"), edPaymentBaseSum);
    schedule->addRow(lblPaymentBaseSum, base);
    edInterestBase = states("edInterestBase", "InterestBase");
    lblInterestBase = UVLCreditCardRow(schedule, gbSchedule, "lblInterestBase", KTr("Начисление:"), edInterestBase);
    scheduleBox->addLayout(schedule);
    top->addWidget(gbSchedule, 1);
    // The settings scroll where the card is short, rather than take the schedule's rows.
    pnlTop = new QWidget();
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    pnlTop->setLayout(top);
    top->setContentsMargins(0, 0, 0, 0);
    sbTop = new QScrollArea(pnlCard);
    sbTop->setObjectName(QStringLiteral("sbTop"));
    sbTop->setFrameShape(QFrame::NoFrame);
    sbTop->setWidgetResizable(true);
    sbTop->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sbTop->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sbTop->setWidget(pnlTop);
    // The horizontal bar is switched off, so the width must hold the settings plus a vertical bar.
    // Without that allowance the right edge would be cut off as soon as the vertical bar appears.
    sbTop->setMinimumWidth(pnlTop->minimumSizeHint().width() + sbTop->verticalScrollBar()->sizeHint().width());
    CardLayout()->addWidget(sbTop);

    gbPayments = new QGroupBox(KTr(" График платежей "), pnlCard);
    gbPayments->setObjectName(QStringLiteral("gbPayments"));
    auto *payments = new QVBoxLayout(gbPayments);
    tbPayments = new QToolBar(gbPayments);
    tbPayments->setObjectName(QStringLiteral("tbPayments"));
    tbPayments->setIconSize(QSize(16, 16));
    aAdd = UVLCreditCardAction(this, "aAdd", KTr("Добавить"), "siAdd16");
    aAdd->setToolTip(KTr("Добавить (Ins)"));
    pmAdd = new QMenu(this);
    pmAdd->setObjectName(QStringLiteral("pmAdd"));
    miPlan = pmAdd->addAction(KTr("Запланировать платеж"));
    miExecute = pmAdd->addAction(KTr("Создать и выполнить платеж"));
    miDecommission = pmAdd->addAction(KTr("Списать часть долга"));
    miPlan->setObjectName(QStringLiteral("miPlan"));
    miExecute->setObjectName(QStringLiteral("miExecute"));
    miDecommission->setObjectName(QStringLiteral("miDecommission"));
    aAdd->setMenu(pmAdd);
    aCopy = UVLCreditCardAction(this, "aCopy", KTr("Копировать (Ctrl+D)"), "siCopy16");
    aCopy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    aCopy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    aEdit = UVLCreditCardAction(this, "aEdit", KTr("Редактировать (Enter)"), "siEdit16");
    aDelete = UVLCreditCardAction(this, "aDelete", KTr("Удалить (Del)"), "siDelete16");
    aCustomize = UVLCreditCardAction(this, "aCustomize", KTr("Выбрать столбцы..."), "siCustomize");
    aExcelExport = UVLCreditCardAction(this, "aExcelExport", KTr("Экспорт в Excel"), "siExcelExport");
    aGraphs = UVLCreditCardAction(this, "aGraphs", KTr("Графики..."), "siReport");
    pmGraphs = new QMenu(this);
    pmGraphs->setObjectName(QStringLiteral("pmGraphs"));
    miBalanceGraph = pmGraphs->addAction(KTr("Динамика остатка долга"));
    miPaymentGraph = pmGraphs->addAction(KTr("Динамика платежей"));
    miBalanceGraph->setObjectName(QStringLiteral("miBalanceGraph"));
    miPaymentGraph->setObjectName(QStringLiteral("miPaymentGraph"));
    aGraphs->setMenu(pmGraphs);
    for (QAction *a : {aAdd, aCopy, aEdit, aDelete, aCustomize, aExcelExport, aGraphs})
        tbPayments->addAction(a);
    // The toolbar creates the buttons for its actions itself, so they have to be fetched from it
    // to get the split form, where a click runs the action and the arrow opens its menu.
    for (QAction *a : {aAdd, aGraphs})
        if (auto *b = qobject_cast<QToolButton *>(tbPayments->widgetForAction(a)))
            b->setPopupMode(QToolButton::MenuButtonPopup);
    // The shortcut context covers the widget that holds the action and its children. Adding the
    // action to the form makes Ctrl+D work from the whole card and not just from the toolbar.
    addAction(aCopy);
    payments->addWidget(tbPayments);
    frPayments = new TfrGrid(gbPayments);
    frPayments->setObjectName(QStringLiteral("frPayments"));
    payments->addWidget(frPayments, 1);
    // Seven payments in sight, as many as a card of its first size shows; the header and the
    // rows grow by a row's worth once the grid is polished, which this early sum cannot see.
    {
        TDBGrid *grid = frPayments->ugGrid;
        // With a header of 24 pixels and rows of 20, this gives 24 + 8 * 20 = 184 pixels, plus the
        // horizontal scroll bar and both frame edges.
        grid->setMinimumHeight(grid->horizontalHeader()->sizeHint().height() + 8 * grid->verticalHeader()->defaultSectionSize() +
                               grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid) + 2 * grid->frameWidth());
    }
    // Created in AfterConstruction; UpdateScheduleState tests for null so that it can run without
    // a footer.
    ftPayments = nullptr;

    aPay = UVLCreditCardAction(this, "aPay", KTr("Оплатить"));
    aWriteOff = UVLCreditCardAction(this, "aWriteOff", KTr("Списать"));
    // The group box is a temporary parent for this button and the two after it: InitForm moves
    // them to the bottom panel of the grid frame.
    btnPay = UVLCreditCardArrowButton(gbPayments, "btnPay", KTr("Оплатить"), aPay, aWriteOff);
    aRebuild = UVLCreditCardAction(this, "aRebuild", KTr("Пересчитать"));
    aRebuildKeepDates = UVLCreditCardAction(this, "aRebuildKeepDates", KTr("Пересчитать с сохранением дат"));
    btnRebuild = UVLCreditCardArrowButton(gbPayments, "btnRebuild", KTr("Пересчитать"), aRebuild, aRebuildKeepDates);
    btnIncrease = new QToolButton(gbPayments);
    btnIncrease->setObjectName(QStringLiteral("btnIncrease"));
    btnIncrease->setText(KTr("Увеличить долг..."));
    // The stretch of 1 gives spare height to the payments, while the settings above keep to their
    // preferred size.
    CardLayout()->addWidget(gbPayments, 1);

    tmBuildPayments = new QTimer(this);
    tmBuildPayments->setObjectName(QStringLiteral("tmBuildPayments"));
    // Half a second per phase, so a full blink of the rebuild icon takes one second.
    // UpdateScheduleState starts and stops the timer.
    tmBuildPayments->setInterval(500);
    // A transparent picture rather than an empty icon: the button goes on reserving room for it,
    // so its text does not jump between the phases.
    QPixmap blink(16, 16);
    blink.fill(Qt::transparent);
    m_blink = QIcon(blink);

    // A click on the add button itself plans a payment, the same as the first item of its menu.
    connect(aAdd, &QAction::triggered, this, Guarded([this] { AddPayment(cpsPlanned); }));
    connect(miPlan, &QAction::triggered, this, Guarded([this] { AddPayment(cpsPlanned); }));
    connect(miExecute, &QAction::triggered, this, Guarded([this] { AddPayment(cpsExecuted); }));
    connect(miDecommission, &QAction::triggered, this, Guarded([this] { AddPayment(cpsDecommissioned); }));
    connect(aCopy, &QAction::triggered, this, Guarded([this] { CopyPayment(); }));
    connect(aEdit, &QAction::triggered, this, Guarded([this] { EditPayment(); }));
    // Removal, column choice and export are done by the grid frame. The card's toolbar triggers
    // the frame's own actions, so each of the three is implemented in one place.
    connect(aDelete, &QAction::triggered, this, Guarded([this] { frPayments->aRemove->trigger(); }));
    connect(aCustomize, &QAction::triggered, this, Guarded([this] { frPayments->aCustomize->trigger(); }));
    connect(aExcelExport, &QAction::triggered, this, Guarded([this] { frPayments->aExcelExport->trigger(); }));
    connect(aGraphs, &QAction::triggered, this, Guarded([this] { ShowCreditGraph(0); }));
    connect(miBalanceGraph, &QAction::triggered, this, Guarded([this] { ShowCreditGraph(0); }));
    connect(miPaymentGraph, &QAction::triggered, this, Guarded([this] { ShowCreditGraph(1); }));
    connect(aPay, &QAction::triggered, this, Guarded([this] { PayOrWriteOff(true); }));
    connect(aWriteOff, &QAction::triggered, this, Guarded([this] { PayOrWriteOff(false); }));
    connect(aRebuild, &QAction::triggered, this, Guarded([this] {
                // The editor with the keyboard posts what it holds; a refused move stops here.
                if (!MoveFocusToPostEditors(btnRebuild))
                    return;
                RebuildPayments(false);
            }));
    connect(aRebuildKeepDates, &QAction::triggered, this, Guarded([this] { RebuildPayments(true); }));
    connect(btnIncrease, &QToolButton::clicked, this, Guarded([this] { IncreaseDebt(); }));
    connect(sbLockAutoCalcPayment, &QToolButton::clicked, this, Guarded([this] {
                // The attribute is set on the object and not through a field, so the data set has
                // to be put into edit state beforehand.
                codCardData->Edit();
                GetCredit()->SetAttrValue(QStringLiteral("LockAutoCalcPayment"), !GetCredit()->LockAutoCalcPayment);
            }));
    connect(tmBuildPayments, &QTimer::timeout, this, [this] { TimerTick(); });
    resize(860, 640);
}

TfrmCreditCard::~TfrmCreditCard()
{
    // The timer, the event filter and the links go first, since all of them call back into the
    // form and its widgets. The grid frame is deleted after that, and the payments close last.
    tmBuildPayments->stop();
    frPayments->ugGrid->removeEventFilter(this);
    m_cardLink.reset();
    m_paymentsLink.reset();
    // The frame stores its column layout while the payments are still open.
    delete frPayments;
    frPayments = nullptr;
    // The footer sits in the frame's grid panel and was deleted with it, so its pointer must be
    // cleared too.
    ftPayments = nullptr;
    ccdPayments->Close();
}

void TfrmCreditCard::InitForm()
{
    TfrmCard::InitForm();
    // The three buttons join the frame's own bottom row. If that panel has no box layout, they
    // stay in the group box.
    if (auto *bottom = qobject_cast<QBoxLayout *>(frPayments->pnlBottom->layout())) {
        for (QWidget *w : {static_cast<QWidget *>(btnPay), static_cast<QWidget *>(btnRebuild),
                           static_cast<QWidget *>(btnIncrease)}) {
            w->setParent(frPayments->pnlBottom);
            bottom->addWidget(w);
        }
    }
    // Payments come from the card's commands, never from a blank grid row.
    frPayments->sbAdd->hide();
    // Hiding the button leaves its action alive, so the action is disabled too and cannot be
    // triggered some other way.
    frPayments->aAdd->setEnabled(false);
    const TRegistryItem *item = GetRegistryItem();
    // One form serves borrowings and lendings, so these labels take their wording from the
    // registry item, with the colon added here. Without an item, an attribute or a caption, the
    // text from the constructor stays.
    const auto caption = [item](const char *attr, QLabel *label) {
        if (const TRegistryAttr *a = item ? item->FindAttr(QLatin1String(attr)) : nullptr; a && !a->Caption.isEmpty())
            label->setText(a->Caption + QLatin1Char(':'));
    };
    caption("Organization", lblOrganization);
    caption("Account", lblAccount);
    caption("Comm", lblComm);
    caption("CreditSum", lblCreditSum);
    ApplyRegistryToEditors(this, dsCardData, GetRegistryItem());
}

void TfrmCreditCard::AfterConstruction()
{
    TfrmCard::AfterConstruction();
    InitDateEdit(edCreditDate);
    InitDateEdit(edCloseDate);
    for (TDBEditorFixedStates *e : {edPeriodicity, edInterestType, edInterestBase})
        InitFixedStatesByItem(e, GetRegistryItem());
    ApplyRegistryToDataSetFields(codCardData, GetRegistryItem());
    TCredit *credit = GetCredit();
    // The item class is taken from the collection, which lets the same code set up the grid for
    // borrowing payments and for lending payments.
    TRegistryItem *paymentItem = GetRegistryItemOfClass(StoredClassOf(credit->Payments()->ActualItemClass()));
    frPayments->dsGrid->SetDataSet(ccdPayments);
    // The collection has to be in place before the data set opens, and the registry settings
    // follow because they are applied to the fields of the open data set.
    ccdPayments->SetCollection(credit->Payments());
    ccdPayments->Open();
    if (paymentItem)
        ApplyRegistryToDataSetFields(ccdPayments, paymentItem);
    TDBGrid *grid = frPayments->ugGrid;
    grid->SetDataSource(frPayments->dsGrid);
    grid->SetColumnFields({QStringLiteral("Indx"), QStringLiteral("Status"), QStringLiteral("PaymentDate"),
                           QStringLiteral("Principal"), QStringLiteral("Interest"), QStringLiteral("Increase"),
                           QStringLiteral("TotalPaid"), QStringLiteral("RunBal"), QStringLiteral("Account"),
                           QStringLiteral("Remarks")});
    // Shown once the credit has an increase; a column, so that the user may choose it and the layout keeps it.
    FindGridColumn(grid, QStringLiteral("Increase"))->SetVisible(false);
    ApplyRegistryToGridColumns(grid, paymentItem);
    frPayments->Setup(paymentItem, UVLCreditCardGridKey, {}, this, QString());
    // Payments are changed in their dialogs, so the grid neither opens cell editors nor accepts
    // input.
    grid->SetEditing(false);
    grid->SetReadOnly(true);
    grid->OnGetCellParams = [this](int row, const TGridColumn *column, TGridCellParams &params) {
        // A row without a payment gives null here and keeps the default look.
        const auto *p = dynamic_cast<const TCreditPayment *>(ccdPayments->ObjectAt(row));
        if (!p)
            return;
        // Payments not flagged as generated stand out in blue. They are also the ones that
        // FillGeneratedPaymentDefaults leaves alone.
        if (!p->Generated)
            params.Foreground = QColor(Qt::blue);
        if (column->FieldName().compare(QLatin1String("Status"), Qt::CaseInsensitive) == 0) {
            // Indexed by the payment status, so the order must follow the numeric values of the
            // statuses. A status outside 0 to 2 gets no image. The names must be spelled as they
            // are registered, siDecomissioned included.
            static const char *const images[] = {"siPlanned", "siExecuted", "siDecomissioned"};
            if (p->Status() >= 0 && p->Status() < 3)
                params.Image = UVLCreditCardImage(images[p->Status()]);
            params.Background = palette().color(QPalette::Button);
        }
    };
    grid->installEventFilter(this);
    connect(grid, &QAbstractItemView::doubleClicked, this, Guarded([this] { EditPayment(); }));
    ftPayments = new TGridFooter(frPayments->pnlGrid,
                                 {QStringLiteral("Principal"), QStringLiteral("Interest"), QStringLiteral("Increase"),
                                  QStringLiteral("TotalPaid")},
                                 credit->Payments(), grid);
    ftPayments->setObjectName(QStringLiteral("ftPayments"));
    if (auto *l = frPayments->pnlGrid->layout())
        l->addWidget(ftPayments);
    m_paymentsLink = std::make_unique<TEventDataLink>();
    // The totals can change with the whole set or with a single record, so both events lead to a
    // recalculation.
    m_paymentsLink->OnDataSetChanged = [this] { ftPayments->Recalculate(); };
    m_paymentsLink->OnRecordChanged = [this](TField *) { ftPayments->Recalculate(); };
    m_paymentsLink->SetDataSource(frPayments->dsGrid);
    ftPayments->Recalculate();
    m_cardLink = std::make_unique<TEventDataLink>();
    m_cardLink->OnRecordChanged = [this](TField *field) { UpdateScheduleState(field); };
    m_cardLink->OnDataSetChanged = [this] { UpdateScheduleState(nullptr); };
    m_cardLink->SetDataSource(dsCardData);
    // Called once directly, so that the first state does not depend on the link firing when it is
    // attached. A null field asks for a full refresh.
    UpdateScheduleState(nullptr);
    // Without an object id the credit is new, and its proposed name is selected so that typing
    // replaces it.
    if (!GetObjectId())
        edName->selectAll();
}

void TfrmCreditCard::InitNewObject()
{
    InitNewCredit(*GetCredit());
}

bool TfrmCreditCard::eventFilter(QObject *watched, QEvent *event)
{
    // Enter, on the main keys or the keypad, opens the current payment and is consumed, so nothing
    // else reacts to it. With Shift, Ctrl or Alt held, the key goes on to the base class.
    if (watched == frPayments->ugGrid && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
            RunGuarded(nullptr, [this] { EditPayment(); });
            return true;
        }
    }
    return TfrmCard::eventFilter(watched, event);
}

// Proposes a numbered name and the starting values of a new credit. The number is one above the
// highest in use, not the count of names: with Loan-1, Loan-2 and Loan-7 present, the next is
// Loan-8, where a count would give Loan-4.
void TfrmCreditCard::InitNewCredit(TCredit &credit)
{
    TRegistryItem *item = GetRegistryItemOfClass(credit.GetStoredClass());
    const QString prefix = (item ? item->ObjectName : QString()) + QLatin1Char('-');
    const QString table = credit.GetStoredClass()->GetTableName();
    IQueryPtr q = DefaultStorage()->CreateQuery(QStringLiteral("SELECT Name FROM %1 WHERE Name_Mir LIKE :Prefix").arg(table));
    // The prefix is a parameter and needs no quoting, but LIKE still reads a percent sign or an
    // underscore in it as a wildcard. That is why the names found are compared with the prefix
    // again below.
    q->SetParamValueByName(QStringLiteral("Prefix"), prefix.toUpper() + QLatin1Char('%'));
    q->Execute();
    // With no numbered name found this stays zero, and the first credit gets number 1.
    qint64 n = 0;
    while (q->Next()) {
        const QString name = q->GetValueByName(QStringLiteral("Name")).AsString();
        bool ok = false;
        // The whole rest of the name must be a number: Loan-7 counts as 7, while Loan-7a fails the
        // conversion and is passed over.
        const qint64 v = name.mid(prefix.size()).toLongLong(&ok);
        if (ok && name.startsWith(prefix, Qt::CaseInsensitive))
            n = std::max(n, v);
    }
    credit.SetAttrValue(QStringLiteral("Name"), prefix + QString::number(n + 1));
    credit.SetAttrValue(QStringLiteral("CreditDate"), TVariant(Date()));
    credit.SetAttrValue(QStringLiteral("UserVL"), CurrentUserId());
    TCreditDefaultSettings *node = nullptr;
    // The class of the credit picks the settings node. Whatever is not a borrowing is treated as a
    // lending.
    if (dynamic_cast<TBorrowing *>(&credit))
        node = GetDefaultSettingsManager()->GetNode<TBorrowingDefaultSettings>();
    else
        node = GetDefaultSettingsManager()->GetNode<TLendingDefaultSettings>();
    // Without a node the credit simply starts with no proposed account and commodity.
    if (node) {
        credit.SetAttrValue(QStringLiteral("Account"), node->GetAttrValue(QStringLiteral("Account")));
        credit.SetAttrValue(QStringLiteral("Comm"), node->GetAttrValue(QStringLiteral("Comm")));
    }
    // The starting schedule is a single monthly payment, annuity, at a zero rate, for the user to
    // adjust.
    credit.SetAttrValue(QStringLiteral("Periodicity"), qint32(ptMonthly));
    credit.SetAttrValue(QStringLiteral("PaymentCount"), 1);
    credit.SetAttrValue(QStringLiteral("InterestType"), qint32(itAnnuity));
    credit.SetAttrValue(QStringLiteral("InterestRate"), 0.0);
    credit.SetAttrValue(QStringLiteral("InterestBase"), qint32(cibDay));
}

// Null when the payments are closed or the active object is no payment. EditPayment and
// CopyPayment then do nothing.
TCreditPayment *TfrmCreditCard::CurrentPayment() const
{
    if (!ccdPayments->Active())
        return nullptr;
    return dynamic_cast<TCreditPayment *>(ccdPayments->ActiveObject());
}

// Opens the dialog of an existing payment or, when payment is null, of a new one. An existing
// payment chooses the form by its type, and formId counts for new payments alone. The result may
// be null, and callers have to check it.
TfrmCreditPaymentBaseDlg *TfrmCreditCard::OpenPaymentDialog(TCreditPayment *payment, const QString &formId)
{
    const QString id = payment ? (payment->PaymentType == cptIncrease ? QStringLiteral("CreditIncreaseDlg")
                                                                      : QStringLiteral("CreditPaymentDlg"))
                               : formId;
    if (id.isEmpty())
        throw EKernel(QStringLiteral("TfrmCreditCard: no payment dialog named"));
    TfrmCreditPaymentBaseDlg *dialog = nullptr;
    const bool opened = Manager()->OpenForm(id, PointerToHex(payment), this, dialog,
                                            {CoatedObjectParam(payment), CoatedObjectParam(GetCredit())}, !payment);
    // Defaults go to a new payment in a dialog reported as opened by this call. A dialog returned
    // with opened false keeps what it already holds.
    if (dialog && opened && !payment)
        FillPaymentDefaults(*dialog->Payment());
    return dialog;
}

// Completes a payment with the account and user of its credit and the commodities and calendar
// label of the default settings. Attributes that have a value are left alone, so it may be run
// repeatedly, as it is after every rebuild.
void TfrmCreditCard::FillPaymentDefaults(TCreditPayment &payment)
{
    TCreditDefaultSettings *node = GetDefaultSettings();
    const auto fill = [&payment](const char *name, const TVariant &value) {
        if (payment.IsAttrNull(QLatin1String(name)))
            payment.SetAttrValue(QLatin1String(name), value);
    };
    fill("Account", GetCredit()->GetAttrValue(QStringLiteral("Account")));
    if (node) {
        fill("PrincipalComm", node->GetAttrValue(QStringLiteral("PrincipalComm")));
        fill("InterestComm", node->GetAttrValue(QStringLiteral("InterestComm")));
        // The increase takes the settings' Comm, the same one that InitNewCredit proposes for the
        // credit itself.
        fill("IncreaseComm", node->GetAttrValue(QStringLiteral("Comm")));
        fill("CalendarLabel", node->GetAttrValue(QStringLiteral("CalendarLabel")));
    }
    fill("UserVL", GetCredit()->GetAttrValue(QStringLiteral("UserVL")));
}

// Walks the payments already loaded and does not load more. Those not flagged as generated keep
// their empty attributes.
void TfrmCreditCard::FillGeneratedPaymentDefaults()
{
    TCreditPayments *list = GetCredit()->Payments();
    for (int i = 0; i < list->LoadedCount(); ++i)
        if (list->Payment(i)->Generated)
            FillPaymentDefaults(*list->Payment(i));
}

void TfrmCreditCard::AddPayment(int status)
{
    // The range test relies on planned being the lowest and decommissioned the highest status. A
    // status added outside that span would be refused here.
    if (status < cpsPlanned || status > cpsDecommissioned)
        throw EKernel(QStringLiteral("TfrmCreditCard: no payment status %1").arg(status));
    if (TfrmCreditPaymentBaseDlg *d = OpenPaymentDialog(nullptr, QStringLiteral("CreditPaymentDlg")))
        d->Payment()->SetAttrValue(QStringLiteral("Status"), qint32(status));
}

void TfrmCreditCard::CopyPayment()
{
    TCreditPayment *current = CurrentPayment();
    if (!current)
        return;
    // The copy opens in the same kind of dialog as its source, because an increase and a payment
    // have separate forms.
    const QString id = current->PaymentType == cptIncrease ? QStringLiteral("CreditIncreaseDlg")
                                                           : QStringLiteral("CreditPaymentDlg");
    TfrmCreditPaymentBaseDlg *d = OpenPaymentDialog(nullptr, id);
    if (!d)
        return;
    // Edit comes first because the attributes are set on the payment object and not through the
    // dialog's fields.
    d->codPayment->Edit();
    TfrmCreditPaymentBaseDlg::CopyPaymentAttrs(*current, *d->Payment());
    // Set after the copying, so that today's date stands whatever date the source payment has.
    d->Payment()->SetAttrValue(QStringLiteral("PaymentDate"), TVariant(Date()));
}

void TfrmCreditCard::EditPayment()
{
    if (TCreditPayment *current = CurrentPayment())
        OpenPaymentDialog(current, QString());
}

// Opens a payment's dialog with the new status already entered, leaving the user to confirm it
// there. Returns null without a payment or a dialog.
TfrmCreditPaymentBaseDlg *TfrmCreditCard::OpenPaymentExecution(TCreditPayment *payment, TCreditPaymentStatus status)
{
    if (!payment)
        return nullptr;
    TfrmCreditPaymentBaseDlg *d = OpenPaymentDialog(payment, QString());
    if (!d)
        return nullptr;
    d->codPayment->Edit();
    // OpenPaymentDialog fills defaults for new payments alone, so an existing one is completed
    // here.
    FillPaymentDefaults(*payment);
    // Comes after the defaults and replaces any user planned before: the payment goes to whoever
    // executes it now.
    payment->SetAttrValue(QStringLiteral("UserVL"), CurrentUserId());
    payment->SetAttrValue(QStringLiteral("Status"), qint32(status));
    return d;
}

// Takes the first planned payment in list order. If none is left but debt remains, it opens a new
// payment, and without debt it tells the user that all payments are made.
void TfrmCreditCard::PayOrWriteOff(bool pay)
{
    TCredit *credit = GetCredit();
    TCreditPayments *list = credit->Payments();
    // The first planned payment may not be loaded yet, and the loop below sees loaded ones only.
    list->LoadAll();
    for (int i = 0; i < list->LoadedCount(); ++i) {
        TCreditPayment *p = list->Payment(i);
        if (!p->IsPlanned())
            continue;
        // A planned payment gets the executed status when paying was asked for and its type is
        // cptRetirement. In the other cases it is opened as decommissioned.
        const bool execute = pay && p->PaymentType == cptRetirement;
        OpenPaymentExecution(p, execute ? cpsExecuted : cpsDecommissioned);
        return;
    }
    // A remaining debt of 500.00 opens a new payment, while zero or a negative balance falls
    // through to the message.
    if (credit->Balance().ToDouble() > 0) {
        if (TfrmCreditPaymentBaseDlg *d = OpenPaymentDialog(nullptr, QStringLiteral("CreditPaymentDlg")))
            d->Payment()->SetAttrValue(QStringLiteral("Status"), qint32(pay ? cpsExecuted : cpsDecommissioned));
        return;
    }
    throw EGUIException(KTr("Все платежи произведены"));
}

void TfrmCreditCard::RebuildPayments(bool keepDates)
{
    // Override cursors are stacked in Qt, so this one must be restored exactly once on both ways
    // out, or the wait cursor would stay on the whole application.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        codCardData->Edit();
        GetCredit()->RebuildPayments(keepDates);
        // Generated payments that still lack an account, commodity or user get them here, so that
        // they can be executed without filling each one by hand.
        FillGeneratedPaymentDefaults();
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    // Refreshed directly, so that the blinking and the enabled controls follow the state the
    // rebuild left.
    UpdateScheduleState(nullptr);
}

void TfrmCreditCard::IncreaseDebt()
{
    TfrmCreditPaymentBaseDlg *d = OpenPaymentDialog(nullptr, QStringLiteral("CreditIncreaseDlg"));
    if (!d)
        return;
    // An increase is entered as executed, unlike a payment from the add button, which starts as
    // planned.
    d->Payment()->SetAttrValue(QStringLiteral("Status"), qint32(cpsExecuted));
    // The dialog's handler may run after the card has been destroyed. A QPointer turns null then,
    // where a captured this would dangle.
    QPointer<TfrmCreditCard> self(this);
    d->AddActionHandler(std::make_shared<TEventDialogActionHandler>(
        nullptr, [self](TfrmGenericMDIDlg *) {
            if (self)
                self->CheckIncreaseColumn();
        },
        nullptr, nullptr));
}

void TfrmCreditCard::CheckIncreaseColumn()
{
    TGridColumn *column = FindGridColumn(frPayments->ugGrid, QStringLiteral("Increase"));
    // A column already in sight needs no counting.
    if (!column || column->Visible())
        return;
    TCreditPayments *list = GetCredit()->Payments();
    int count = 0;
    for (int i = 0; i < list->LoadedCount(); ++i)
        if (!list->Payment(i)->IsAttrNull(QStringLiteral("Increase")))
            ++count;
    // The first increase brings its column; later ones leave the user's choice alone.
    if (count == 1)
        column->SetVisible(true);
}

void TfrmCreditCard::ShowCreditGraph(int kind)
{
    std::shared_ptr<TCreditGraphData> data;
    if (kind == 0)
        data = std::make_shared<TCreditBalanceDynamicsGraphData>(*GetCredit());
    else
        data = std::make_shared<TCreditPaymentProportionGraphData>(*GetCredit());
    // The dialog starts from the period the data covers and changes both ends in place. If the
    // user cancels, no graph is shown.
    TVariant begin = data->PeriodBegin(), end = data->PeriodEnd();
    if (!ShowDateRangeDialog(begin, end))
        return;
    data->SetPeriod(begin, end);
    // The data object is made anew by this call and its address is the key, so two graphs that are
    // open together do not share one.
    TfrmGraph::ShowGraph(data, nullptr, PointerToHex(data.get()), QStringLiteral("GraphForm"));
}

// Brings the enabled controls, the blinking, the lock icon and the footer in line with the credit.
// A field limits the first and the lock icon to changes that concern them; null refreshes
// everything.
void TfrmCreditCard::UpdateScheduleState(TField *field)
{
    TCredit *credit = GetCredit();
    if (!credit)
        return;
    const QString name = field ? field->FieldName() : QString();
    const bool autoBuild = credit->AutoBuildPayments;
    // Direct children are enough, since widgets inside an editor follow its enabled state. The
    // check box is spared, or the user could not switch the schedule on again. The loop must run
    // before the narrower rules below, because it enables all the others alike.
    if (!field || name == QLatin1String("AutoBuildPayments"))
        for (QWidget *w : gbSchedule->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (w != cbAutoBuildPayments)
                w->setEnabled(autoBuild);
    aRebuild->setEnabled(autoBuild);
    aRebuildKeepDates->setEnabled(autoBuild);
    btnRebuild->setEnabled(autoBuild);
    const bool incorrect = credit->PaymentsState == cpsIncorrect;
    // Acts when the state flips and not on every record change: restarting a running timer each
    // time would put off its next tick and make the blinking stumble while the user types.
    if (incorrect != tmBuildPayments->isActive()) {
        m_blinkPhase = false;
        if (incorrect)
            tmBuildPayments->start();
        else
            tmBuildPayments->stop();
        aRebuild->setIcon(incorrect ? m_blink : QIcon());
    }
    const bool periodic = credit->Periodicity != ptOnce;
    // An interval in days has a meaning for the custom periodicity alone, and a number of payments
    // for anything but a single one.
    for (QWidget *w : {static_cast<QWidget *>(lblPeriodicityDays), static_cast<QWidget *>(edPeriodicityDays)})
        w->setEnabled(autoBuild && credit->Periodicity == ptCustom);
    for (QWidget *w : {static_cast<QWidget *>(lblPaymentCount), static_cast<QWidget *>(edPaymentCount)})
        w->setEnabled(autoBuild && periodic);
    // Relies on the order of the interest types: those numbered below itDebtIncrease have a base
    // payment. A new type has to be placed with this comparison in mind.
    for (QWidget *w : {static_cast<QWidget *>(lblPaymentBaseSum), static_cast<QWidget *>(edPaymentBaseSum)})
        w->setEnabled(autoBuild && credit->InterestType < itDebtIncrease);
    if (!field || name == QLatin1String("LockAutoCalcPayment"))
        sbLockAutoCalcPayment->setIcon(
            UVLCreditCardImage(credit->LockAutoCalcPayment ? "siAutoRecalcPairDisabled" : "siAutoRecalcPairEnabled"));
    if (ftPayments)
        ftPayments->Recalculate();
}

void TfrmCreditCard::TimerTick()
{
    // Blinking starts with the transparent icon and phase false, so the first tick, half a second
    // later, shows the picture and the second hides it again.
    m_blinkPhase = !m_blinkPhase;
    aRebuild->setIcon(m_blinkPhase ? GetKernelImages().siExecute->GetIcon() : m_blink);
}

// Opens the card of the credit that a payment belongs to and puts the grid on that payment, so
// that CurrentPayment returns it afterwards. It throws rather than return null, and both callers
// below rely on that.
TfrmCreditCard *TfrmCreditCard::OpenForPayment(TFormManager &manager, const QString &formId, TId paymentId,
                                               TfrmUnique *owner)
{
    const TStoredRecordClass *paymentClass = UVLCreditCardPaymentClass(formId);
    // The credit is looked up before any form opens, so an unknown payment id ends in a message
    // and not in an empty card.
    const TVariant credit = ReadFieldById(paymentClass, QStringLiteral("Credit"), DefaultStorage(), paymentId);
    if (credit.IsNullOrEmpty())
        throw EGUIException(Format(KTr("Кредит платежа с идентификатором %d не найден"), {paymentId}));
    TfrmCreditCard *creditCard = nullptr;
    TfrmCard::OpenPreparedCard(manager, formId, credit.AsInt64(), owner, [&](TfrmCard &card) {
        creditCard = qobject_cast<TfrmCreditCard *>(&card);
        if (!creditCard)
            throw EKernel(QStringLiteral("TfrmCreditCard: %1 opened no credit card").arg(formId));
        // The payment may have been deleted between the lookup above and the loading of the card,
        // so finding it once is no guarantee here.
        if (!creditCard->ccdPayments->Locate(QStringLiteral("Id"), TVariant(paymentId)))
            throw EGUIException(Format(
                KTr("Платеж с идентификатором %d не найден. Возможно, объект был удален другим пользователем"),
                {paymentId}));
    });
    // Covers the case that the callback was not run and the pointer is still null.
    if (!creditCard)
        throw EKernel(QStringLiteral("TfrmCreditCard: %1 opened no credit card").arg(formId));
    return creditCard;
}

void TfrmCreditCard::EditPaymentById(TFormManager &manager, const QString &formId, TId paymentId, TfrmUnique *owner)
{
    OpenForPayment(manager, formId, paymentId, owner)->EditPayment();
}

void TfrmCreditCard::CopyPaymentById(TFormManager &manager, const QString &formId, TId paymentId, TfrmUnique *owner)
{
    OpenForPayment(manager, formId, paymentId, owner)->CopyPayment();
}

// FillPaymentDefaults asks for the node through this method, so the same base code serves both
// cards, each with its own settings.
TCreditDefaultSettings *TfrmBorrowingCard::GetDefaultSettings() const
{
    return GetDefaultSettingsManager()->GetNode<TBorrowingDefaultSettings>();
}

TCreditDefaultSettings *TfrmLendingCard::GetDefaultSettings() const
{
    return GetDefaultSettingsManager()->GetNode<TLendingDefaultSettings>();
}

namespace {
// Runs during static initialization: registers both cards, their entries for opening a payment by
// id, the shared form settings and the images used above.
const bool UVLCreditCardRegistered = [] {
    const QList<QPair<QString, TFormFactory>> cards{{QStringLiteral("BorrowingCard"), FormClassOf<TfrmBorrowingCard>()},
                                                    {QStringLiteral("LendingCard"), FormClassOf<TfrmLendingCard>()}};
    for (const auto &[id, factory] : cards) {
        TRegInfo info;
        info.Id = id;
        info.FormClass = factory;
        info.Register();
        // A named copy, because a structured binding cannot be captured by a lambda before C++20.
        // The lambdas hold it by value, as they outlive the loop.
        const QString formId = id;
        TPaymentCardEntries entries;
        entries.EditPaymentById = [formId](TId paymentId, TfrmUnique *owner) {
            // An owner that has a form manager gets the card opened in that one. Otherwise the
            // general form manager is used.
            TfrmCreditCard::EditPaymentById(owner && owner->Manager() ? *owner->Manager() : GetFormManager(), formId,
                                            paymentId, owner);
        };
        entries.CopyPaymentById = [formId](TId paymentId, TfrmUnique *owner) {
            TfrmCreditCard::CopyPaymentById(owner && owner->Manager() ? *owner->Manager() : GetFormManager(), formId,
                                            paymentId, owner);
        };
        // Registered under the form id, the same text that UVLCreditCardPaymentClass later turns
        // into a payment class.
        GetPaymentCardRegistry().Register(id, entries);
    }
    AssociateFormSettings<TfrmCreditCard, TUniqueFormSizePosSettings>();
    RegisterKernelImage(QStringLiteral("siPlanned"), QStringLiteral(":/vl/images/<size>/x-office-calendar.png"));
    RegisterKernelImage(QStringLiteral("siDecomissioned"), QStringLiteral(":/vl/images/<size>/edit-clear.png"));
    RegisterKernelImage(QStringLiteral("siAutoRecalcPairEnabled"), QStringLiteral(":/vl/images/<size>/view-refresh.png"));
    RegisterKernelImage(QStringLiteral("siAutoRecalcPairDisabled"),
                        QStringLiteral(":/kernel/images/<size>/system-lock-screen.png"));
    return true;
}();
} // namespace

#include "moc_UVLCreditCard.cpp"
