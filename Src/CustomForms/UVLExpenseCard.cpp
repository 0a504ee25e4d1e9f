/*
 * Adds a discount to the transfer card: a read-only text with a button and F5, both opening the
 * discount dialog, and a footer that sums the lines' totals. The text is rebuilt from the document
 * in dsCardDataDataChange, on changes of the card's data and after the dialog closes. The footer
 * follows the grid's data source through its own link, created in AfterConstruction once the lines
 * are open.
 */
#include "UVLExpenseCard.h"

#include "UKApplication.h"
#include "UKGUIUtils.h"
#include "UKList.h"
#include "UKRegistry.h"
#include "UKRegistryBinding.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UVLCardUtils.h"
#include "UVLDiscDlg.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QShortcut>
#include <QVBoxLayout>

QString DiscountText(const QString &discText, const QString &sign, double discPercent)
{
    // The emptiness test must come first, since at(0) needs a character. A sum of 150 at 5 percent
    // reads "150 USD (5%)" with a lettered sign and "150$ (5%)" with a symbol.
    const QString separator = !sign.isEmpty() && sign.at(0).isLetter() ? QStringLiteral(" ") : QString();
    return Format(QStringLiteral("%s%s%s (%s%%)"), {discText, separator, sign, FloatToStr(discPercent)});
}

TfrmExpenseCard::TfrmExpenseCard(const TFormContext &context, QWidget *parent)
    : TfrmTransferCard(context, parent)
{
    setObjectName(QStringLiteral("frmExpenseCard"));
    pnlDisc = new QFrame(pnlItems);
    pnlDisc->setObjectName(QStringLiteral("pnlDisc"));
    auto *layout = new QHBoxLayout(pnlDisc);
    layout->setContentsMargins(0, 0, 0, 0);
    edDisc = new TDBEditor(pnlDisc);
    edDisc->setObjectName(QStringLiteral("edDisc"));
    edDisc->SetReadOnly(true);
    edDisc->setReadOnly(true);
    edDisc->setMinimumWidth(170);
    auto *button = edDisc->BuiltInButtons()->Add<TDBEllipsisEditorButton>();
    button->OnClick = [this](TDBEditorButton *) { ShowDiscountDialog(); };
    edDisc->UpdateLayout();
    lblDisc = NewLabel(pnlDisc, "lblDisc", KTr("Скидка (F5):"), edDisc);
    auto *f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    // F5 answers only while the focus is in this card or one of its children.
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, Guarded([this] { ShowDiscountDialog(); }));
    layout->addWidget(lblDisc);
    layout->addWidget(edDisc, 1);
}

TfrmExpenseCard::~TfrmExpenseCard()
{
    // The link's callbacks use m_footer, so the link goes first. The footer is deleted here,
    // before the base destructor takes down the grid frame it sits in.
    m_itemsLink.reset();
    delete m_footer;
}

void TfrmExpenseCard::InitForm()
{
    TfrmTransferCard::InitForm();
    if (auto *bottom = qobject_cast<QBoxLayout *>(frItems->pnlBottom->layout()))
    {
        pnlDisc->setParent(frItems->pnlBottom);
        // The discount's figure is short; the room beside the buttons goes to the account's name.
        bottom->addWidget(pnlDisc);
    }
}

void TfrmExpenseCard::AfterConstruction()
{
    TfrmTransferCard::AfterConstruction();
    // The footer needs the grid's fields, which exist once the lines are open.
    m_footer = new TGridFooter(frItems->pnlGrid, {QStringLiteral("Total")}, GetExpense()->Items.get(), frItems->ugGrid);
    frItems->pnlGrid->layout()->addWidget(m_footer);
    m_itemsLink = std::make_unique<TEventDataLink>();
    m_itemsLink->OnRecordChanged = [this](TField *) { m_footer->Recalculate(); };
    // A line removed or added changes the sum as much as an edited one.
    m_itemsLink->OnDataSetChanged = [this] { m_footer->Recalculate(); };
    // Attached after both callbacks are set and the footer exists; the first sum is then asked for
    // directly.
    m_itemsLink->SetDataSource(frItems->dsGrid);
    m_footer->Recalculate();
    dsCardDataDataChange(nullptr);
}

void TfrmExpenseCard::InitNewObject()
{
    TfrmTransferCard::InitNewObject();
    // A starting value, not a sum the user typed: the discount stays a percent until one is typed.
    GetExpense()->SetDerivedAttrValue(QStringLiteral("Disc"), TVariant(0.0));
}

void TfrmExpenseCard::dsCardDataDataChange(TField *field)
{
    TfrmTransferCard::dsCardDataDataChange(field);
    TExpense *doc = GetExpense();
    if (!doc || !edDisc)
        return;
    QString sign;
    GetAttrDisplayText(doc, QStringLiteral("MoneyType"), &GetRegistry(), sign);
    QString disc;
    GetAttrDisplayText(doc, QStringLiteral("Disc"), &GetRegistry(), disc);
    edDisc->setText(DiscountText(disc, sign, doc->DiscPercent));
    // Shows the text from its beginning when it is wider than the editor.
    edDisc->setCursorPosition(0);
}

void TfrmExpenseCard::ShowDiscountDialog()
{
    TfrmDiscDlg dialog(this, GetExpense());
    dialog.exec();
    // Runs however the dialog was closed, so the text matches the document's present state.
    dsCardDataDataChange(nullptr);
}

namespace {
// The lambda runs during static initialization and registers the form class under the id
// "ExpenseCard".
const bool UVLExpenseCardRegistered = [] {
    TRegInfo info;
    info.Id = QStringLiteral("ExpenseCard");
    info.FormClass = FormClassOf<TfrmExpenseCard>();
    info.Register();
    return true;
}();
} // namespace

#include "moc_UVLExpenseCard.cpp"
