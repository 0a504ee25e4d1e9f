// The list grid paints a cell's plain one-line text from one layout of its
// own instead of the style's three: what it paints must be the style's own
// pixels, cell for cell, in every state a grid's cell shows.

#include "EditorTestSupport.h"
#include "UKGridTextDelegate.h"

#include <QHeaderView>
#include <QImage>
#include <QItemSelectionModel>
#include <QPixmap>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {


constexpr int GridTextDelegateRows = 40;
constexpr int GridTextDelegateColumns = 5;

// A household's list: names, seven-digit sums to the right, dates centred,
// bold and coloured notes, some of them too long for their column or on two
// lines, and cells with a check or a picture, which go the style's way.
void GridTextDelegateHousehold(QStandardItemModel &model)
{
    const QStringList names = {
        QStringLiteral("Продуктовый магазин «Перекрёсток»"),
        QStringLiteral("Коммунальные платежи за квартиру"),
        QStringLiteral("Петров Александр Сергеевич"),
        QStringLiteral("Автозаправочная станция №17"),
        QStringLiteral("Зарплата за март"),
        QStringLiteral("Детский сад «Солнышко», оплата за месяц вперёд"),
        QStringLiteral("Аптека на Садовой улице"),
        QStringLiteral("Кредит на автомобиль"),
    };
    const QStringList sums = {QStringLiteral("1 234 567,89"), QStringLiteral("7 654 321,00"),
                              QStringLiteral("-2 500 000,50"), QStringLiteral("9 999 999,99")};
    QPixmap picture(12, 12);
    picture.fill(QColor(0x20, 0x80, 0x40));
    for (int row = 0; row < GridTextDelegateRows; ++row) {
        auto *name = new QStandardItem(names.at(row % names.size()));
        auto *sum = new QStandardItem(sums.at(row % sums.size()));
        sum->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto *date = new QStandardItem(QStringLiteral("%1.03.2024").arg(1 + row % 28, 2, 10, QLatin1Char('0')));
        date->setTextAlignment(Qt::AlignCenter);
        auto *note = new QStandardItem(row % 7 == 3 ? QStringLiteral("Первая строка\nвторая строка")
                                                    : QStringLiteral("Примечание к строке %1").arg(row + 1));
        if (row % 3 == 0) {
            QFont bold = note->font();
            bold.setBold(true);
            note->setFont(bold);
        }
        if (row % 5 == 1)
            note->setForeground(QColor(0xB0, 0x20, 0x20));
        if (row % 6 == 2)
            note->setBackground(QColor(0xC0, 0xC0, 0xC0));
        auto *mark = new QStandardItem(QStringLiteral("Наличные"));
        if (row % 4 == 1) {
            mark->setCheckable(true);
            mark->setCheckState(row % 8 == 1 ? Qt::Checked : Qt::Unchecked);
        } else if (row % 4 == 2) {
            mark->setIcon(QIcon(picture));
        }
        model.setItem(row, 0, name);
        model.setItem(row, 1, sum);
        model.setItem(row, 2, date);
        model.setItem(row, 3, note);
        model.setItem(row, 4, mark);
    }
}

QImage GridTextDelegateGrab(QTableView &view, QAbstractItemDelegate *delegate)
{
    view.setItemDelegate(delegate);
    view.viewport()->update();
    WindowTest::PumpEvents();
    return view.viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// The cells whose pixels are not the same in both pictures, as "row,column".
QStringList GridTextDelegateDiffering(const QTableView &view, const QImage &mine, const QImage &style)
{
    QStringList differ;
    for (int row = 0; row < GridTextDelegateRows; ++row)
        for (int column = 0; column < GridTextDelegateColumns; ++column) {
            const QRect cell = view.visualRect(view.model()->index(row, column)) & mine.rect();
            if (mine.copy(cell) != style.copy(cell))
                differ << QStringLiteral("%1,%2").arg(row).arg(column);
        }
    return differ;
}

TEST(GridTextDelegate, PaintsEveryCellWithTheStylesOwnPixels)
{
    QStandardItemModel model(GridTextDelegateRows, GridTextDelegateColumns);
    GridTextDelegateHousehold(model);
    QTableView view;
    view.setModel(&model);
    view.verticalHeader()->setDefaultSectionSize(view.fontMetrics().height() + 6);
    const int widths[GridTextDelegateColumns] = {240, 110, 90, 190, 100};
    for (int column = 0; column < GridTextDelegateColumns; ++column)
        view.setColumnWidth(column, widths[column]);
    view.resize(view.verticalHeader()->width() + 760,
                view.horizontalHeader()->height() + GridTextDelegateRows * view.verticalHeader()->defaultSectionSize() + 8);
    view.show();
    view.activateWindow();
    view.setFocus();
    ASSERT_TRUE(WindowTest::WaitUntil([&] { return view.hasFocus() && view.isActiveWindow(); }));
    // Selected rows, a selected cell, and the current cell with the focus frame.
    view.setSelectionMode(QAbstractItemView::ExtendedSelection);
    QItemSelectionModel &selection = *view.selectionModel();
    selection.select(model.index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection.select(model.index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection.select(model.index(12, 3), QItemSelectionModel::Select);
    selection.setCurrentIndex(model.index(3, 1), QItemSelectionModel::NoUpdate);

    // Most cells must be plain one-line texts that fit, or the check proves nothing.
    int plain = 0;
    for (int row = 0; row < GridTextDelegateRows; ++row)
        for (int column = 0; column < 4; ++column) {
            const QStandardItem *item = model.item(row, column);
            if (!item->text().contains(u'\n')
                && WindowTest::TextFitsColumn(&view, item->text(), view.columnWidth(column), item->font().bold()))
                ++plain;
        }
    EXPECT_GE(plain, 120);

    TGridTextDelegate mine(&view);
    QStyledItemDelegate style(&view);
    QTemporaryDir shots;
    const struct {
        const char *Name;
        bool Enabled;
    } states[] = {{"enabled", true}, {"disabled", false}};
    for (const auto &state : states) {
        SCOPED_TRACE(state.Name);
        view.setEnabled(state.Enabled);
        const QImage myCells = GridTextDelegateGrab(view, &mine);
        const QImage styleCells = GridTextDelegateGrab(view, &style);
        ASSERT_EQ(myCells.size(), styleCells.size());
        myCells.save(WindowTest::ShotPath(QStringLiteral("grid-text-%1.png").arg(state.Name), shots.path()), "PNG");
        EXPECT_EQ(GridTextDelegateDiffering(view, myCells, styleCells).join(u' ').toStdString(), "")
            << "of " << GridTextDelegateRows * GridTextDelegateColumns << " cells";
    }
}

} // namespace
