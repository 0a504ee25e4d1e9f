/*
 * Checks the proxy style that the application wraps around its base style and that keeps standard
 * icons for reuse. A second instance of the base style, created by name without the proxy, serves
 * as the reference. One test compares cache keys to prove that an icon is reused; both compare
 * rendered pixels with the reference, the second one across different style options.
 */
#include "UKCachedIconStyle.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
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
        // Equal cache keys mean the same icon data. This call passes no widget, so what is kept
        // must not depend on the widget given before.
        EXPECT_EQ(style->standardIcon(icon).cacheKey(), first.cacheKey()) << icon;
        // Icons made separately have different cache keys, so likeness to the reference can only
        // be judged by pixels.
        EXPECT_EQ(first.pixmap(16, 16).toImage(), plain->standardIcon(icon).pixmap(16, 16).toImage()) << icon;
    }
}

// Tool bars pass a plain option made from themselves; whatever is kept for
// one such option must be what the base style makes for any other.
TEST(UKCachedIconStyleTest, IconsForAPlainOptionLookAsTheBaseStylesForThatOption)
{
    auto *proxy = qobject_cast<QProxyStyle *>(QApplication::style());
    ASSERT_NE(proxy, nullptr);
    const std::unique_ptr<QStyle> plain(QStyleFactory::create(proxy->baseStyle()->name()));
    QWidget widget;
    struct TCase
    {
        const char *Name;
        bool Enabled;
        Qt::LayoutDirection Direction;
    };
    // The enabled case runs first, so an icon kept from it and wrongly handed out again would show
    // up in the disabled or right-to-left case.
    for (const TCase &c : {TCase{"enabled", true, Qt::LeftToRight}, TCase{"disabled", false, Qt::LeftToRight},
                           TCase{"right to left", true, Qt::RightToLeft}})
    {
        SCOPED_TRACE(c.Name);
        widget.setEnabled(c.Enabled);
        widget.setLayoutDirection(c.Direction);
        QStyleOption option;
        // initFrom copies the widget's state and direction into the option, so both must be set
        // before it.
        option.initFrom(&widget);
        for (int i = 0; i < int(QStyle::NStandardPixmap); ++i)
        {
            const auto icon = QStyle::StandardPixmap(i);
            const QIcon kept = proxy->standardIcon(icon, &option, &widget);
            EXPECT_EQ(kept.pixmap(16, 16).toImage(), plain->standardIcon(icon, &option, &widget).pixmap(16, 16).toImage())
                << i;
        }
    }
}
