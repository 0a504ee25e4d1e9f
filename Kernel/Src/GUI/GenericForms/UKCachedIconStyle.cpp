#include "UKCachedIconStyle.h"

#include <QApplication>
#include <QStyleOption>

TCachedIconStyle::TCachedIconStyle(const QString &baseKey)
    : QProxyStyle(baseKey)
{
}

QIcon TCachedIconStyle::standardIcon(StandardPixmap icon, const QStyleOption *option, const QWidget *widget) const
{
    // An option may carry a state or direction the icon depends on. Of the
    // plain one every tool bar passes for its extension button, that icon
    // depends only on the direction, which picks mirrored arrows.
    const bool extension = icon == SP_ToolBarHorizontalExtensionButton || icon == SP_ToolBarVerticalExtensionButton;
    if (option && !(extension && option->type == QStyleOption::SO_Default))
        return QProxyStyle::standardIcon(icon, option, widget);
    const Qt::LayoutDirection direction = option ? option->direction : QGuiApplication::layoutDirection();
    const int key = int(icon) * 2 + (direction == Qt::RightToLeft ? 1 : 0);
    auto it = m_icons.constFind(key);
    if (it == m_icons.constEnd())
        it = m_icons.insert(key, QProxyStyle::standardIcon(icon, option, widget));
    return *it;
}

void UseCachedStandardIcons()
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    QStyle *current = QApplication::style();
    if (dynamic_cast<TCachedIconStyle *>(current))
        return;
    QApplication::setStyle(new TCachedIconStyle(current->name()));
}
