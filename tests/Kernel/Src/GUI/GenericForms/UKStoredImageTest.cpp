/*
 * Checks stored pictures, the shared set of kernel images and the painter routines for standard
 * controls by looking at real pixels and pixmap identities. Pictures are built in one solid
 * colour, so a single sampled pixel tells which source a result came from, and equal cache keys
 * tell that no new pixmap was made. Drawing routines run on an off-screen image that is then
 * searched for palette colours. The kernel images and the control drawer are shared objects
 * fetched through global functions, so the tests only read or draw with them.
 */
#include "UKKernelImages.h"
#include "UKStdCtrlDraw.h"
#include "UKStoredImage.h"

#include "UKException.h"
#include "WindowTestSupport.h"

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>
#include <QGridLayout>
#include <gtest/gtest.h>

namespace {

QPixmap Solid(int w, int h, QColor c)
{
    QPixmap pm(w, h);
    pm.fill(c);
    return pm;
}

// Finds one matching pixel by scanning the area row by row. Both right() and bottom() of a QRect
// are inclusive, hence the <=. rgb() drops alpha, so only red, green and blue are compared. The
// area must lie inside the image.
bool HasColour(const QImage &img, const QColor &colour, const QRect &area)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (img.pixelColor(x, y).rgb() == colour.rgb())
                return true;
    return false;
}

} // namespace

TEST(UKStoredImageTest, BitmapsOwnSizeScaledCopiesAndReplacement)
{
    TStoredImage image(Solid(16, 16, Qt::red));
    // Copies of a QPixmap share one cache key until one of them is changed, so equal keys prove
    // that nothing was scaled or redrawn.
    const QPixmap own = image.GetBitmap();
    EXPECT_EQ(own.cacheKey(), image.GetStoredBitmap().cacheKey()) << "its own size gives the stored bitmap";
    EXPECT_EQ(image.GetBitmap(16, -1).cacheKey(), own.cacheKey());

    const QPixmap big = image.GetBitmap(32, 32);
    EXPECT_EQ(big.size(), QSize(32, 32));
    EXPECT_NE(big.cacheKey(), own.cacheKey());
    // The last pixel of the 32 by 32 copy: the picture has to be stretched to the far corner, not
    // just placed on a larger canvas.
    EXPECT_EQ(big.toImage().pixelColor(31, 31), QColor(Qt::red));
    EXPECT_EQ(image.GetBitmap(32, 32).cacheKey(), big.cacheKey()) << "a copy is made once";
    EXPECT_EQ(image.GetBitmap(24, 24).size(), QSize(24, 24)) << "another size never gets the first copy";

    // Replacing the bitmap must also drop the scaled copies made from the old one; a kept 32 by 32
    // copy would still be red below.
    image.SetBitmap(Solid(16, 16, Qt::blue));
    const QPixmap again = image.GetBitmap(32, 32);
    EXPECT_NE(again.cacheKey(), big.cacheKey());
    EXPECT_EQ(again.toImage().pixelColor(0, 0), QColor(Qt::blue));
}

TEST(UKStoredImageTest, FormsAreNeverConverted)
{
    TStoredImage bitmap(Solid(8, 8, Qt::green));
    try {
        bitmap.GetIcon();
        // FAIL() returns from the test instead of throwing, so the handler below cannot swallow
        // it.
        FAIL() << "a bitmap is no icon";
    } catch (const EKernel &e) {
        EXPECT_EQ(e.Message(), "Нельзя привести изображение в формате TBitmap к формату TIcon");
    }
    TStoredImage icon{QIcon(Solid(16, 16, Qt::green))};
    EXPECT_FALSE(icon.GetIcon().isNull());
    EXPECT_EQ(icon.GetGraphicClass(), TGraphicClass::Icon);
    EXPECT_THROW(icon.GetStoredBitmap(), EKernel);
    // An empty image answers with a null pixmap, not an exception, even when a size is asked for.
    EXPECT_TRUE(TStoredImage().GetBitmap(16, 16).isNull());
}

TEST(UKStoredImageTest, KernelImagesAndCheckBoxes)
{
    TdmKernelImages &images = GetKernelImages();
    for (const QString &name : images.Names()) {
        TStoredImage *image = images.Find(name);
        // An ASSERT, since the pointer is dereferenced right after it.
        ASSERT_NE(image, nullptr) << name.toStdString();
        for (int size : {16, 32}) {
            const QPixmap pm = image->GetBitmap(size, size);
            EXPECT_EQ(pm.size(), QSize(size, size)) << name.toStdString();
        }
    }
    for (const char *name : {"siDialog", "siList", "siFolder", "siReportPreview", "siReport", "siDelete",
                             "siDefaultSettings", "siLock", "siLockGrayed", "siExecute", "siMerge16", "siMerge20",
                             "siCustomize", "siExcelExport", "siEdit16", "siDelete16", "DefaultSettings"}) {
        TStoredImage *image = images.Find(QLatin1String(name));
        ASSERT_NE(image, nullptr) << name;
        // Real artwork at both sizes, not one picture blown up.
        EXPECT_TRUE(image->GetIcon().availableSizes().contains(QSize(16, 16))) << name;
        EXPECT_TRUE(image->GetIcon().availableSizes().contains(QSize(32, 32))) << name;
    }
    // The lookup ignores case and gives the very object the member points to, not a copy.
    EXPECT_EQ(images.Find(QStringLiteral("sidialog")), images.siDialog);
    EXPECT_EQ(images.Find(QStringLiteral("NoSuchPicture")), nullptr);
    EXPECT_EQ(images.Find(QString()), nullptr);

    // The check boxes are 16 by 16 bitmaps, drawn inside (2,2)-(15,15), each one different.
    const QImage unchecked = images.siUnchecked->GetStoredBitmap().toImage();
    const QImage checked = images.siChecked->GetStoredBitmap().toImage();
    const QImage grayed = images.siGrayed->GetStoredBitmap().toImage();
    EXPECT_EQ(unchecked.size(), QSize(16, 16));
    EXPECT_NE(unchecked, checked);
    EXPECT_NE(checked, grayed);
    // The far corner of the drawing area is exclusive, so pixel (15,15) stays transparent just as
    // (0,0) does.
    EXPECT_EQ(checked.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(checked.pixelColor(15, 15).alpha(), 0);

    // A sheet of every picture, to look at.
    QWidget sheet;
    sheet.setObjectName(QStringLiteral("KernelImagesSheet"));
    auto *grid = new QGridLayout(&sheet);
    int row = 0;
    for (const QString &name : images.Names()) {
        auto *caption = new QLabel(name, &sheet);
        auto *small = new QLabel(&sheet);
        small->setPixmap(images.Find(name)->GetBitmap(16, 16));
        auto *large = new QLabel(&sheet);
        large->setPixmap(images.Find(name)->GetBitmap(32, 32));
        // Two pictures share a grid row, each taking three columns: picture 3 goes to row 1,
        // columns 3 to 5.
        const int col = (row % 2) * 3;
        grid->addWidget(caption, row / 2, col);
        grid->addWidget(small, row / 2, col + 1);
        grid->addWidget(large, row / 2, col + 2);
        ++row;
    }
    // The sheet is never shown here, so it has to be given its layout's size before it is grabbed.
    sheet.adjustSize();
    // The folder is deleted with this object, so it must outlive the grab.
    const QTemporaryDir shots;
    EXPECT_TRUE(WindowTest::GrabToPng(&sheet, WindowTest::ShotPath(QStringLiteral("velmora-kernel-images.png"), shots.path())));
}

TEST(UKStdCtrlDrawTest, PainterDrawings)
{
    EXPECT_EQ(GetStdCtrlDraw(true), GetStdCtrlDraw(false));
    TStdCtrlDraw *draw = GetStdCtrlDraw(true);

    // Ellipsis dots: 2 by 2, 3 apart up to 16 pixels of content, 4 apart beyond, centred.
    const QList<QRect> narrow = TStdCtrlDraw::EllipsisDots(QRect(0, 0, 16, 10));
    ASSERT_EQ(narrow.size(), 3);
    // Three dots 3 apart span 3 + 3 + 2 = 8 pixels: (16 - 8) / 2 = 4 from the left and (10 - 2) /
    // 2 = 4 from the top.
    EXPECT_EQ(narrow[0], QRect(4, 4, 2, 2));
    EXPECT_EQ(narrow[1].left() - narrow[0].left(), 3);
    const QList<QRect> wide = TStdCtrlDraw::EllipsisDots(QRect(0, 0, 17, 10));
    EXPECT_EQ(wide[2].left() - wide[1].left(), 4);

    const auto paint = [](const std::function<void(QPainter &)> &f, QSize size) {
        QImage img(size, QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        QPainter p(&img);
        f(p);
        // The painter must let go of the image before it is returned.
        p.end();
        return img;
    };
    const QPalette pal = QApplication::palette();
    const QRect r(0, 0, 17, 20);
    const QImage enabled = paint([&](QPainter &p) { draw->DrawEllipsisButton(p, r, scsNormal); }, r.size());
    const QImage disabled = paint([&](QPainter &p) { draw->DrawEllipsisButton(p, r, scsDisabled); }, r.size());
    // Two pixels are cut from each side so that a colour found in the button's border does not
    // count as a dot.
    const QRect dotsArea = r.adjusted(2, 2, -2, -2);
    EXPECT_TRUE(HasColour(enabled, pal.color(QPalette::Active, QPalette::ButtonText), dotsArea));
    EXPECT_TRUE(HasColour(disabled, pal.color(QPalette::Disabled, QPalette::WindowText), dotsArea));

    // A squeezed arrow button is only the face colour.
    const QImage squeezed = paint([&](QPainter &p) { draw->DrawComboButton(p, QRect(0, 0, 4, 16), scsNormal); },
                                  QSize(4, 16));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 4; ++x)
            ASSERT_EQ(squeezed.pixelColor(x, y).rgb(), pal.color(QPalette::Button).rgb());
    const QImage arrow = paint([&](QPainter &p) { draw->DrawComboButton(p, QRect(0, 0, 17, 20), scsNormal); },
                               QSize(17, 20));
    // The same rectangle and state without the arrow: a difference between the two images can only
    // come from what the combo button adds.
    EXPECT_NE(arrow, paint([&](QPainter &p) { draw->DrawButton(p, QRect(0, 0, 17, 20), scsNormal); }, QSize(17, 20)));

    // Key colours of stored bitmaps become transparent.
    QImage fuchsia(4, 4, QImage::Format_RGB32);
    fuchsia.fill(QColor(255, 0, 255));
    fuchsia.setPixelColor(1, 1, Qt::black);
    const QImage keyed = PixmapWithTransparentColor(fuchsia, QColor(255, 0, 255)).toImage();
    EXPECT_EQ(keyed.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(keyed.pixelColor(1, 1), QColor(Qt::black));
}
