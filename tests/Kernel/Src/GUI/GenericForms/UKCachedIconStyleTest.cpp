#include "UKCachedIconStyle.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

// Every child window and tool bar asks the style for the same few icons.
TEST(UKCachedIconStyleTest, StandardIconsAreMadeOnceAndLookAsTheStylesOwn)
{
    QStyle *style = QApplication::style();
    auto *proxy = qobject_cast<QProxyStyle *>(style);
    ASSERT_NE(proxy, nullptr) << "the program's application wraps its style from the start";
    const std::unique_ptr<QStyle> plain(QStyleFactory::create(proxy->baseStyle()->name()));
    ASSERT_NE(plain, nullptr);
    QWidget widget;
    for (const QStyle::StandardPixmap icon :
         {QStyle::SP_TitleBarCloseButton, QStyle::SP_TitleBarMenuButton, QStyle::SP_ToolBarHorizontalExtensionButton,
          QStyle::SP_ArrowBack})
    {
        const QIcon first = style->standardIcon(icon, nullptr, &widget);
        ASSERT_FALSE(first.isNull()) << icon;
        EXPECT_EQ(style->standardIcon(icon).cacheKey(), first.cacheKey()) << icon;
        EXPECT_EQ(first.pixmap(16, 16).toImage(), plain->standardIcon(icon).pixmap(16, 16).toImage()) << icon;
    }
}
