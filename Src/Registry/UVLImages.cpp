/*
 * Fills the kernel's picture table with the pictures named after the program's tables. Unlike
 * TdmIcons, it has no data module: the pairs are registered directly while static objects are
 * initialized, so other code calls nothing here. Registry items then refer to a picture by its
 * name alone.
 */
#include "UVLImages.h"

#include "UKKernelImages.h"

namespace {

// This normally runs before main, when no QGuiApplication exists yet, so only names and paths are
// passed on and no pixmap is built here.
const bool UVLImagesRegistered = [] {
    // The first string is the picture's name, the second the file without path and extension. The
    // name has to match the icon name of the registry item exactly, as with IncomePlan or
    // MoneyExchange. Several names may share a file: the four group classes all use folder.
    const QList<QPair<const char *, const char *>> images{
        {"Account", "accessories-calculator"},
        {"AccountGroup", "folder"},
        {"AccountTotalByDate", "utilities-system-monitor"},
        {"BMP_INF_WIN_CLEAR_CELL", "edit-clear"},
        {"BMP_INF_WIN_FREE_MODULE", "list-add"},
        {"BMP_INF_WIN_PLACED_MODULE", "emblem-favorite"},
        {"BMP_INF_WIN_PLACED_OUTSIDE_MODULE", "go-next"},
        {"BMP_INF_WIN_SETTINGS", "preferences-system"},
        {"Borrowing", "go-bottom"},
        {"BorrowingPayment", "go-bottom"},
        {"CalendarEvent", "x-office-calendar"},
        {"CalendarEventSubject", "x-office-calendar"},
        {"CalendarExpense", "x-office-calendar"},
        {"CalendarExpenseExecute", "x-office-calendar"},
        {"CalendarExpenseExecuteItem", "x-office-calendar"},
        {"CalendarIncome", "x-office-calendar"},
        {"CalendarIncomeExecute", "x-office-calendar"},
        {"CalendarIncomeExecuteItem", "x-office-calendar"},
        {"CalendarLabel", "x-office-calendar"},
        {"CalendarMoneyTransfer", "x-office-calendar"},
        {"CalendarMoneyTransferExecute", "x-office-calendar"},
        {"CalendarNote", "x-office-calendar"},
        {"CalendarRemind", "x-office-calendar"},
        {"CommGroup", "folder"},
        {"CommPrice", "x-office-spreadsheet"},
        {"Commodity", "package-x-generic"},
        {"DBInfo", "preferences-desktop-font"},
        {"Expense", "list-remove"},
        {"ExpensePlan", "x-office-calendar"},
        {"ExpensePlanItem", "x-office-calendar"},
        {"ExpenseItem", "list-remove"},
        {"Income", "list-add"},
        {"IncomeItem", "list-add"},
        {"IncomePlan", "x-office-calendar"},
        {"IncomePlanItem", "x-office-calendar"},
        {"Lending", "go-top"},
        {"LendingPayment", "go-top"},
        {"MoneyExchange", "view-refresh"},
        {"MoneyTransfer", "go-next"},
        {"MoneyTransferPlan", "x-office-calendar"},
        {"MoneyType", "preferences-desktop-locale"},
        {"MoneyTypeRate", "utilities-system-monitor"},
        {"MoneyTypeCrossRate", "utilities-system-monitor"},
        {"MoneyTypeRateSource", "internet-web-browser"},
        {"Organization", "network-workgroup"},
        {"OrganizationGroup", "folder"},
        {"StoredReport", "x-office-spreadsheet"},
        {"StoredReportGroup", "folder"},
        {"Transaction", "x-office-spreadsheet"},
        {"Transfer", "go-next"},
        {"TransferItem", "go-next"},
        {"UnitType", "preferences-desktop-font"},
        {"UserVL", "system-users"},
    };
    // Account, for example, becomes :/vl/images/<size>/accessories-calculator.png. The <size> part
    // stays in the path as it is, so one call covers a picture whatever its size.
    for (const auto &[name, file] : images)
        RegisterKernelImage(QLatin1String(name),
                            QStringLiteral(":/vl/images/<size>/") + QLatin1String(file) + QStringLiteral(".png"));
    return true;
}();

} // namespace
