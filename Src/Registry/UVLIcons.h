#pragma once
// The main window's shared pictures (calendar, backup, help, info window,
// reports, the program's logo), added to the kernel's pictures under their
// names. Start-up creates the module first of all.

#include "UKRegistryItemDM.h"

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
};
