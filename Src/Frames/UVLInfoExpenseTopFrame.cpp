/*
 * Registers the top expenses module type together with its GUI class during static initialisation,
 * and supplies the translated caption and description.
 */
#include "UVLInfoExpenseTopFrame.h"

#include "UKTranslate.h"

namespace {
const bool UVLInfoExpenseTopFrameRegistered = [] {
    RegisterInfoModuleType<TInfoExpenseTopModule, TInfoExpenseTopModuleGUI>();
    return true;
}();
} // namespace

QString TInfoExpenseTopModuleGUI::GetCaption()
{
    return KTr("Топ расходов");
}

QString TInfoExpenseTopModuleGUI::GetDescription()
{
    return KTr("Данный модуль отображает информацию о наибольших или наименьших расходах за определенный период.");
}
