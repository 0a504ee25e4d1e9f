#pragma once
// Switches forced writes of a database file on or off through the engine.

#include <QFile>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <firebird/Interface.h>

// Forced writes make the embedded engine write every page it evicts from its
// small cache synchronously: writing the household that way takes minutes on a
// disk (seconds on tmpfs), long enough for a caller's time limit to stop the
// run, whose SIGTERM the engine turns into "connection shutdown" of the open
// attachment. The household is written without them and then given them back,
// so that both databases start up under the same setting.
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
