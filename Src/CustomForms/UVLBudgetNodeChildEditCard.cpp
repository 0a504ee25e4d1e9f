/*
 * Edits an existing budget line and lists it, with the lines below it, in a checkable grid. The
 * opener passes the constraint calculator, the fact calculator and the line as parameters 0 to 2,
 * and the methods fetch the line again through Source() instead of keeping a copy. The constructor
 * builds a one-root line collection over that source and binds the grid to it, then
 * AfterConstruction copies the line's name, remarks and constraint into the card's data. On OK the
 * inherited work runs first, and then the unchecked lines are deleted.
 */
#include "UVLBudgetNodeChildEditCard.h"

#include "UKCoatedObjectRegistry.h"
#include "UKTranslate.h"
#include "UKUtil.h"
#include "UVLBudgetGridRegistry.h"

#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

TfrmBudgetNodeChildEditCard::TfrmBudgetNodeChildEditCard(const TFormContext &context, QWidget *parent)
    : TfrmBudgetNodeChildCard(context, parent)
{
    setObjectName(QStringLiteral("frmBudgetNodeChildEditCard"));
    setWindowTitle(KTr("Редактирование элемента"));
    btnOK->setText(KTr("Сохранить"));
    setMinimumHeight(380);
    const IBudgetLineSourcePtr source = Source();
    // The lines plan with the card's calculator, so that a changed constraint shows before it is saved.
    m_lines = std::make_unique<TBudgetLines>(
        source->GetBudget(), std::dynamic_pointer_cast<IBudgetFactCalculator>(GetParam(1).AsInterface()),
        PreviewCalculator(), source->GetIsIncome());
    pnlLines = new QFrame(pnlClient);
    pnlLines->setObjectName(QStringLiteral("pnlLines"));
    auto *layout = new QVBoxLayout(pnlLines);
    layout->setContentsMargins(0, 0, 0, 0);
    dsLinesData = new TCoatedColDataSet(this);
    dsLines = new TDataSource(this);
    dsLines->SetDataSet(dsLinesData);
    Grid = new TBudgetGrid(pnlLines);
    layout->addWidget(Grid);
    Grid->ShowCheckBoxes(true);
    pnlClientLayout->addWidget(pnlLines, 1);
    // The columns stand before the stored layout is applied to them.
    m_lines->InsertLine(0)->Source = source;
    // The data set gets a plain pointer, while m_lines keeps ownership, so the collection has to
    // outlive the open data set.
    dsLinesData->SetCollection(m_lines.get());
    dsLinesData->Open();
    Grid->SetLinesSource(dsLines, false);
    // Wide enough that a line's plan, fact and progress show beside its name without scrolling.
    int shown = 2 * Grid->frameWidth() + Grid->verticalScrollBar()->sizeHint().width();
    for (const char *field : {"Name", "ConstraintSum", "FactVal", "Progress"})
        if (const TGridColumn *column = FindGridColumn(Grid, QLatin1String(field)))
            shown += column->Width();
    const QMargins around = ClientLayout()->contentsMargins();
    // The card is only ever widened here: if it is already wider than the four columns plus
    // margins need, the width stays, and the height is not touched.
    resize(std::max(width(), shown + around.left() + around.right()), height());
}

TfrmBudgetNodeChildEditCard::~TfrmBudgetNodeChildEditCard()
{
    // m_lines is destroyed right after this body, but the grid and data set are Qt children that
    // go later, with the base class. They are therefore disconnected here, while the lines still
    // exist.
    Grid->SetDataSource(nullptr);
    dsLinesData->Close();
}

IBudgetLineSourcePtr TfrmBudgetNodeChildEditCard::Source() const
{
    // Index 2 is the line's place in the parameter list of OpenBudgetNodeChildEditCard. The
    // callers use the result without a null test, so that parameter must implement
    // IBudgetLineSource.
    return std::dynamic_pointer_cast<IBudgetLineSource>(GetParam(2).AsInterface());
}

void TfrmBudgetNodeChildEditCard::AfterConstruction()
{
    const IBudgetLineSourcePtr source = Source();
    TBudgetNodeChildData *data = Data();
    data->SetAttrValue(QStringLiteral("Name"), source->GetName());
    data->SetAttrValue(QStringLiteral("Remarks"), source->GetRemarks());
    TBudgetConstraintType type = bctNone;
    double value = 0;
    source->GetConstraint(type, value);
    // The single stored value goes into one of two attributes, depending on the type: bctAmount
    // with 5000 fills ConstrValue, bctPart with 25 fills ConstrPercent, and with other types both
    // are left alone.
    ChooseType(type);
    // As stored: a value typed before plans were checked shows as it is and is refused at OK.
    if (type == bctAmount)
        data->SetDerivedAttrValue(QStringLiteral("ConstrValue"), value);
    else if (type == bctPart)
        data->SetDerivedAttrValue(QStringLiteral("ConstrPercent"), value);
    ChooseCalendar(source->GetConstraintCalendar());
    TfrmBudgetNodeChildCard::AfterConstruction();
}

void TfrmBudgetNodeChildEditCard::GetParentSource(IBudgetLineSourcePtr &source)
{
    Source()->GetParent(source);
}

void TfrmBudgetNodeChildEditCard::GetChildSources(TBudgetLineSourceArray &sources)
{
    Source()->GetChildren(sources);
}

void TfrmBudgetNodeChildEditCard::GetElementKey(QString &key)
{
    key = Source()->GetKey();
}

TBudget *TfrmBudgetNodeChildEditCard::GetBudget()
{
    return Source()->GetBudget();
}

bool TfrmBudgetNodeChildEditCard::IsNameEditable()
{
    // A line can be renamed only if its source also implements IBudgetNodeRename. ApplyElement
    // makes the same test, so the two must change together.
    return std::dynamic_pointer_cast<IBudgetNodeRename>(Source()) != nullptr;
}

void TfrmBudgetNodeChildEditCard::ApplyElement(const QString &name, IBudgetLineSourcePtr &source)
{
    source = Source();
    if (const auto rename = std::dynamic_pointer_cast<IBudgetNodeRename>(source))
        rename->SetName(name);
}

void TfrmBudgetNodeChildEditCard::Recalculate()
{
    TfrmBudgetNodeChildCard::Recalculate();
    Grid->WidenToContents();
    Grid->viewport()->update();
}

void TfrmBudgetNodeChildEditCard::Refresh()
{
    TfrmBudgetNodeChildCard::Refresh();
    // Without a root line there is nothing to reread, and GetLine(0) would have no valid index.
    if (m_lines->Count() == 0)
        return;
    dsLinesData->DisableControls();
    try {
        m_lines->GetLine(0)->Refresh(Source());
    } catch (...) {
        dsLinesData->EnableControls();
        throw;
    }
    dsLinesData->EnableControls();
}

void TfrmBudgetNodeChildEditCard::DoOK()
{
    // The deletions come last: if the inherited OK throws, no line has been deleted.
    TfrmBudgetNodeChildCard::DoOK();
    DeleteUnchecked(Source());
}

void TfrmBudgetNodeChildEditCard::DeleteUnchecked(const IBudgetLineSourcePtr &source)
{
    // An unchecked line is deleted as a whole and its children are not visited. With B unchecked
    // and C checked under the card's line, B is deleted and the search goes on below C. The walk
    // starts at the card's own line, so unchecking that one deletes it too.
    if (!Grid->IsKeyChecked(source->GetKey())) {
        source->Delete();
        return;
    }
    TBudgetLineSourceArray children;
    source->GetChildren(children);
    for (const IBudgetLineSourcePtr &c : std::as_const(children))
        DeleteUnchecked(c);
}

void TBudgetNodeChildEditCardSettings::ApplyToForm()
{
    TUniqueFormSizePosSettings::ApplyToForm();
    // The grid's column layout travels with the size and position; a form of another class gives a
    // null cast and is skipped.
    if (auto *card = qobject_cast<TfrmBudgetNodeChildEditCard *>(Form()))
        BudgetGrid->ApplyToGrid(card->Grid);
}

void TBudgetNodeChildEditCardSettings::ReadFromForm()
{
    TUniqueFormSizePosSettings::ReadFromForm();
    if (auto *card = qobject_cast<TfrmBudgetNodeChildEditCard *>(Form()))
        BudgetGrid->ReadFromGrid(card->Grid);
}

TfrmUnique *OpenBudgetNodeChildEditCard(const IBudgetConstraintCalculatorPtr &constraints,
                                        const IBudgetFactCalculatorPtr &facts, TfrmUnique *owner,
                                        const IBudgetLineSourcePtr &source, bool &created, TFormManager &manager)
{
    TfrmUnique *form = nullptr;
    // The line's key tells the cards of different lines apart. The parameter order is a contract
    // with GetParam(1) in the constructor and GetParam(2) in Source().
    created = manager.OpenForm(QStringLiteral("BudgetNodeChildEditCard"), source->GetKey(), owner, &form,
                               {TVariant(IInterfacePtr(constraints)), TVariant(IInterfacePtr(facts)),
                                TVariant(IInterfacePtr(source))});
    return form;
}

namespace {
const TCoatedClassRegistrar<TBudgetNodeChildEditCardSettings> UVLBudgetNodeChildEditCardSettingsRegistered;
// The constant exists for its initializer, which registers the form during static initialization.
// The Id must equal the string given to OpenForm.
const bool UVLBudgetNodeChildEditCardRegistered = [] {
    TRegInfo info;
    info.Id = QStringLiteral("BudgetNodeChildEditCard");
    info.FormClass = FormClassOf<TfrmBudgetNodeChildEditCard>();
    info.Register();
    AssociateFormSettings<TfrmBudgetNodeChildEditCard, TBudgetNodeChildEditCardSettings>();
    return true;
}();
} // namespace

#include "moc_UVLBudgetNodeChildEditCard.cpp"
