#pragma once
// Switches forced writes of a database file on or off through the engine.

#include <QFile>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <firebird/Interface.h>

// With forced writes the engine opens the file for synchronous writes, so
// every page it writes waits for the disk: creating an empty database takes
// seconds and each commit milliseconds. Databases of tests and benchmarks live
// in temporary folders and need no durability against a power cut; a killed
// process still leaves every page it wrote, which the crash tests rely on.
inline void SetForcedWrites(const QString &databaseFile, bool on)
{
    using namespace Firebird;
    IMaster *master = fb_get_master_interface();
    ThrowStatusWrapper st(master->getStatus());
    IXpbBuilder *dpb = nullptr;
    IProvider *prov = master->getDispatcher();
    try {
        dpb = master->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&st, isc_dpb_user_name, "SYSDBA");
        dpb->insertString(&st, isc_dpb_config, "Providers=Engine12");
        dpb->insertInt(&st, isc_dpb_force_write, on ? 1 : 0);
        IAttachment *att = prov->attachDatabase(&st, QFile::encodeName(databaseFile).constData(),
                                                dpb->getBufferLength(&st), dpb->getBuffer(&st));
        att->detach(&st);
    } catch (const FbException &e) {
        char text[512];
        master->getUtilInterface()->formatStatus(text, sizeof text - 1, e.getStatus());
        std::fprintf(stderr, "forced writes of %s: %s\n", qPrintable(databaseFile), text);
        std::abort();
    }
    if (dpb)
        dpb->dispose();
    prov->release();
    st.dispose();
}
