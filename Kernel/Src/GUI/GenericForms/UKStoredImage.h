#pragma once
// A picture kept for windows to use: handed out only in the form asked for
// (a bitmap of a size, an icon), so that users never depend on how it was stored.

#include <QIcon>
#include <QMap>
#include <QPixmap>
#include <QSize>
#include <QString>

// The stored forms a picture may take.
enum class TGraphicClass { None, Bitmap, Icon };
QString GraphicClassName(TGraphicClass cls);

class TStoredImage
{
public:
    TStoredImage() = default;
    explicit TStoredImage(const QPixmap &bitmap) { SetBitmap(bitmap); }
    explicit TStoredImage(const QIcon &icon) { SetIcon(icon); }

    // Replacing the picture drops every copy made of the old one.
    void SetBitmap(const QPixmap &bitmap);
    void SetIcon(const QIcon &icon);
    bool Empty() const { return m_class == TGraphicClass::None; }

    // A bitmap of the size (-1: the picture's own width or height). The stored bitmap
    // itself when the size is its own; an icon gives its artwork nearest the size.
    QPixmap GetBitmap(int width = -1, int height = -1) const;
    // The stored icon; any other form raises, no conversion takes place.
    QIcon GetIcon() const;
    // The stored bitmap; any other form raises.
    QPixmap GetStoredBitmap() const;
    TGraphicClass GetGraphicClass() const { return m_class; }
    // The picture's own size (an icon's largest artwork).
    QSize Size() const;

private:
    void CheckClass(TGraphicClass wanted) const;

    TGraphicClass m_class = TGraphicClass::None;
    QPixmap m_bitmap;
    QIcon m_icon;
    mutable QMap<QPair<int, int>, QPixmap> m_copies;
};

// How image lists take a picture: an icon as it is, any other picture as a bitmap of their size;
// none for a missing or empty one.
QIcon ImageListIcon(const TStoredImage *image, int size = 16);
