/*
 * Fills the commodity, organization and budget flag columns in existing rows, then makes them NOT
 * NULL. Execute finds or creates one service commodity for exchanges and one for transfers, and
 * puts each into the default settings as well as onto the table's rows. Filling has to come before
 * the constraints, since a remaining NULL would contradict them.
 */
#include "UVLDBUpdate1_2_10.h"

#include "UKException.h"
#include "UKTranslate.h"

namespace {

// The commodity goes into the defaults of the kind and onto every row of its table.
qint64 FillCommodity(const QString &table, const QString &commodityName)
{
    const qint64 comm = FindOrCreateServiceCommodity(commodityName);
    // The table name doubles as the name of the default settings item.
    InsertIntoDefaultSettingsItems(table, QStringLiteral("<Comm>%1</Comm>").arg(comm));
    return comm;
}

// The organization of the transfer defaults when it exists, else the first
// organization; 0 when there is none.
qint64 DefaultTransferOrganization()
{
    IQueryPtr defaults = RunStepSQL(QStringLiteral("SELECT Data FROM DefaultSettingsItem WHERE Name = :Name"),
                                    {QStringLiteral("MoneyTransfer")});
    if (defaults->Next()) {
        bool ok = false;
        // A missing or non-numeric element leaves ok false or the id 0, and the search falls
        // through to the first organization.
        const qint64 id = TextBetween(defaults->GetValue(0).AsString(), QStringLiteral("<Organization>"),
                                      QStringLiteral("</Organization>"))
                              .trimmed()
                              .toLongLong(&ok);
        // The defaults are only text and may name an organization that has been deleted, hence the
        // lookup.
        if (ok && id != 0 && RunStepSQL(QStringLiteral("SELECT NULL FROM Organization WHERE Id = :Id"), {id})->Next())
            return id;
    }
    // MIN yields one row even for an empty table, with NULL as its value.
    IQueryPtr first = RunStepSQL(QStringLiteral("SELECT MIN(Id) FROM Organization"));
    return first->Next() ? first->GetValue(0).AsInt64() : 0;
}

} // namespace

TDBUpdate1_2_10::TDBUpdate1_2_10()
    : TDBUpdateStep(1, 2, 10, false)
{
}

QString TDBUpdate1_2_10::GetDescription()
{
    return KTr("Статьи по умолчанию для переводов и обменов валюты");
}

void TDBUpdate1_2_10::Execute()
{
    const qint64 exchangeComm = FillCommodity(QStringLiteral("MoneyExchange"), KTr("Обмен валюты"));
    // There is no WHERE: every exchange gets the service commodity, whatever Comm held before.
    RunStepSQL(QStringLiteral("UPDATE MoneyExchange SET Comm = :Comm"), {exchangeComm});

    // Read before the next call adds the commodity to the same MoneyTransfer defaults.
    const qint64 organization = DefaultTransferOrganization();
    const qint64 transferComm = FillCommodity(QStringLiteral("MoneyTransfer"), KTr("Перевод"));
    // COALESCE keeps an organization that a transfer already has and fills only the NULLs. With no
    // organization to offer, just the commodity is set.
    if (organization != 0)
        RunStepSQL(QStringLiteral("UPDATE MoneyTransfer SET Comm = :Comm, Organization = COALESCE(Organization, :Org)"),
                   {transferComm, organization});
    else
        RunStepSQL(QStringLiteral("UPDATE MoneyTransfer SET Comm = :Comm"), {transferComm});

    // All four flags are set on every budget, which the NOT NULL change below depends on.
    RunStepSQL(QStringLiteral(
        "UPDATE Budget SET IncludeExchanges = 0, IncludeExpenses = -1, IncludeIncome = -1, IncludeTransfers = 0"));

    SetColumnsNotNull(QStringLiteral("MoneyExchange"), {QStringLiteral("Comm")});
    SetColumnsNotNull(QStringLiteral("MoneyTransfer"), {QStringLiteral("Comm")});
    SetColumnsNotNull(QStringLiteral("Budget"), {QStringLiteral("IncludeExchanges"), QStringLiteral("IncludeExpenses"),
                                                 QStringLiteral("IncludeIncome"), QStringLiteral("IncludeTransfers")});
    // Transfers without organization in a database without organizations keep
    // the column nullable; the user is told once.
    if (ColumnHasNulls(QStringLiteral("MoneyTransfer"), QStringLiteral("Organization")))
        RaiseKernelError(KTr("В базе данных нет организаций, поэтому у части переводов организация не указана; "
                             "поле \"Организация\" переводов остается необязательным"));
    // Reached only when every transfer has an organization. The error above leaves Execute after
    // the other columns have already been changed, so this column must stay last.
    SetColumnsNotNull(QStringLiteral("MoneyTransfer"), {QStringLiteral("Organization")});
}

namespace {
const TDBUpdateRegistrar<TDBUpdate1_2_10> UVLDBUpdate1_2_10Registered;
} // namespace
