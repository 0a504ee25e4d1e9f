#pragma once
// The program's identity as a few lines of text with placeholders of the
// version values, some of them links (home page, e-mail), drawn right-aligned
// from the bottom up; what was drawn as a link can be hit by the mouse.

#include <QList>
#include <QRect>
#include <QString>
#include <functional>

class QPainter;
class QUrl;

enum TVersionLinkKind : int { vlkPlain = 0, vlkHomePage = 1, vlkEmail = 2 };

class TVersionDisplay
{
public:
    struct TPart
    {
        QString Text;
        int Kind = vlkPlain;
    };
    using TLine = QList<TPart>;
    struct TLinkArea
    {
        QRect Rect;
        int Kind = vlkPlain;
        QString Text;
    };
    // The value of a version key; by default the program's own.
    using TValueSource = std::function<QString(const QString &key)>;

    explicit TVersionDisplay(const QString &templateText, const TValueSource &values = TValueSource());

    // Draws with the painter's font, pen and brush and records the link areas.
    void Paint(QPainter &painter, const QRect &rect);
    // The first link area holding the point; false leaves Kind as it was and Text empty.
    bool HitTest(const QPoint &point, int &kind, QString &text) const;
    bool HitTestKind(const QPoint &point, int &kind) const;

    const QList<TLine> &Lines() const { return m_lines; }
    const QList<TLinkArea> &LinkAreas() const { return m_linkAreas; }

private:
    QList<TLine> m_lines;
    QList<TLinkArea> m_linkAreas;
};

// The main window's text.
QString MainWindowVersionTemplate();

// Opens a home-page link in the browser and an e-mail link as "mailto:".
void OpenVersionLink(int kind, const QString &text);
// Opens an address with the desktop's default program (through the opener below).
void OpenDesktopUrl(const QUrl &url);
// Who opens the links (the desktop by default); tests put a recorder here.
using TVersionLinkOpener = std::function<bool(const QUrl &url)>;
void SetVersionLinkOpener(const TVersionLinkOpener &opener);
