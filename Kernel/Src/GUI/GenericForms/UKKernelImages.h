#pragma once
// The framework's shared pictures, found by name; the program adds its own
// (the registry items' icon names are looked up here too).

#include "UKStoredImage.h"

#include <QString>
#include <QStringList>
#include <map>
#include <memory>

class TdmKernelImages
{
public:
    TdmKernelImages();
    TdmKernelImages(const TdmKernelImages &) = delete;
    TdmKernelImages &operator=(const TdmKernelImages &) = delete;

    TStoredImage *siDialog, *siList, *siFolder, *siReportPreview, *siReport, *siChecked, *siUnchecked, *siGrayed,
        *siDelete, *siDefaultSettings, *siLock, *siLockGrayed, *siExecute, *siMerge16, *siMerge20, *siCustomize,
        *siExcelExport, *siEdit16, *siDelete16;

    // The picture of that name (case-insensitive); nil for an unknown name.
    TStoredImage *Find(const QString &name) const;
    // Adds or replaces a picture under the name.
    TStoredImage *Add(const QString &name, const TStoredImage &image);
    QStringList Names() const;

    // An icon of resource pictures "<stem>" with "<size>" replaced by 16, 22 and 32.
    static QIcon ResourceIcon(const QString &stem);

private:
    TStoredImage *AddIcon(const QString &name, const QString &stem);
    void PaintCheckBoxes();

    std::map<QString, std::unique_ptr<TStoredImage>> m_images; // by upper-cased name
    QStringList m_names;
};

// The process-wide pictures, made on first use (a GUI application must exist) and freed
// with the application.
TdmKernelImages &GetKernelImages();

// Pictures a unit contributes by name, from resource pictures "<stem>" as ResourceIcon takes them;
// added when the pictures are made, or at once when they exist.
void RegisterKernelImage(const QString &name, const QString &stem);
