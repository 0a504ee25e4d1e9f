/*
 * Keeps one picture, as a pixmap or an icon, and makes bitmaps of other sizes from it on demand.
 * The setters record the form in m_class, which the getters branch on, and clear the other form.
 * Sized copies gather in m_copies until the picture is replaced.
 */
#include "UKStoredImage.h"

#include "UKException.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"

#include <QPainter>

QString GraphicClassName(TGraphicClass cls)
{
    switch (cls) {
    case TGraphicClass::Bitmap:
        return QStringLiteral("TBitmap");
    case TGraphicClass::Icon:
        return QStringLiteral("TIcon");
    case TGraphicClass::None:
        break;
    }
    return QStringLiteral("TGraphic");
}

void TStoredImage::SetBitmap(const QPixmap &bitmap)
{
    // A null pixmap counts as no picture, so Empty() holds after it.
    m_class = bitmap.isNull() ? TGraphicClass::None : TGraphicClass::Bitmap;
    m_bitmap = bitmap;
    m_icon = QIcon();
    m_copies.clear();
}

void TStoredImage::SetIcon(const QIcon &icon)
{
    m_class = icon.isNull() ? TGraphicClass::None : TGraphicClass::Icon;
    m_icon = icon;
    m_bitmap = QPixmap();
    m_copies.clear();
}

QSize TStoredImage::Size() const
{
    switch (m_class) {
    case TGraphicClass::Bitmap:
        return m_bitmap.size();
    case TGraphicClass::Icon: {
        // A default QSize is -1 by -1, so the first artwork wins over it. Width alone decides, and
        // an icon that lists no sizes yields this invalid size.
        QSize best;
        for (const QSize &s : m_icon.availableSizes())
            if (s.width() > best.width())
                best = s;
        return best;
    }
    case TGraphicClass::None:
        break;
    }
    return {};
}

QPixmap TStoredImage::GetBitmap(int width, int height) const
{
    if (m_class == TGraphicClass::None)
        return {};
    const QSize own = Size();
    // Each side is defaulted by itself, without keeping proportions: (32, -1) on a 16 by 16
    // picture gives 32 by 16.
    const int w = width < 0 ? own.width() : width;
    const int h = height < 0 ? own.height() : height;
    if (m_class == TGraphicClass::Bitmap && w == own.width() && h == own.height())
        return m_bitmap;
    // One copy per size: a copy made for one size is never handed out for another.
    const auto key = qMakePair(w, h);
    auto it = m_copies.constFind(key);
    if (it != m_copies.constEnd())
        return *it;
    QPixmap copy;
    if (m_class == TGraphicClass::Icon) {
        copy = m_icon.pixmap(QSize(w, h));
        // QIcon does not enlarge its artwork: asked for 32 by 32, an icon with only 16 by 16
        // returns that, and it is stretched here to the exact size.
        if (copy.size() != QSize(w, h)) {
            QPixmap exact(w, h);
            exact.fill(Qt::transparent);
            QPainter p(&exact);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawPixmap(QRect(0, 0, w, h), copy);
            copy = exact;
        }
    } else {
        copy = QPixmap(w, h);
        // A new pixmap's pixels are undefined; without the fill they would show through the
        // picture's transparent parts.
        copy.fill(Qt::transparent);
        QPainter p(&copy);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawPixmap(QRect(0, 0, w, h), m_bitmap);
    }
    m_copies.insert(key, copy);
    return copy;
}

void TStoredImage::CheckClass(TGraphicClass wanted) const
{
    // An empty picture fails too, reported as TGraphic.
    if (m_class != wanted)
        throw EKernel(Format(KTr("Нельзя привести изображение в формате %s к формату %s"),
                             {GraphicClassName(m_class), GraphicClassName(wanted)}));
}

QIcon TStoredImage::GetIcon() const
{
    CheckClass(TGraphicClass::Icon);
    return m_icon;
}

QPixmap TStoredImage::GetStoredBitmap() const
{
    CheckClass(TGraphicClass::Bitmap);
    return m_bitmap;
}

QIcon ImageListIcon(const TStoredImage *image, int size)
{
    if (!image || image->Empty())
        return QIcon();
    // An icon ignores the size, while a bitmap is stretched to a square: 32 by 16 becomes 16 by
    // 16.
    return image->GetGraphicClass() == TGraphicClass::Icon ? image->GetIcon() : QIcon(image->GetBitmap(size, size));
}
