/*
 * Registers the main window's pictures when the module is constructed and hands them out by name
 * as pixmaps.
 */
#include "UVLIcons.h"

#include "UKKernelImages.h"

// Each value repeats its constant's name and is the key under which the picture is registered and
// found.
const QString TdmIcons::siCalendar = QStringLiteral("siCalendar");
const QString TdmIcons::siBackup = QStringLiteral("siBackup");
const QString TdmIcons::siHelp = QStringLiteral("siHelp");
const QString TdmIcons::siInfoWindow = QStringLiteral("siInfoWindow");
const QString TdmIcons::siReports = QStringLiteral("siReports");
const QString TdmIcons::siLogo = QStringLiteral("siLogo");
const QString TdmIcons::siPlus = QStringLiteral("siPlus");
const QString TdmIcons::siMinus = QStringLiteral("siMinus");

TdmIcons::TdmIcons()
{
    // The second part is a file name without extension: siHelp becomes
    // :/vl/icons/<size>/help-browser.png, with <size> passed on literally.
    const QList<QPair<QString, const char *>> images{
        {siCalendar, "x-office-calendar"}, {siBackup, "media-floppy"},          {siHelp, "help-browser"},
        {siInfoWindow, "dialog-information"}, {siReports, "x-office-presentation"}, {siLogo, "accessories-calculator"},
    };
    for (const auto &[name, file] : images)
        RegisterKernelImage(name, QStringLiteral(":/vl/icons/<size>/") + QLatin1String(file) + QStringLiteral(".png"));
    // These two lie under images, not icons, so the loop cannot build their paths.
    RegisterKernelImage(siPlus, QStringLiteral(":/vl/images/<size>/list-add.png"));
    RegisterKernelImage(siMinus, QStringLiteral(":/vl/images/<size>/list-remove.png"));
}

QPixmap TdmIcons::Pixmap(const QString &name, int size)
{
    // Does not create the module, so its pictures are found only once it has been constructed.
    const TStoredImage *image = GetKernelImages().Find(name);
    return image ? image->GetIcon().pixmap(size, size) : QPixmap();
}

namespace {
const bool UVLIconsRegistered = (RegisterDataModule<TdmIcons>(), true);
} // namespace
