/*
 * Registers the top incomes module and its interface object during static initialization, before
 * any window asks for them, and supplies its translated texts.
 */
#include "UVLInfoIncomeTopFrame.h"

#include "UKTranslate.h"

namespace {
const bool UVLInfoIncomeTopFrameRegistered = [] {
    RegisterInfoModuleType<TInfoIncomeTopModule, TInfoIncomeTopModuleGUI>();
    return true;
}();
} // namespace

QString TInfoIncomeTopModuleGUI::GetCaption()
{
    return KTr("Топ доходов");
}

QString TInfoIncomeTopModuleGUI::GetDescription()
{
    return KTr("Данный модуль отображает информацию о наибольших или наименьших доходах за определенный период.");
}
