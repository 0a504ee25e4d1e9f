/*
 * Bounds Periodicity to the ordinals of TBackupPeriodicity, so that TCoatedObjectAsAppStorage
 * reads a number outside them as Null.
 */
#include "UKBackupIni.h"

#include "UKAttrInfoTypes.h"

void TIniBackupSection::InitAttrInfo(TAttrInfo *info)
{
    if (info->Name == u"Periodicity") {
        auto *i = static_cast<TIntegerAttrInfo *>(info);
        i->Min = int(TBackupPeriodicity::bpEachExit);
        i->Max = int(TBackupPeriodicity::bpCustom);
        i->Flags = afHasMin | afHasMax;
    }
}
