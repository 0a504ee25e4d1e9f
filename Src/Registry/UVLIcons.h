#pragma once
// The main window's shared pictures (calendar, backup, help, info window,
// reports, the program's logo), added to the kernel's pictures under their
// names. Start-up creates the module first of all.

#include "UKRegistryItemDM.h"

#include <QPixmap>

class TdmIcons : public TRegistryDataModule
{
    K_CLASS(TdmIcons, TRegistryDataModule)
public:
    TdmIcons();

    static const QString siCalendar;
    static const QString siBackup;
    static const QString siHelp;
    static const QString siInfoWindow;
    static const QString siReports;
    static const QString siLogo;
    // The income and expense sides of the dashboard's budget and debt bars.
    static const QString siPlus;
    static const QString siMinus;

    // The picture of the name at the size, empty for an unknown name.
    static QPixmap Pixmap(const QString &name, int size = 16);
};
