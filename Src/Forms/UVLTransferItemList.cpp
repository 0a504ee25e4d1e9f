/*
 * Lists income and expense lines together as rows of one union query. BuildQuery tags each part
 * with 0 or 1, RowKind reads that tag back from the loaded row, and the tag indexes ItemKinds(),
 * which gives the line class, document class and card. The filter finds its part by table name
 * instead, because it works before any row exists. Rows carry line ids, while cards and deletion
 * work on the owning document, so DocumentOfLine translates between the two. The totals read the
 * same collection as the grid.
 */
#include "UVLTransferItemList.h"

#include "UKApplication.h"
#include "UKAttrInfo.h"
#include "UKCoatedObjectRegistry.h"
#include "UKRegistryBinding.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UVLEarnSpendCard.h"
#include "UVLExpense.h"
#include "UVLIncome.h"
#include "UVLMoneyTypeTotalsGridFrame.h"
#include "UVLTransactionRegistry.h"


namespace {
const TCoatedClassRegistrar<TTransferItemInList> UVLTransferItemListTransferItemInListRegistered;
const TCoatedClassRegistrar<TTransferItemListFilter> UVLTransferItemListTransferItemListFilterRegistered;

// By TransferItemType.
struct TItemKind
{
    // Document is the class that is loaded, changed and saved; Line supplies the table that the
    // query and the filter work with.
    const TStoredRecordClass *Document;
    const TStoredRecordClass *Line;
    QString DocumentRef; // the line's column of its document
    QString CardFormId;
};
// The position in the array is the TransferItemType: 0 income, 1 expense. BuildQuery writes the
// same numbers as SQL literals and RowKind admits only 0 and 1, so a new or moved entry must be
// matched in both places.
const std::array<TItemKind, 2> &ItemKinds()
{
    static const std::array<TItemKind, 2> kinds = {{
        {TIncome::StoredClass(), TIncomeItem::StoredClass(), QStringLiteral("Income"), QStringLiteral("IncomeCard")},
        {TExpense::StoredClass(), TExpenseItem::StoredClass(), QStringLiteral("Expense"), QStringLiteral("ExpenseCard")},
    }};
    return kinds;
}
} // namespace

// ---- row

bool TTransferItemInList::IsCalcAttrNull(const QString &name) const
{
    // The date is held outside the published fields, so its null state is answered from
    // m_dateNull; other names go to the base class.
    if (name.compare(QLatin1String("TransferDate"), Qt::CaseInsensitive) == 0)
        return m_dateNull;
    return TTransferItem::IsCalcAttrNull(name);
}

void TTransferItemInList::DoAfterLoad(const IReadDBObjectPtr &row)
{
    // The base loads first, then the date is taken from the row. A row without a TransferDate
    // column leaves the date and its null flag as they were.
    TTransferItem::DoAfterLoad(row);
    // The line's copy of its document's date, which the list reads without the document.
    if (row && row->GetMetaData()->FindFieldIndex(QStringLiteral("TransferDate")) >= 0)
    {
        const TVariant date = row->GetValueByName(QStringLiteral("TransferDate"));
        m_dateNull = date.IsNullOrEmpty();
        m_transferDate = m_dateNull ? TDateTime() : date.AsDateTime();
    }
}

// ---- filter

QString TTransferItemListFilter::DocumentRef() const
{
    // The part is recognised by its FROM table, compared without regard to case. Outside a part,
    // or for a table of neither kind, the result is empty, and both callers test for that.
    const QString table = Part() ? Part()->From().trimmed() : QString();
    for (const TItemKind &kind : ItemKinds())
        if (table.compare(kind.Line->GetTableName(), Qt::CaseInsensitive) == 0)
            return kind.DocumentRef;
    return QString();
}

QStringList TTransferItemListFilter::GetAccountFields() const
{
    const QString ref = DocumentRef();
    // For the income part this gives "Income->Account", a path from the line through its document.
    if (!ref.isEmpty())
        return {ref + QStringLiteral("->Account")};
    // Binding the parameters: every part's name.
    QStringList all;
    for (const TItemKind &kind : ItemKinds())
        all << kind.DocumentRef + QStringLiteral("->Account");
    return all;
}

QString TTransferItemListFilter::GetUserField() const
{
    const QString ref = DocumentRef();
    // The user is stored on the document, so within a part the path goes through the reference, as
    // in "Expense->UserVL".
    return ref.isEmpty() ? TOperationListFilter::GetUserField() : ref + QStringLiteral("->UserVL");
}

// ---- totals

TfrTransferItemTotals::TfrTransferItemTotals(QWidget *parent)
    : TfrHiding(parent)
{
    setObjectName(QStringLiteral("frTransferItemTotals"));
    frIncome = AddTotalsGrid(QStringLiteral("frIncome"), KTr("Доходы"));
    frExpense = AddTotalsGrid(QStringLiteral("frExpense"), KTr("Расходы"));
    frBalance = AddTotalsGrid(QStringLiteral("frBalance"), KTr("Баланс"));
}

// All three grids read one collection and differ only in their value getter. They are given
// MoneyType and Total but not TransferItemType, so a line's kind reaches them only through the
// sign that BuildQuery gives to Total.
void TfrTransferItemTotals::SetSource(TCoatedCollection *collection)
{
    const QString mt = QStringLiteral("MoneyType"), total = QStringLiteral("Total");
    frIncome->SetSource(collection, {std::make_shared<TGetObjectValuePositive>(mt, false, total)});
    frExpense->SetSource(collection, {std::make_shared<TGetObjectValuePositive>(mt, true, total)});
    frBalance->SetSource(collection, {std::make_shared<TGetObjectValue>(mt, false, total)});
}

// ---- list

TfrmTransferItemList::TfrmTransferItemList(const TFormContext &context, QWidget *parent)
    : TfrmOperationList(context, parent)
{
    // The add menu is made here, and InitForm later fills it with one entry per kind.
    CreateAddMenu();
    ColorsRows = true;
}

void TfrmTransferItemList::InitForm()
{
    TfrmOperationList::InitForm();
    // The subscription names the document tables, since a line is changed by saving its document,
    // as DeleteCurrentItem does.
    SubscribeTables({TIncome::StoredClass()->GetTableName(), TExpense::StoredClass()->GetTableName()});
    for (const TItemKind &kind : ItemKinds())
        AddNewCardItem(kind.CardFormId, kind.Document);
}

TfrHiding *TfrmTransferItemList::CreateTotals()
{
    frTotals = new TfrTransferItemTotals(pnlGridArea);
    frTotals->SetSource(Collection());
    return frTotals;
}

IQueryTextPtr TfrmTransferItemList::BuildQuery()
{
    // Type names come from the storage, so the CASTs suit the database in use. The NULL columns
    // are cast to give Qty and Price a numeric type in the income part, which has neither.
    const IStoragePtr storage = GetStorage(Collection()->Storage());
    const QString integer = storage->GetSQLTypeName(atInteger, 0);
    const QString real = storage->GetSQLTypeName(atFloat, 0);
    auto text = std::make_shared<TUnionSelectQueryText>();
    auto income = std::make_shared<TSelectQueryText>(TIncomeItem::StoredClass()->GetTableName());
    income->SetFields(QStringLiteral("Id,Income->Account,Income->UserVL,CAST (0 AS %1) TransferItemType,TransferDate,"
                                     "Income->MoneyType,Comm,Remarks,TradePlace,Total,CAST (NULL AS %2) Qty, "
                                     "CAST (NULL AS %2) Price")
                          .arg(integer, real));
    auto expense = std::make_shared<TSelectQueryText>(TExpenseItem::StoredClass()->GetTableName());
    // Expense totals are turned negative: Total 100 with Disc 10 gives 10 - 100 = -90. Both parts
    // must keep the same number and order of columns, because a union matches them by position.
    expense->SetFields(QStringLiteral("Id,Expense->Account,Expense->UserVL,CAST (1 AS %1) TransferItemType,TransferDate,"
                                      "Expense->MoneyType,Comm,Remarks,TradePlace,Disc - Total Total,Qty,Price")
                           .arg(integer));
    // UNION ALL: two lines can agree in every column shown and are still two lines.
    text->AddPart(income, ukUnionAll);
    text->AddPart(expense, ukUnionAll);
    // The numbers are column positions: 5 is TransferDate and 1 is Id, so the newest lines come
    // first. Inserting a column before the fifth changes the sort.
    text->SetOrderBy(QStringLiteral("5 DESC, 1 DESC"));
    return text;
}

int TfrmTransferItemList::RowKind(TCoatedObject *row) const
{
    // A missing row, a row of another class or an unknown type gives -1. Callers must test for it
    // before indexing ItemKinds().
    const auto *line = dynamic_cast<TTransferItemInList *>(row);
    if (!line || line->TransferItemType < 0 || line->TransferItemType > 1)
        return -1;
    return line->TransferItemType;
}

int TfrmTransferItemList::CurrentKind() const
{
    return RowKind(ccdItems->CurrentObject());
}

QString TfrmTransferItemList::GetCardFormId() const
{
    // A card form named by the base class wins; otherwise the current row's kind decides, and with
    // no row the result is empty.
    const QString adding = TfrmOperationList::GetCardFormId();
    if (!adding.isEmpty())
        return adding;
    const int kind = CurrentKind();
    return kind < 0 ? QString() : ItemKinds()[size_t(kind)].CardFormId;
}

namespace {
// The kind must be a valid index here. The result is 0 both when the line is not found and when
// its document reference is null.
TId DocumentOfLine(int kind, TId lineId)
{
    const TItemKind &k = ItemKinds()[size_t(kind)];
    const IQueryPtr query = GetStorage()->CreateQuery(
        QStringLiteral("SELECT %1 FROM %2 WHERE Id = :Id").arg(k.DocumentRef, k.Line->GetTableName()));
    query->SetParamValueByName(QStringLiteral("Id"), TVariant(lineId));
    query->Execute();
    if (!query->Next())
        return 0;
    const TVariant id = query->GetValue(0);
    return id.IsNull() ? 0 : id.AsInt64();
}
} // namespace

TId TfrmTransferItemList::GetDocumentId(TId lineId) const
{
    // The kind is taken from the current row and not from lineId, so the id passed in must belong
    // to a line of that same kind.
    const int kind = CurrentKind();
    return kind < 0 || lineId == 0 ? 0 : DocumentOfLine(kind, lineId);
}

// Hands out the document's id although the row is a line. DeleteCurrentItem, by contrast, expects
// the id of the line itself.
TId TfrmTransferItemList::GetCurrentId() const
{
    return GetDocumentId(IdOfObject(ccdItems->CurrentObject()));
}

TRegistryItem *TfrmTransferItemList::GetRegistryItem() const
{
    return DataModule<TdmTransferItemInListRegistry>()->riRepository.get();
}

void TfrmTransferItemList::DeleteCurrentItem(TId id)
{
    // The kind is looked up among the selected rows, as the id alone does not tell which table it
    // belongs to.
    int kind = -1;
    for (TCoatedObject *row : GridSelectedObjects())
        if (IdOfObject(row) == id)
        {
            kind = RowKind(row);
            break;
        }
    KernelAssert(kind >= 0, QStringLiteral("No selected line with id %1").arg(id));
    const TItemKind &k = ItemKinds()[size_t(kind)];
    // Create() gives up ownership through release(), and the unique_ptr takes it at once, so the
    // document is freed on the exception paths too.
    const std::unique_ptr<TStoredObject> object(static_cast<TStoredObject *>(k.Document->Coated()->Create().release()));
    auto *document = dynamic_cast<TTransfer *>(object.get());
    KernelAssert(document != nullptr, QStringLiteral("Not a document: ") + k.Document->ClassName());
    // The document stays, even without lines; its totals follow through its own save.
    document->LoadById(DocumentOfLine(kind, id));
    TEarnSpendContent *lines = document->Lines();
    for (int i = 0; lines->HasItem(i); ++i)
        if (IdOfObject(lines->GetItem(i)) == id)
        {
            // The line is removed from the loaded document and the save follows directly. If no
            // line matches, nothing is saved and the exception below reports the id.
            lines->Delete(i);
            document->Save();
            return;
        }
    throw EGUIException(Format(KTr("Строка документа с идентификатором %d не найдена"), {TVariant(id)}));
}

void TfrmTransferItemList::OpenCard(int mode)
{
    // The line's id is read before the card opens and is used afterwards to find the line in it.
    // In mode 0 it stays 0, so nothing is located.
    const TId line = mode == 0 ? 0 : IdOfObject(ccdItems->CurrentObject());
    TfrmOperationList::OpenCard(mode);
    if (auto *card = dynamic_cast<TfrmEarnSpendCard *>(OpenedCard()); card && line != 0)
        card->ccdItems->Locate(QStringLiteral("Id"), TVariant(line));
}

void RegisterTransferItemList(TFormManager &manager)
{
    // No card is named here, because GetCardFormId chooses between IncomeCard and ExpenseCard for
    // each row.
    RegisterOperationList(manager, QStringLiteral("TransferItemList"), FormClassOf<TfrmTransferItemList>(),
                          TTransferItemInList::StoredClass(), QString(),
                          QStringLiteral("TransferDate;TransferItemType;Comm;Total;MoneyType;Account;UserVL;TradePlace;Remarks"),
                          QString(), false);
}

namespace {
// Registration runs during static initialisation; the bool exists only to give the lambda a
// variable to initialise.
const bool UVLTransferItemListRegistered = [] {
    RegisterTransferItemList(GetFormManager());
    return true;
}();
} // namespace

#include "moc_UVLTransferItemList.cpp"
