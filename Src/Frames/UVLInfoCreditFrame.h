#pragma once
// The debts module of the info window: borrowings and lendings with what is
// still owed or already paid back, a bar of the paid share of each and the
// totals per side; a click on a credit opens its card.

#include "UVLInfoModuleTypeGUI.h"
#include "UVLInfoTileTexts.h"
#include "UVLInfoWindowModuleFrame.h"
#include "UVLInfoWindowSettings.h"
#include "UVLType.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QList>
#include <QStringList>
#include <memory>
#include <vector>

class TStoredRecordClass;
class TInfoCreditGrid;
struct TNotification;

enum TInfoCreditItemValueType : quint8 { icivtBalance = 0, icivtPaid = 1 };

class TInfoCreditModule : public TInfoWindowModule
{
    K_COATED(TInfoCreditModule, TInfoWindowModule)
public:
    bool ActualBorrowings = false;
    bool ActualLendings = false;
    QString Borrowings;
    QString Lendings;
    TId MoneyType = 0;
    TInfoCreditItemValueType ValueType = icivtBalance;

    static void Published(TPublisher<TInfoCreditModule> &p)
    {
        p.Field("ActualBorrowings", &TInfoCreditModule::ActualBorrowings);
        p.Field("ActualLendings", &TInfoCreditModule::ActualLendings);
        p.Field<pt::TBorrowingIdList>("Borrowings", &TInfoCreditModule::Borrowings);
        p.Field<pt::TLendingIdList>("Lendings", &TInfoCreditModule::Lendings);
        p.Field<pt::TMoneyTypeId>("MoneyType", &TInfoCreditModule::MoneyType);
        p.Field("ValueType", &TInfoCreditModule::ValueType);
    }
    QString TypeName() const override { return QStringLiteral("Credit"); }
};

struct TInfoCreditItem
{
    qint64 Id = 0;
    QString Name;
    double Balance = 0;
    double Total = 0;
    QString OrganizationName;
    qint64 MoneyType = 0;
};
using TInfoCreditItems = QList<TInfoCreditItem>;

struct TInfoCreditGridTotalRec
{
    QString Caption;
    qint64 MoneyType = 0;
    double Sum = 0;
    QColor Color;
};
using TInfoCreditGridTotalRecArray = QList<TInfoCreditGridTotalRec>;

// The credits of the class not closed (with Actual) or named by the ids (a
// ";"-separated list, parsed: a text that is no id list raises), by name,
// date and id; nothing when neither is asked.
TInfoCreditItems LoadCredits(const TStoredRecordClass *creditClass, bool actual, const QString &ids);

// One row of the grid.
class TInfoCreditGridItem
{
public:
    virtual ~TInfoCreditGridItem() = default;
    virtual void Draw(QPainter &painter, const QRect &rect, bool hot, const TInfoCreditGrid &grid) = 0;
    virtual void Click(TInfoCreditGrid &) {}
    // Width: the row's room between the grid's margins.
    virtual int Height(const QFontMetrics &metrics, int width) const = 0;
    // Only credit lines react to the mouse.
    virtual bool IsValue() const { return false; }
};

class TInfoCreditGridValue : public TInfoCreditGridItem
{
public:
    TInfoCreditGridValue(const QString &name, const QString &cardFormId, qint64 id, qint64 moneyType, double total,
                         double value, const QString &organizationName);
    void Draw(QPainter &painter, const QRect &rect, bool hot, const TInfoCreditGrid &grid) override;
    void Click(TInfoCreditGrid &grid) override;
    int Height(const QFontMetrics &metrics, int width) const override;
    bool IsValue() const override { return true; }
    // "  value (total) sign".
    QString AmountText() const;
    // "name (organization)".
    QString NameText() const;
    // Whether the name and the sums stand whole side by side in the width.
    bool OnOneLine(const QFontMetrics &metrics, int width) const;

    QString Name, CardFormId, OrganizationName;
    qint64 Id, MoneyType;
    double Total, Value;
};

class TInfoCreditGridProgress : public TInfoCreditGridItem
{
public:
    TInfoCreditGridProgress(const QString &icon, double share);
    void Draw(QPainter &painter, const QRect &rect, bool hot, const TInfoCreditGrid &grid) override;
    int Height(const QFontMetrics &metrics, int width) const override;

    QString Icon;
    double Share;
};

class TInfoCreditGridTotal : public TInfoCreditGridItem
{
public:
    explicit TInfoCreditGridTotal(const TInfoCreditGridTotalRecArray &totals);
    void Draw(QPainter &painter, const QRect &rect, bool hot, const TInfoCreditGrid &grid) override;
    int Height(const QFontMetrics &metrics, int width) const override;

    TInfoCreditGridTotalRecArray Totals;
};

// One owner-drawn column of rows of their own heights; the row under the
// mouse is hot, and a click runs its row's action.
class TInfoCreditGrid : public QAbstractScrollArea, public IInfoTileTextsOwner
{
    Q_OBJECT
public:
    explicit TInfoCreditGrid(QWidget *parent = nullptr);
    ~TInfoCreditGrid() override;

    void SetCredits(const TInfoCreditItems &borrowings, const TInfoCreditItems &lendings,
                    TInfoCreditItemValueType valueType);
    int RowCount() const { return int(m_items.size()); }
    TInfoCreditGridItem *Row(int index) const { return m_items.at(size_t(index)).get(); }
    int RowHeight(int index) const { return m_heights.at(size_t(index)); }
    int HotRow() const { return m_hotRow; }
    // The rows record what they paint here.
    TInfoTileTexts &PaintedTexts() const { return m_texts; }
    const TInfoTileTexts &ShownTexts() const override { return m_texts; }
    QWidget *TextsSurface() const override { return viewport(); }
    // Where clicks open cards; set by the frame.
    std::function<void(const QString &formId, qint64 id)> OnOpenCard;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void AddCredits(const TInfoCreditItems &items, const QString &cardFormId, TInfoCreditGridTotalRec &total,
                    const QString &icon, TInfoCreditItemValueType valueType);
    void UpdateRows();
    int RowAt(int y) const;
    void SetHotRow(int row);

    std::vector<std::unique_ptr<TInfoCreditGridItem>> m_items;
    std::vector<int> m_heights;
    int m_hotRow = -1;
    mutable TInfoTileTexts m_texts;
};

class TfrInfoCredit : public TfrInfoWindowModule
{
    Q_OBJECT
public:
    explicit TfrInfoCredit(QWidget *owner = nullptr);
    ~TfrInfoCredit() override;

    TInfoCreditGrid *Grid() const { return m_grid; }
    void Reload();

protected:
    void ModuleChanged() override;

private:
    void NotificationReceived(const TNotification &notification);

    TInfoCreditGrid *m_grid;
    QStringList m_notificationIds;
};

class TInfoCreditModuleGUI : public IInfoModuleTypeGUI
{
public:
    TInfoWindowModuleFrameClass GetFrameClass() override;
    TInfoWindowModuleSettingsFrameClass GetSettingsFrameClass() override;
    QString GetCaption() override;
    QString GetDescription() override;
};
