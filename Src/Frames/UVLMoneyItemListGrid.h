#pragma once
// An owner-drawn read-only grid of money items: an optional image, a
// word-wrapped text, an amount, the sign of its money type and a remark per
// row, an optional title above and a total below. It knows no stored
// objects: its user fills the items, if need be from OnUpdateItems just
// before each paint, and hears clicks on them.

#include "UKType.h"
#include "UVLInfoTileTexts.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QList>
#include <QPixmap>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class TMoneyItemListData;
class TRegistryAttrType;

class TMoneyItemData
{
public:
    explicit TMoneyItemData(TMoneyItemListData *owner)
        : m_owner(owner)
    {
    }
    // An invalid colour is the grid's font colour (red for a negative amount).
    const QColor &Color() const { return m_color; }
    void SetColor(const QColor &value);
    const QString &Text() const { return m_text; }
    void SetText(const QString &value);
    const QString &Key() const { return m_key; }
    void SetKey(const QString &value);
    TId MoneyType() const { return m_moneyType; }
    void SetMoneyType(TId value);
    const QString &Remarks() const { return m_remarks; }
    void SetRemarks(const QString &value);
    const QColor &RemarksColor() const { return m_remarksColor; }
    void SetRemarksColor(const QColor &value);
    double Amount() const { return m_amount; }
    void SetAmount(double value);

    int ImageIndex = 0;

private:
    void Changed();
    TMoneyItemListData *m_owner;
    QColor m_color;
    QString m_text;
    QString m_key;
    TId m_moneyType = 0;
    QString m_remarks;
    QColor m_remarksColor;
    double m_amount = 0;
};

class TMoneyItemListData
{
public:
    TMoneyItemData *Add();
    void Delete(int index);
    void Clear();
    int Count() const { return int(m_items.size()); }
    TMoneyItemData *GetItem(int index) const { return m_items.at(size_t(index)).get(); }

    bool Changed() const { return m_changed; }
    void SetChanged(bool value) { m_changed = value; }
    // The total row's colour; invalid: as an item's.
    QColor Color;

private:
    std::vector<std::unique_ptr<TMoneyItemData>> m_items;
    bool m_changed = false;
};

class TMoneyItemListGrid : public QAbstractScrollArea, public IInfoTileTextsOwner
{
    Q_OBJECT
public:
    // Logical pixels.
    static constexpr int CellMargin = 2;
    static constexpr int LeftMargin = 4;
    static constexpr int TopMargin = 4;
    static constexpr int DefaultRowHeight = 17;
    static constexpr int TotalRowHeight = DefaultRowHeight + 3;
    static constexpr int RuleIndent = 8;
    static constexpr int ImageColumnWidth = 16;
    // Column widths: -1 fill, below -1 fit the widest text, 0 and more fixed.
    enum : int { cwFill = -1, cwFit = -2 };

    explicit TMoneyItemListGrid(QWidget *parent = nullptr);
    ~TMoneyItemListGrid() override;

    TMoneyItemListData *Items() const { return m_items.get(); }
    double Total() const { return m_total; }

    int ColumnWidth(int column) const { return m_columnWidths[column]; }
    void SetColumnWidth(int column, int width);
    // The widths the last layout gave the four content columns.
    int ActualColumnWidth(int column) const { return m_actualWidths[column]; }
    int RowCount() const { return int(m_rowHeights.size()); }
    int RowHeight(int row) const { return m_rowHeights.at(size_t(row)); }

    bool ShowImages() const { return m_showImages; }
    void SetShowImages(bool value);
    void SetImages(const QList<QPixmap> &images);
    // The size for the user's images.
    int GetImageSize() const { return ImageColumnWidth - 2 * CellMargin; }
    bool ShowTitle() const { return m_showTitle; }
    void SetShowTitle(bool value);
    const QString &Title() const { return m_title; }
    void SetTitle(const QString &value);
    bool ShowTotal() const { return m_showTotal; }
    void SetShowTotal(bool value);
    bool HotTrack() const { return m_hotTrack; }
    void SetHotTrack(bool value);
    int HotRow() const { return m_hotRow; }
    // Formats amounts; not owned; money with two decimals while unset or gone.
    void SetAmountType(const std::shared_ptr<TRegistryAttrType> &type) { m_amountType = type; }

    std::function<void(TMoneyItemListGrid *, TMoneyItemListData *)> OnUpdateItems;
    std::function<void(TMoneyItemListGrid *, TMoneyItemData *)> OnItemClick;

    void UpdateLayout();
    // Item nil: the total row.
    QString GetCellText(const TMoneyItemData *item, int column) const;
    // The text as the cell shows it: a wrapped text with a word wider than its column
    // stands on one line shortened with "…", and its row tells it whole as its tooltip.
    QString ShownCellText(const TMoneyItemData *item, int column) const;
    // The whole texts a row shortens, empty when it shortens none.
    QString RowToolTip(const TMoneyItemData *item) const;
    const TInfoTileTexts &ShownTexts() const override { return m_texts; }
    QWidget *TextsSurface() const override { return viewport(); }
    // How many times UpdateLayout measured.
    int LayoutCount() const { return m_layoutCount; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    int ItemRowOffset() const { return 1 + (m_showTitle ? 1 : 0); }
    int RowAt(int y) const;
    void SetHotRow(int row);
    void RefreshItems();
    void DrawRow(QPainter &painter, int row, int top);

    std::unique_ptr<TMoneyItemListData> m_items = std::make_unique<TMoneyItemListData>();
    double m_total = 0;
    int m_columnWidths[4] = {cwFill, 80, 40, 0};
    int m_actualWidths[4] = {0, 0, 0, 0};
    std::vector<int> m_rowHeights;
    // Per item, as its row shows them: the texts of columns 0 and 3, measured with the layout.
    std::vector<std::array<QString, 2>> m_shownTexts;
    bool m_showImages = false;
    QList<QPixmap> m_images;
    bool m_showTitle = false;
    QString m_title;
    bool m_showTotal = true;
    bool m_hotTrack = false;
    int m_hotRow = -1;
    std::weak_ptr<TRegistryAttrType> m_amountType;
    int m_layoutCount = 0;
    TInfoTileTexts m_texts;
};
