/*
 * Builds one process-wide set of named pictures and hands out pointers to them. GetKernelImages
 * creates the set on demand: its constructor loads the built-in icons from resources, derives a
 * greyed lock, paints the three check box states and then adds whatever RegisterKernelImage had
 * queued. Every picture enters through Add, which keys it by upper-cased name, so Find ignores
 * case. Replacing a picture keeps its object, so pointers already handed out stay valid until the
 * set is freed with the application.
 */
#include "UKKernelImages.h"

#include "UKStdCtrlDraw.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace {

// A function-local static is built on first call, so other units may register pictures from their
// own static initialisers whatever the initialisation order. The list is never cleared: each
// construction of the set reads it again.
QList<QPair<QString, QString>> &PendingImages()
{
    static QList<QPair<QString, QString>> list;
    return list;
}

std::unique_ptr<TdmKernelImages> &Instance()
{
    static std::unique_ptr<TdmKernelImages> instance;
    return instance;
}

// Runs as a Qt post routine, while the application object is being destroyed, because pixmaps must
// not outlive the GUI application.
void FreeKernelImages()
{
    Instance().reset();
}

QString KernelStem(const QString &file)
{
    return QStringLiteral(":/kernel/images/<size>/") + file + QStringLiteral(".png");
}

} // namespace

// A size whose file is missing is skipped, so the icon may hold fewer than three pictures, or none
// at all.
QIcon TdmKernelImages::ResourceIcon(const QString &stem)
{
    QIcon icon;
    for (int size : {16, 22, 32}) {
        const QString file = QString(stem).replace(QStringLiteral("<size>"), QString::number(size));
        QPixmap pm(file);
        if (!pm.isNull())
            icon.addPixmap(pm);
    }
    return icon;
}

TdmKernelImages::TdmKernelImages()
{
    siDialog = AddIcon(QStringLiteral("siDialog"), KernelStem(QStringLiteral("window-new")));
    siList = AddIcon(QStringLiteral("siList"), KernelStem(QStringLiteral("text-x-generic")));
    siFolder = AddIcon(QStringLiteral("siFolder"), KernelStem(QStringLiteral("folder")));
    siReportPreview = AddIcon(QStringLiteral("siReportPreview"), KernelStem(QStringLiteral("document-print-preview")));
    siReport = AddIcon(QStringLiteral("siReport"), KernelStem(QStringLiteral("x-office-document")));
    siDelete = AddIcon(QStringLiteral("siDelete"), KernelStem(QStringLiteral("process-stop")));
    siDefaultSettings = AddIcon(QStringLiteral("siDefaultSettings"), KernelStem(QStringLiteral("preferences-system")));
    siLock = AddIcon(QStringLiteral("siLock"), KernelStem(QStringLiteral("system-lock-screen")));
    {
        // The same lock as a disabled control would show it.
        QIcon grey;
        // The disabled look is generated separately for each size the lock really has. It uses the
        // style and palette in force now and does not follow a later change of either.
        const QIcon lock = siLock->GetIcon();
        QStyleOption opt;
        opt.palette = QApplication::palette();
        for (const QSize &s : lock.availableSizes())
            grey.addPixmap(QApplication::style()->generatedIconPixmap(QIcon::Disabled, lock.pixmap(s), &opt));
        siLockGrayed = Add(QStringLiteral("siLockGrayed"), TStoredImage(grey));
    }
    siExecute = AddIcon(QStringLiteral("siExecute"), KernelStem(QStringLiteral("media-playback-start")));
    siMerge16 = AddIcon(QStringLiteral("siMerge16"), KernelStem(QStringLiteral("edit-find-replace")));
    siMerge20 = AddIcon(QStringLiteral("siMerge20"), KernelStem(QStringLiteral("edit-find-replace")));
    siCustomize = AddIcon(QStringLiteral("siCustomize"), KernelStem(QStringLiteral("document-properties")));
    siExcelExport = AddIcon(QStringLiteral("siExcelExport"), KernelStem(QStringLiteral("x-office-spreadsheet")));
    siEdit16 = AddIcon(QStringLiteral("siEdit16"), KernelStem(QStringLiteral("accessories-text-editor")));
    siDelete16 = AddIcon(QStringLiteral("siDelete16"), KernelStem(QStringLiteral("edit-delete")));
    // These three start empty because PaintCheckBoxes fills them through the pointers, so they
    // must be added before it is called.
    siChecked = Add(QStringLiteral("siChecked"), TStoredImage());
    siUnchecked = Add(QStringLiteral("siUnchecked"), TStoredImage());
    siGrayed = Add(QStringLiteral("siGrayed"), TStoredImage());
    PaintCheckBoxes();
    // The settings tables of the kernel show as the settings do.
    for (const char *table : {"DefaultSettings", "DefaultSettingsItem"})
        AddIcon(QLatin1String(table), KernelStem(QStringLiteral("preferences-system")));
    for (const char *table : {"UserSettings", "UserSettingsCode"})
        AddIcon(QLatin1String(table), KernelStem(QStringLiteral("document-properties")));
    // Comes last, so a registered name that equals a built-in one replaces that picture, and the
    // matching member pointer then shows the new one.
    for (const auto &[name, stem] : PendingImages())
        AddIcon(name, stem);
}

void TdmKernelImages::PaintCheckBoxes()
{
    // Painted rather than drawn by hand, so that they follow the style in use.
    const QRect box(QPoint(2, 2), QPoint(14, 14));
    // The corners of the box are inclusive: from 2 to 14 gives 13 by 13 pixels inside the 16 by 16
    // picture.
    const QList<QPair<TStoredImage *, int>> states{{siUnchecked, cksUnchecked}, {siChecked, cksChecked},
                                                    {siGrayed, cksGrayed}};
    for (const auto &[image, checkState] : states) {
        QPixmap pm(16, 16);
        // A new pixmap has undefined content, so it is cleared before painting.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        GetStdCtrlDraw(true)->DrawCheckBox(p, box, scsNormal, checkState, true);
        // The painter must let go of the pixmap before the pixmap is handed over.
        p.end();
        image->SetBitmap(pm);
    }
}

TStoredImage *TdmKernelImages::AddIcon(const QString &name, const QString &stem)
{
    return Add(name, TStoredImage(ResourceIcon(stem)));
}

TStoredImage *TdmKernelImages::Add(const QString &name, const TStoredImage &image)
{
    auto &slot = m_images[name.toUpper()];
    // An existing entry is assigned in place, not reallocated, which keeps the si pointers valid.
    // Its name is not listed again, so Names keeps the spelling of the first registration.
    if (slot) {
        *slot = image;
    } else {
        slot = std::make_unique<TStoredImage>(image);
        m_names.append(name);
    }
    return slot.get();
}

TStoredImage *TdmKernelImages::Find(const QString &name) const
{
    if (name.isEmpty())
        return nullptr;
    // An entry whose image is empty, such as one whose resource files were not found, is reported
    // like an unknown name.
    auto it = m_images.find(name.toUpper());
    return it == m_images.end() || it->second->Empty() ? nullptr : it->second.get();
}

QStringList TdmKernelImages::Names() const
{
    return m_names;
}

TdmKernelImages &GetKernelImages()
{
    auto &instance = Instance();
    if (!instance) {
        // The pointer stays null until the constructor returns, so nothing called from the
        // constructor may use GetKernelImages: it would start a second construction.
        instance = std::make_unique<TdmKernelImages>();
        qAddPostRoutine(FreeKernelImages);
    }
    return *instance;
}

void RegisterKernelImage(const QString &name, const QString &stem)
{
    // Only strings are stored while the set does not exist, so this may be called before there is
    // an application. Loading pixmaps has to wait for one.
    PendingImages().append({name, stem});
    if (Instance())
        Instance()->Add(name, TStoredImage(TdmKernelImages::ResourceIcon(stem)));
}
