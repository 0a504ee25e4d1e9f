#include "UKCachedIconStyle.h"

#include <QApplication>
#include <QStyleOption>

TCachedIconStyle::TCachedIconStyle(const QString &baseKey)
    : QProxyStyle(baseKey)
{
}

QIcon TCachedIconStyle::standardIcon(StandardPixmap icon, const QStyleOption *option, const QWidget *widget) const
{
    // An option may carry a state or direction the icon depends on; the
    // layout direction picks mirrored arrows.
    if (option)
        return QProxyStyle::standardIcon(icon, option, widget);
    const int key = int(icon) * 2 + (QGuiApplication::layoutDirection() == Qt::RightToLeft ? 1 : 0);
    auto it = m_icons.constFind(key);
    if (it == m_icons.constEnd())
        it = m_icons.insert(key, QProxyStyle::standardIcon(icon, nullptr, widget));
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
