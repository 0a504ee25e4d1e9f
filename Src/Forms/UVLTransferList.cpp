/*
 * Provides the common part of document lists: the query order and a details panel that follows the
 * current row. Every UpdateActionState passes the current document to TTransactionDetailsDisplay.
 * The grid made by CreateControl then asks for its items through OnUpdateItems, and the callback
 * refills them only when the display's object generation has changed. FillItems turns the
 * document's lines into text, amount, money type and remarks. The display exists only after
 * InitForm, so earlier updates show nothing.
 */
#include "UVLTransferList.h"

#include "UKCoatedObjectRegistry.h"
#include "UKTranslate.h"
#include "UKRegistryBinding.h"
#include "UKSysUtils.h"
#include "UKUtil.h"
#include "UVLReportUtil.h"
#include "UVLTransfer.h"

#include <QLabel>
#include <QPainter>
#include <QSplitter>
#include <QVBoxLayout>

namespace {
const TCoatedClassRegistrar<TTransferListFilter> UVLTransferListTransferListFilterRegistered;
}

TfrmTransferList::TfrmTransferList(const TFormContext &context, QWidget *parent)
    : TfrmOperationList(context, parent)
{
    pnlTransferItems = AddDetailsPanel(QStringLiteral("nsTransferItems"), QStringLiteral("pnlTransferItems"),
                                       nsTransferItems);
}

TfrmTransferList::~TfrmTransferList()
{
    m_details.reset();
}

void TfrmTransferList::InitForm()
{
    TfrmOperationList::InitForm();
    // The panel was made in the constructor; the display is built on it once the base form is
    // initialised.
    m_details = std::make_unique<TTransactionDetailsDisplay>(pnlTransferItems);
}

IQueryTextPtr TfrmTransferList::BuildQuery()
{
    IQueryTextPtr text = TfrmOperationList::BuildQuery();
    // Id breaks ties between documents of one date, so the later id comes first. A query that is
    // not a plain select keeps the order the base gave it.
    if (auto select = std::dynamic_pointer_cast<ISelectQueryText>(text))
        select->SetOrderBy(QStringLiteral("TransferDate DESC, Id DESC"));
    return text;
}

void TfrmTransferList::UpdateActionState()
{
    TfrmOperationList::UpdateActionState();
    dsItemsDataChange();
}

void TfrmTransferList::dsItemsDataChange()
{
    // Before InitForm has created the display, or without an object class, there is nothing to
    // show.
    if (m_details && GetObjectClass())
        m_details->ShowObject(GetObjectClass(), GetCurrentId(),
                              dynamic_cast<TStoredObject *>(ccdItems->CurrentObject()));
}

// ---- details: the lines of a document

namespace {
const QColor TransferListDetailsFontColor(0x44, 0x44, 0x44);
}

TTransferDetailsListGrid::TTransferDetailsListGrid(QWidget *parent)
    : TMoneyItemListGrid(parent)
{
    setObjectName(QStringLiteral("TransferDetailsListGrid"));
    setFrameShape(QFrame::NoFrame);
    QPalette pal = palette();
    pal.setColor(QPalette::Text, TransferListDetailsFontColor);
    setPalette(pal);
    // FillItems gives each item ImageIndex 0, which is this single bullet.
    SetImages({MakeBullet(GetImageSize(), TransferListDetailsFontColor)});
    SetShowImages(true);
    SetColumnWidth(0, 250);
    SetColumnWidth(3, cwFill);
}

QPixmap TTransferDetailsListGrid::MakeBullet(int size, const QColor &color)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    // For size 16 the inset is 4 and the square is 8 by 8. The two rectangles below are 6 by 8 and
    // 8 by 6, and together they cover the square except its four corner pixels.
    const int inset = qRound(size * 0.25);
    const QRect square(inset, inset, size - 2 * inset, size - 2 * inset);
    // Cut corners: the outline skips the corner pixels.
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRect(square.adjusted(1, 0, -1, 0));
    p.drawRect(square.adjusted(0, 1, 0, -1));
    return pixmap;
}

QWidget *TTransferItemsDetailsDisplay::CreateControl(TTransactionDetailsDisplay *display)
{
    // The callback set below keeps plain pointers to this object and to the display, so both must
    // outlive the grid's updates.
    auto *grid = new TTransferDetailsListGrid(display->Panel());
    grid->Display = display;
    // The lines are read again only for a newly loaded object (row, class or save changed),
    // so the grid measures only then.
    grid->OnUpdateItems = [this, display, loaded = -1](TMoneyItemListGrid *, TMoneyItemListData *items) mutable {
        TStoredObject *obj = display->GetObject();
        // The last generation filled is kept inside the lambda, hence mutable. It starts at -1, so
        // a display with any other generation is filled on the first call.
        if (display->ObjectGeneration() == loaded)
            return;
        loaded = display->ObjectGeneration();
        FillItems(dynamic_cast<TTransfer *>(obj), items);
    };
    return grid;
}

void TTransferItemsDetailsDisplay::FillItems(TTransfer *document, TMoneyItemListData *items)
{
    // Old items go first, so an object that is not a TTransfer leaves the list empty.
    items->Clear();
    if (!document)
        return;
    TEarnSpendContent *lines = document->Lines();
    const TStoredRecordClass *lineClass = lines->StoredItemClass();
    TRegistryItem *lineItem = GetRegistryItemOfClass(lineClass);
    TRegistryAttr *commAttr = lineItem ? lineItem->FindAttr(QStringLiteral("Comm")) : nullptr;
    TRegistryAttr *unitAttr = lineItem ? lineItem->FindAttr(QStringLiteral("Comm2")) : nullptr;
    // Whether quantities are shown depends on the line class having a stored Qty field, so the
    // check is made once for the whole document.
    const bool hasQty = lineClass->GetStoredFields(lines->Storage()).contains(QStringLiteral("Qty"), Qt::CaseInsensitive);
    for (int i = 0; lines->HasItem(i); ++i)
    {
        TCoatedObject *line = lines->GetItem(i);
        const TVariant comm = line->GetAttrValue(QStringLiteral("Comm"));
        // A null or zero Comm gets the common name for unclassified lines. Without registry data
        // for the attribute, the raw value is shown.
        QString text = comm.IsNullOrEmpty() || comm.AsInt64() == 0 ? UVLReportUnclassifiedName()
                       : commAttr                               ? commAttr->DisplayTextOrDefault(comm, QString())
                                                                : comm.AsString();
        if (hasQty)
        {
            const QString unit = unitAttr ? unitAttr->DisplayTextOrDefault(line->GetAttrValue(QStringLiteral("Comm2")),
                                                                             QString())
                                          : QString();
            // A line "Хлеб" with Qty 2 and unit "кг" becomes "Хлеб (2 кг)".
            text = Format(u"%s (%s)", {text, ConcatWithSeparator(FloatToStr(line->GetAttrValue(QStringLiteral("Qty")).AsDouble()),
                                                                 unit, QStringLiteral(" "))});
        }
        TMoneyItemData *item = items->Add();
        item->ImageIndex = 0;
        item->SetText(text);
        item->SetAmount(line->GetAttrValue(QStringLiteral("Total")).AsDouble());
        // The money type is taken from the document and is the same for all its lines.
        item->SetMoneyType(document->MoneyType());
        item->SetRemarks(line->GetAttrValue(QStringLiteral("Remarks")).AsString());
    }
}

#include "moc_UVLTransferList.cpp"
