#pragma once
// The application style with its standard icons made once per process: the
// stock styles read and decode their icon images anew on every request, and
// each tool bar or child window asks for the same few.

#include <QHash>
#include <QIcon>
#include <QProxyStyle>

class TCachedIconStyle : public QProxyStyle
{
public:
    explicit TCachedIconStyle(const QString &baseKey);

    QIcon standardIcon(StandardPixmap icon, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;

private:
    mutable QHash<int, QIcon> m_icons;
};

// Puts the caching style over the application's style, once, before any
// widget exists (the program's application does); nothing without a widget
// application.
void UseCachedStandardIcons();
