#include "UKShortenedText.h"

#include "WindowTestSupport.h"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QListWidget>
#include <QScrollBar>
#include <QToolButton>
#include <QToolTip>

#include <gtest/gtest.h>

namespace {

const QString UKShortenedTextName = QStringLiteral("Самые крупные расходы семьи за этот месяц");

// The tooltip a person reads over the point of the widget, empty for none.
QString UKShortenedTextTipAt(QWidget *widget, const QPoint &at)
{
    QToolTip::hideText();
    QHelpEvent help(QEvent::ToolTip, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &help);
    const QString tip = QToolTip::isVisible() ? QToolTip::text() : QString();
    QToolTip::hideText();
    return tip;
}

} // namespace

// A label beside a button in a row: as wide as its whole name where the row has room, shortened
// with "…" (its tooltip telling the name whole) where it has not, and never under the button.
TEST(ShortenedLabel, ANameTooLongForItsRowIsShortenedBesideTheButtonAndToldWhole)
{
    QWidget row;
    auto *layout = new QHBoxLayout(&row);
    auto *label = new TShortenedLabel(&row);
    label->SetWholeText(UKShortenedTextName);
    layout->addWidget(label, 1);
    auto *button = new QToolButton(&row);
    layout->addWidget(button);
    row.show();
    const int whole = label->fontMetrics().horizontalAdvance(UKShortenedTextName);
    for (const int width : {whole + 120, whole / 2, 60}) {
        SCOPED_TRACE(width);
        row.resize(width, 30);
        WindowTest::PumpEvents();
        EXPECT_LE(label->geometry().right(), button->geometry().left());
        const QString shown = label->text();
        EXPECT_LE(label->fontMetrics().horizontalAdvance(shown), label->contentsRect().width());
        if (width > whole + 100) {
            EXPECT_EQ(shown, UKShortenedTextName);
            EXPECT_EQ(UKShortenedTextTipAt(label, label->rect().center()), QString());
        } else {
            ASSERT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
            EXPECT_TRUE(UKShortenedTextName.startsWith(shown.chopped(1)));
            EXPECT_EQ(UKShortenedTextTipAt(label, label->rect().center()), UKShortenedTextName);
        }
    }
}

// A list's entries take its width: one wider is shortened with "…" and told whole as the tooltip
// over it, one that fits has none, and the list still knows the width its entries need whole.
TEST(ShortenedListDelegate, AnEntryWiderThanTheListIsShortenedAndToldWhole)
{
    QListWidget list;
    TShortenedListDelegate::Install(&list);
    list.addItem(QStringLiteral("Бюджет"));
    list.addItem(UKShortenedTextName);
    list.resize(160, 120);
    list.show();
    WindowTest::PumpEvents();
    const QRect viewport = list.viewport()->rect();
    for (int row = 0; row < list.count(); ++row)
        EXPECT_LE(list.visualItemRect(list.item(row)).right(), viewport.right()) << row;
    EXPECT_EQ(UKShortenedTextTipAt(list.viewport(), list.visualItemRect(list.item(0)).center()), QString());
    EXPECT_EQ(UKShortenedTextTipAt(list.viewport(), list.visualItemRect(list.item(1)).center()), UKShortenedTextName);
    EXPECT_GE(TShortenedListDelegate::WholeWidth(&list), list.fontMetrics().horizontalAdvance(UKShortenedTextName));
    EXPECT_FALSE(list.horizontalScrollBar()->isVisible());
}
