/*
 * Shows borrowings and lendings as a scrolled list of rows: for each credit a line with its sums
 * and a progress bar, then totals. Reload reads both sides with LoadCredits, converts them to the
 * module's currency if one is set, and passes them to the grid's SetCredits. The grid makes row
 * objects that measure and draw themselves, and caches their heights in UpdateRows; painting, hit
 * testing and the scroll range all rely on that cache, so it must be rebuilt whenever the rows or
 * the width change. The frame reloads on notifications about either kind of credit or the currency
 * rates.
 */
#include "UVLInfoCreditFrame.h"

#include "UKAmountSum.h"
#include "UKApplication.h"
#include "UKCard.h"
#include "UKCoatedObjectRegistry.h"
#include "UKGUIUtils.h"
#include "UKNotifier.h"
#include "UKQueryWorks.h"
#include "UKStorage.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UKUtil.h"
#include "UVLCredit.h"
#include "UVLCreditCalendarObject.h"
#include "UVLIcons.h"
#include "UVLInfoCreditSettingsFrame.h"
#include "UVLInfoWindowGraphTextModuleFrame.h"
#include "UVLMoneyTypeRate.h"
#include "UVLMoneyTypeRateGetter.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// Evaluated during static initialization for its side effect, the registration of the module type.
const bool UVLInfoCreditFrameRegistered = [] {
    RegisterInfoModuleType<TInfoCreditModule, TInfoCreditModuleGUI>();
    return true;
}();

QString UVLInfoCreditMoney(double amount)
{
    return TfrInfoWindowGraphTextModule::MoneyDisplayText(amount);
}

// The caption and colour of a side's total for the value type.
void UVLInfoCreditSetSide(TInfoCreditGridTotalRec &total, bool lending, TInfoCreditItemValueType valueType)
{
    if (valueType == icivtPaid) {
        total.Caption = lending ? KTr("Итого возвращено займов") : KTr("Итого выплачено кредитов");
        // An invalid colour makes the totals row use the palette's text colour.
        total.Color = QColor();
    } else {
        total.Caption = lending ? KTr("Итого остаток займов") : KTr("Итого остаток кредитов");
        total.Color = lending ? QColor(0, 128, 0) : QColor(255, 0, 0);
    }
}

} // namespace

// ---- loading

TInfoCreditItems LoadCredits(const TStoredRecordClass *creditClass, bool actual, const QString &ids)
{
    // Parsed and written again as numbers: the list comes from stored settings.
    const TIdArray idList = TextToIds(ids);
    TInfoCreditItems items;
    // Nothing was asked for. Going on would leave the condition empty and select every credit.
    if (!actual && idList.isEmpty())
        return items;
    IStoragePtr storage = GetStorage();
    // A subselect tied to the outer row by the alias c: the increases of one credit's payments,
    // planned ones left out.
    TSelectQueryText increase(CreditPaymentClassOf(creditClass)->GetTableName());
    increase.SetFields(QStringLiteral("SUM(Increase)"));
    increase.SetWhere(QStringLiteral("Credit = c.Id AND Status <> %1").arg(int(cpsPlanned)));
    auto text = std::make_shared<TSelectQueryText>(creditClass->GetTableName() + QStringLiteral(" c"));
    text->SetFields(QStringLiteral("Id, Name, Balance, CreditSum, (") + RenderSelect(storage.get(), increase) +
                    QStringLiteral(") Increase, Organization->Name OrganizationName, MoneyType"));
    // The conditions are alternatives: open credits, plus the listed ones even if closed. As it is
    // one query, a credit that meets both comes once.
    QStringList conditions;
    if (actual)
        conditions << QStringLiteral("IsClosed = 0");
    if (!idList.isEmpty())
        conditions << QStringLiteral("Id IN (%1)").arg(IdsToCommaText(idList));
    text->SetWhere(conditions.join(QStringLiteral(" OR ")));
    text->SetOrderBy(QStringLiteral("Name, CreditDate, Id"));
    IQueryPtr query = storage->CreateQuery(text);
    query->Execute();
    // The column numbers follow the order in SetFields. The total is the credit's sum plus its
    // increases, so 100000 with increases of 5000 gives 105000.
    while (query->Next()) {
        TInfoCreditItem item;
        item.Id = query->GetValue(0).AsInt64();
        item.Name = query->GetValue(1).AsString();
        item.Balance = query->GetValue(2).AsDouble();
        item.Total = query->GetValue(3).AsDouble() + query->GetValue(4).AsDouble();
        item.OrganizationName = query->GetValue(5).AsString();
        item.MoneyType = query->GetValue(6).AsInt64();
        items << item;
    }
    return items;
}

// ---- rows

TInfoCreditGridValue::TInfoCreditGridValue(const QString &name, const QString &cardFormId, qint64 id, qint64 moneyType,
                                           double total, double value, const QString &organizationName)
    : Name(name)
    , CardFormId(cardFormId)
    , OrganizationName(organizationName)
    , Id(id)
    , MoneyType(moneyType)
    , Total(total)
    , Value(value)
{
}

// The value comes first and the total in brackets. The two leading spaces are measured with the
// text and so keep a gap after the name.
QString TInfoCreditGridValue::AmountText() const
{
    return Format(u"  %s (%s) %s", {UVLInfoCreditMoney(Value), UVLInfoCreditMoney(Total),
                                    TfrInfoWindowGraphTextModule::MoneyTypeSign(MoneyType)});
}

QString TInfoCreditGridValue::NameText() const
{
    return OrganizationName.isEmpty() ? Name : Format(u"%s (%s)", {Name, OrganizationName});
}

// The amount taken off the width is the indent that Draw leaves for the icon column. The two must
// stay equal, or a row would be measured for one line and drawn on two.
bool TInfoCreditGridValue::OnOneLine(const QFontMetrics &metrics, int width) const
{
    return InfoTileTextWidth(metrics, NameText()) + InfoTileTextWidth(metrics, AmountText()) <=
           width - ScaleToScreenDPI(4) - 16;
}

int TInfoCreditGridValue::Height(const QFontMetrics &metrics, int width) const
{
    // A tile too narrow for the name beside the sums gives the sums a line of their own.
    return (OnOneLine(metrics, width) ? 1 : 2) * metrics.height() + ScaleToScreenDPI(6);
}

// The cell has the same width that UpdateRows passed to Height, so OnOneLine gives the same answer
// here and the row fills exactly the height reserved for it.
void TInfoCreditGridValue::Draw(QPainter &painter, const QRect &cell, bool hot, const TInfoCreditGrid &grid)
{
    QRect r = cell;
    r.setTop(r.top() + ScaleToScreenDPI(6));
    QFont font = grid.font();
    QColor color = grid.palette().color(QPalette::Text);
    if (hot) {
        color = grid.palette().color(QPalette::Link);
        font.setUnderline(true);
    }
    painter.setFont(font);
    painter.setPen(color);
    r.setLeft(r.left() + ScaleToScreenDPI(4) + 16);
    // The sums beside the name, or on the line below it; the name shortened when longer than its room.
    const QFontMetrics fm(font);
    const QString amount = AmountText();
    TInfoTileTexts &texts = grid.PaintedTexts();
    const QRect first(r.left(), r.top(), r.width(), fm.height());
    if (OnOneLine(fm, cell.width())) {
        texts.DrawLine(painter, first, Qt::AlignRight | Qt::AlignTop, amount);
        // The name's rectangle ends where the sums begin, so a long name cannot run under them.
        texts.DrawLine(painter, first.adjusted(0, 0, -InfoTileTextWidth(fm, amount), 0), Qt::AlignLeft | Qt::AlignTop,
                       NameText());
    } else {
        texts.DrawLine(painter, first, Qt::AlignLeft | Qt::AlignTop, NameText());
        texts.DrawLine(painter, first.translated(0, fm.height()), Qt::AlignRight | Qt::AlignTop, amount);
    }
}

void TInfoCreditGridValue::Click(TInfoCreditGrid &grid)
{
    if (grid.OnOpenCard)
        grid.OnOpenCard(CardFormId, Id);
}

TInfoCreditGridProgress::TInfoCreditGridProgress(const QString &icon, double share)
    : Icon(icon)
    , Share(share)
{
}

// The gap above the bar and the bar itself; Draw takes the same gap off the top. The width plays
// no part.
int TInfoCreditGridProgress::Height(const QFontMetrics &, int) const
{
    return ScaleToScreenDPI(2) + ScaleToScreenDPI(17);
}

void TInfoCreditGridProgress::Draw(QPainter &painter, const QRect &cell, bool, const TInfoCreditGrid &grid)
{
    QRect r = cell;
    r.setTop(r.top() + ScaleToScreenDPI(2));
    painter.drawPixmap(r.left(), r.top(), TdmIcons::Pixmap(Icon));
    // The same indent as in the value row, which lines the bar up with the name above it.
    r.setLeft(r.left() + ScaleToScreenDPI(4) + 16);
    const QColor gray(128, 128, 128);
    DrawPercentBar(&painter, grid.palette(), r, false, gray, false, QColor(192, 192, 192), Share);
    painter.setPen(gray);
    painter.setBrush(Qt::NoBrush);
    // With a thin pen drawRect reaches one pixel past the rectangle's width and height, so it is
    // reduced by one to keep the frame inside the row.
    painter.drawRect(r.adjusted(0, 0, -1, -1));
}

TInfoCreditGridTotal::TInfoCreditGridTotal(const TInfoCreditGridTotalRecArray &totals)
    : Totals(totals)
{
}

// One empty line, then a line and a gap for each total. With a line of 16 and a gap of 6, two
// totals take 16 + 2 * 22 = 60; Draw puts them at 22 and 44, and the second ends at 60.
int TInfoCreditGridTotal::Height(const QFontMetrics &metrics, int) const
{
    const int h = metrics.height();
    return h + (h + ScaleToScreenDPI(6)) * int(Totals.size());
}

void TInfoCreditGridTotal::Draw(QPainter &painter, const QRect &cell, bool, const TInfoCreditGrid &grid)
{
    painter.setFont(grid.font());
    const QFontMetrics fm(grid.font());
    const int h = fm.height();
    // The widest sum and the widest currency sign of all totals set the column widths, so the
    // figures of the lines stand under each other.
    int sumWidth = 0, signWidth = 0;
    for (const TInfoCreditGridTotalRec &t : Totals) {
        sumWidth = qMax(sumWidth, InfoTileTextWidth(fm, UVLInfoCreditMoney(t.Sum)));
        signWidth =
            qMax(signWidth, InfoTileTextWidth(fm, QLatin1Char(' ') + TfrInfoWindowGraphTextModule::MoneyTypeSign(t.MoneyType)));
    }
    const QColor text = grid.palette().color(QPalette::Text);
    TInfoTileTexts &texts = grid.PaintedTexts();
    int top = cell.top();
    for (const TInfoCreditGridTotalRec &t : Totals) {
        top += ScaleToScreenDPI(6) + h;
        // The sum keeps its room before the caption; a tile narrower than the sum shortens it too.
        const QRect signRect(qMax(cell.right() - signWidth + 1, cell.left()), top, qMin(signWidth, cell.width()), h);
        // Laid out from the right. In a cell from 4 to 203, a sign 20 wide starts at 184 and a sum
        // 60 wide at 124, which leaves 4 to 123 for the caption. The bounds keep positions from
        // passing the left edge and widths from going negative.
        const QRect sumRect(qMax(signRect.left() - sumWidth, cell.left()), top,
                            qMax(signRect.left() - qMax(signRect.left() - sumWidth, cell.left()), 0), h);
        painter.setPen(t.Color.isValid() ? t.Color : text);
        texts.DrawLine(painter, signRect, Qt::AlignLeft, QLatin1Char(' ') + TfrInfoWindowGraphTextModule::MoneyTypeSign(t.MoneyType));
        texts.DrawLine(painter, sumRect, Qt::AlignRight, UVLInfoCreditMoney(t.Sum));
        painter.setPen(text);
        texts.DrawLine(painter, QRect(cell.left(), top, sumRect.left() - cell.left(), h), Qt::AlignRight,
                       Format(u"%s: ", {t.Caption}));
    }
}

// ---- grid

TInfoCreditGrid::TInfoCreditGrid(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("InfoCreditGrid"));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFrameShape(QFrame::NoFrame);
    // Without tracking, move events come only while a button is held, and rows would not light up
    // under the pointer.
    viewport()->setMouseTracking(true);
}

TInfoCreditGrid::~TInfoCreditGrid() = default;

// Appends two rows per credit, the sums and then the bar, and fills in the side's total. The
// total's currency is 0 for no credits or for differing currencies, a mark that SetCredits uses to
// leave the total out.
void TInfoCreditGrid::AddCredits(const TInfoCreditItems &items, const QString &cardFormId,
                                 TInfoCreditGridTotalRec &total, const QString &icon,
                                 TInfoCreditItemValueType valueType)
{
    total.MoneyType = items.isEmpty() ? 0 : items.first().MoneyType;
    TCurrency sum;
    for (const TInfoCreditItem &item : items) {
        if (item.MoneyType != total.MoneyType)
            total.MoneyType = 0;
        // With a total of 1000 and a balance of 250 the paid value is 750 and the bar's share
        // 0.75; the share is the paid part whichever value is shown.
        const double value = valueType == icivtPaid ? item.Total - item.Balance : item.Balance;
        sum += AmountKopecks(value);
        m_items.push_back(std::make_unique<TInfoCreditGridValue>(item.Name, cardFormId, item.Id, item.MoneyType,
                                                                 item.Total, value, item.OrganizationName));
        // A credit with a zero total gets an empty bar instead of a division by zero.
        const double share = item.Total == 0 ? 0 : (item.Total - item.Balance) / item.Total;
        m_items.push_back(std::make_unique<TInfoCreditGridProgress>(icon, share));
    }
    total.Sum = sum.ToDouble();
}

// Replaces all rows: borrowings first, then lendings, then at most one row holding the totals.
void TInfoCreditGrid::SetCredits(const TInfoCreditItems &borrowings, const TInfoCreditItems &lendings,
                                 TInfoCreditItemValueType valueType)
{
    m_items.clear();
    // The old index refers to rows that are gone.
    m_hotRow = -1;
    TInfoCreditGridTotalRecArray totals(1);
    UVLInfoCreditSetSide(totals[0], false, valueType);
    AddCredits(borrowings, QStringLiteral("BorrowingCard"), totals[0], TdmIcons::siMinus, valueType);
    // A second record is added only if the borrowings have a total worth showing; otherwise the
    // lendings overwrite the first one. The reference below is taken after the append, which may
    // move the array's contents.
    if (totals[0].MoneyType != 0)
        totals.append(TInfoCreditGridTotalRec());
    TInfoCreditGridTotalRec &lending = totals.last();
    UVLInfoCreditSetSide(lending, true, valueType);
    AddCredits(lendings, QStringLiteral("LendingCard"), lending, TdmIcons::siPlus, valueType);
    // Sides without a single currency are dropped, and if neither is left there is no totals row.
    TInfoCreditGridTotalRecArray kept;
    for (const TInfoCreditGridTotalRec &t : std::as_const(totals))
        if (t.MoneyType != 0)
            kept << t;
    if (!kept.isEmpty())
        m_items.push_back(std::make_unique<TInfoCreditGridTotal>(kept));
    // Has to follow the last change of m_items, because painting reads a height for every row.
    UpdateRows();
    viewport()->update();
}

void TInfoCreditGrid::UpdateRows()
{
    // The width is the viewport's less the side margins that paintEvent takes off each cell, so
    // rows are measured as they are drawn.
    const QFontMetrics fm(font());
    m_heights.clear();
    int content = 0;
    for (const auto &item : m_items) {
        m_heights.push_back(item->Height(fm, viewport()->width() - 2 * ScaleToScreenDPI(4)));
        content += m_heights.back();
    }
    verticalScrollBar()->setPageStep(viewport()->height());
    // Content of 500 in a viewport of 300 scrolls from 0 to 200; content that fits gives an empty
    // range and the bar hides. This stands after the heights are complete, since showing or hiding
    // the bar resizes the viewport and leads back here through resizeEvent.
    verticalScrollBar()->setRange(0, qMax(0, content - viewport()->height()));
}

void TInfoCreditGrid::paintEvent(QPaintEvent *)
{
    // Each paint collects its drawn texts anew, and viewportEvent answers tool tips from them; old
    // entries would answer for rows that have scrolled away.
    m_texts.Clear();
    QPainter painter(viewport());
    const QColor base = palette().color(QPalette::Base);
    painter.fillRect(viewport()->rect(), base);
    int top = -verticalScrollBar()->value();
    const int width = viewport()->width();
    for (int row = 0; row < RowCount(); ++row) {
        const int h = m_heights.at(size_t(row));
        // Rows wholly above or below the viewport are not drawn, but their heights still count
        // towards the next row's position.
        if (top + h > 0 && top < viewport()->height()) {
            const QRect cell(0, top, width, h);
            painter.fillRect(cell, base);
            // The rows change the font, pen and brush without putting them back.
            painter.save();
            m_items.at(size_t(row))->Draw(painter, cell.adjusted(ScaleToScreenDPI(4), 0, -ScaleToScreenDPI(4), 0),
                                          row == m_hotRow, *this);
            painter.restore();
        }
        top += h;
    }
}

void TInfoCreditGrid::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateRows();
}

void TInfoCreditGrid::scrollContentsBy(int, int)
{
    // Rows are painted from the scroll bar's value, so a scroll needs a repaint rather than a
    // shift of pixels.
    viewport()->update();
}

// Walks the heights just as paintEvent does. A row includes its top edge but not its bottom one,
// so a point on the border belongs to the lower row; below the last row the answer is -1.
int TInfoCreditGrid::RowAt(int y) const
{
    int top = -verticalScrollBar()->value();
    for (int row = 0; row < RowCount(); ++row) {
        const int h = m_heights.at(size_t(row));
        if (y >= top && y < top + h)
            return row;
        top += h;
    }
    return -1;
}

void TInfoCreditGrid::SetHotRow(int row)
{
    if (row == m_hotRow)
        return;
    // Only value rows look different when hot, so moving between other rows or empty space costs
    // no repaint. The old row is tested before m_hotRow is overwritten.
    const bool repaint = (m_hotRow >= 0 && Row(m_hotRow)->IsValue()) || (row >= 0 && Row(row)->IsValue());
    m_hotRow = row;
    viewport()->setCursor(row >= 0 && Row(row)->IsValue() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (repaint)
        viewport()->update();
}

bool TInfoCreditGrid::viewportEvent(QEvent *event)
{
    // Tool tips are tried first, and whatever that call does not handle goes to the base class.
    return AnswerInfoTileToolTip(event, viewport(), m_texts) || QAbstractScrollArea::viewportEvent(event);
}

void TInfoCreditGrid::mouseMoveEvent(QMouseEvent *event)
{
    QAbstractScrollArea::mouseMoveEvent(event);
    SetHotRow(RowAt(event->position().toPoint().y()));
}

void TInfoCreditGrid::leaveEvent(QEvent *event)
{
    QAbstractScrollArea::leaveEvent(event);
    SetHotRow(-1);
}

void TInfoCreditGrid::mousePressEvent(QMouseEvent *event)
{
    QAbstractScrollArea::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    // Found again from the press itself, since the rows may have been replaced or scrolled since
    // the last mouse move.
    SetHotRow(RowAt(event->position().toPoint().y()));
    if (m_hotRow >= 0)
        RunGuarded(nullptr, [this] { Row(m_hotRow)->Click(*this); });
}

// ---- frame

TfrInfoCredit::TfrInfoCredit(QWidget *owner)
    : TfrInfoWindowModule(owner)
    , m_notificationIds{TBorrowing::GetTableName(), TLending::GetTableName(), TMoneyTypeRate::GetTableName()}
{
    // The rates table is among the subscribed ids because sums converted to the module's currency
    // change with the rates.
    setObjectName(QStringLiteral("frInfoCredit"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_grid = new TInfoCreditGrid(this);
    m_grid->OnOpenCard = [this](const QString &formId, qint64 id) {
        TfrmCard::OpenCard(FormManager(), formId, id, nullptr);
    };
    layout->addWidget(m_grid);
    GetNotifier().SubscribeMany(m_notificationIds,
                                TNotificationHandler::Of(this, &TfrInfoCredit::NotificationReceived));
}

TfrInfoCredit::~TfrInfoCredit()
{
    // Takes the same ids and handler as the subscription, so that no notification is delivered to
    // a destroyed frame.
    GetNotifier().UnsubscribeMany(m_notificationIds,
                                  TNotificationHandler::Of(this, &TfrInfoCredit::NotificationReceived));
}

void TfrInfoCredit::ModuleChanged()
{
    Reload();
}

void TfrInfoCredit::NotificationReceived(const TNotification &)
{
    // The subscription starts in the constructor, so a notification may come before there is a
    // module to show.
    if (Module())
        ReportDisplayErrors([this] { Reload(); });
}

void TfrInfoCredit::Reload()
{
    const auto *module = dynamic_cast<TInfoCreditModule *>(Module());
    if (!module)
        return;
    TInfoCreditItems borrowings =
        LoadCredits(TBorrowing::StoredClass(), module->ActualBorrowings, module->Borrowings);
    TInfoCreditItems lendings = LoadCredits(TLending::StoredClass(), module->ActualLendings, module->Lendings);
    // Zero leaves each credit in its own currency, and a side with mixed currencies then has no
    // total. With a currency set all credits share it, so each side that has credits gets one.
    if (module->MoneyType != 0)
        for (TInfoCreditItems *items : {&borrowings, &lendings})
            for (TInfoCreditItem &item : *items) {
                // The rate is looked up from the item's own currency, so MoneyType may be
                // overwritten only after both sums are converted. Using one rate for both keeps
                // the progress share in proportion.
                const double rate = GetTodayMoneyTypeRate(item.MoneyType, module->MoneyType);
                item.Total = ConvertSum(item.Total, rate);
                item.Balance = ConvertSum(item.Balance, rate);
                item.MoneyType = module->MoneyType;
            }
    m_grid->SetCredits(borrowings, lendings, module->ValueType);
}

// ---- user-interface object

TInfoWindowModuleFrameClass TInfoCreditModuleGUI::GetFrameClass()
{
    return [](QWidget *owner) -> TfrInfoWindowModule * { return new TfrInfoCredit(owner); };
}

TInfoWindowModuleSettingsFrameClass TInfoCreditModuleGUI::GetSettingsFrameClass()
{
    return [](QWidget *owner) -> TfrInfoWindowModuleSettings * { return new TfrInfoCreditSettings(owner); };
}

QString TInfoCreditModuleGUI::GetCaption()
{
    return KTr("Долги");
}

QString TInfoCreditModuleGUI::GetDescription()
{
    return KTr("Данный модуль отображает данные о состоянии выплат по кредитам и займам.");
}

#include "moc_UVLInfoCreditFrame.cpp"
