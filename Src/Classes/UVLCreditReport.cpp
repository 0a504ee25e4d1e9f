/*
 * Feeds a report template and a spreadsheet export from the rows of one credit report data object.
 * When the query opens, the report builds two groupings of those rows, by kind and by kind with
 * organization; the template's functions then look them up by key and receive quoted text with one
 * line per money type. Variables under "Filter." are answered from the filter. In both cases the
 * base class answers first, and a value it has filled stays untouched. The exporter chooses the
 * columns and looks for their attributes in three places in turn.
 */
#include "UVLCreditReport.h"

#include "UKRegistryItemDM.h"
#include "UKRegistryTypes.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UKUtil.h"
#include "UVLCreditRegistry.h"
#include "UVLCreditReportData.h"
#include "UVLRefBookRegistry.h"

namespace {

// Case is ignored, so "getorgvalue" in a template reaches the same branch as "GetOrgValue".
bool UVLCreditReportIs(const QString &name, const char *expected)
{
    return name.compare(QLatin1String(expected), Qt::CaseInsensitive) == 0;
}

QString UVLCreditReportQuoted(const QString &text)
{
    // An inner quote is doubled so that it does not end the literal early: O'Neil becomes
    // 'O''Neil'.
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QStringLiteral("'%1'").arg(quoted);
}

// "<caption>: <names>" of an id list through a reference type; "Все" for an empty list.
QString UVLCreditReportListText(const QString &list, const TRegistryItemPtr &repository, TRegistryAttrType *type)
{
    QStringList names;
    // Without a type the bare id is printed; either way the names keep the order of the ids in the
    // list.
    for (TId id : TextToIds(list))
        names << (type ? type->DisplayText(TVariant(id)) : IdToStr(id));
    return Format(u"%s: %s",
                  {repository->RepositoryCaption, names.isEmpty() ? KTr("Все") : names.join(QStringLiteral(", "))});
}

} // namespace

TCreditReport::TCreditReport(TCreditReportData *data)
    : TCreditReport(std::make_shared<TFileFreeRepTemplate>(QStringLiteral("Reports\\Credit.frf")), data)
{
}

// The base class gets the same data; the typed pointer kept here gives access to the filter, the
// groups and the column indexes.
TCreditReport::TCreditReport(const IReportTemplatePtr &reportTemplate, TCreditReportData *data)
    : TAutoBuildReport(reportTemplate, nullptr, data)
    , m_data(data)
{
}

QString TCreditReport::ObjTypeCaption(int objType)
{
    // Every value other than crotLending gets the borrowings' caption.
    return objType == crotLending ? DataModule<TdmLendingRegistry>()->riRepository->RepositoryCaption
                                  : DataModule<TdmBorrowingRegistry>()->riRepository->RepositoryCaption;
}

void TCreditReport::AfterOpenQuery(TReportDocument &document)
{
    TAutoBuildReport::AfterOpenQuery(document);
    // The money type has to stay the last key of both groupings, because GroupTexts passes only
    // the keys before it and lists what lies beneath them.
    m_totals = m_data->CreateGroups({QStringLiteral("ObjType"), QStringLiteral("MoneyType")});
    m_organizations =
        m_data->CreateGroups({QStringLiteral("ObjType"), QStringLiteral("Organization"), QStringLiteral("MoneyType")});
}

QString TCreditReport::GroupTexts(const IQueryDataGroupsPtr &groups, const TVariantDynArray &keyValues,
                                  const QString &column) const
{
    // The groupings do not exist until AfterOpenQuery has run; a function called earlier gets an
    // empty text.
    if (!groups)
        return QString();
    TRegistryAttr *attr = nullptr;
    // The money type is shown through its own attribute; any other column borrows the display of
    // CreditSum, so Principal or Balance are printed like the credit's sum.
    if (UVLCreditReportIs(column, "MoneyType"))
        attr = DataModule<TdmBorrowingRegistry>()->riRepository->FindAttr(QStringLiteral("MoneyType"));
    else
        attr = DataModule<TdmBorrowingRegistry>()->riRepository->FindAttr(QStringLiteral("CreditSum"));
    TVariantDynArray values;
    // The level is the index of the last key given: {0} in m_totals gives level 0, {0, 5} in
    // m_organizations gives level 1.
    groups->GetColumnValues(keyValues, int(keyValues.size()) - 1, values, m_data->FieldIndex(column));
    return attr->DisplayTexts(values, QString()).join(QStringLiteral("\r\n"));
}

TVariant TCreditReport::FilterValue(const QString &name) const
{
    const TCreditReportFilter &f = *m_data->Filter();
    // Zero stands for no conversion and has its own text, since there is no money type to look up.
    if (UVLCreditReportIs(name, "MoneyType"))
        return f.MoneyType == 0
            ? KTr("Исходная валюта")
            : DataModule<TdmMoneyTypeRegistry>()->rrtMoneyType->DisplayText(TVariant(f.MoneyType));
    // Text points into the filter held by the data object, so the table must not outlive this
    // call.
    struct TListVariable
    {
        const char *Name;
        const QString *Text;
        TRegistryItemPtr Repository;
        std::shared_ptr<TRegistryAttrType> Type;
    };
    const TRegistryItemPtr borrowings = DataModule<TdmBorrowingRegistry>()->riRepository;
    const TRegistryItemPtr lendings = DataModule<TdmLendingRegistry>()->riRepository;
    const TListVariable variables[] = {
        {"Borrowings", &f.Borrowings, borrowings, MakeReferenceType(borrowings, QStringLiteral("Name"))},
        {"Lendings", &f.Lendings, lendings, MakeReferenceType(lendings, QStringLiteral("Name"))},
        {"Accounts", &f.Accounts, DataModule<TdmAccountRegistry>()->riRepository,
         DataModule<TdmAccountRegistry>()->rrtAccount},
        {"Organizations", &f.Organizations, DataModule<TdmOrganizationRegistry>()->riRepository,
         DataModule<TdmOrganizationRegistry>()->rrtOrganization},
        {"UsersVL", &f.UsersVL, DataModule<TdmUserVLRegistry>()->riRepository,
         DataModule<TdmUserVLRegistry>()->rrtUserVLName},
    };
    // A name outside the table ends in an Empty variant, which leaves the variable unanswered in
    // GetValue.
    for (const TListVariable &v : variables)
        if (UVLCreditReportIs(name, v.Name))
            return UVLCreditReportListText(*v.Text, v.Repository, v.Type.get());
    return TVariant();
}

void TCreditReport::GetValue(const QString &name, TVariant &value)
{
    TAutoBuildReport::GetValue(name, value);
    if (!value.IsEmpty())
        return;
    // Exactly two parts are accepted: "Filter.Accounts" asks for "Accounts", while a name with a
    // second dot, such as "Filter.MoneyType.Sign", is left alone.
    const QStringList parts = name.split(QLatin1Char('.'));
    if (parts.size() == 2 && UVLCreditReportIs(parts.first(), "Filter"))
        value = FilterValue(parts.last());
}

void TCreditReport::DoUserFunction(const QString &name, const TVariant &arg1, const TVariant &arg2,
                                   const TVariant &arg3, TVariant &value)
{
    TAutoBuildReport::DoUserFunction(name, arg1, arg2, arg3, value);
    if (!value.IsEmpty())
        return;
    // The keys come first and the column last: GetOrgValue(0, 5, 'Principal') lists the principal
    // of borrowings from organization 5. An empty result still comes back as a pair of quotes,
    // except that GetObjTypeDisplay leaves the value unset for a Null or empty kind.
    if (UVLCreditReportIs(name, "GetOrgValue"))
        value = UVLCreditReportQuoted(GroupTexts(m_organizations, {arg1, arg2}, arg3.AsString()));
    else if (UVLCreditReportIs(name, "GetOrgMoneyType"))
        value = UVLCreditReportQuoted(GroupTexts(m_organizations, {arg1, arg2}, QStringLiteral("MoneyType")));
    else if (UVLCreditReportIs(name, "GetTotalValue"))
        value = UVLCreditReportQuoted(GroupTexts(m_totals, {arg1}, arg2.AsString()));
    else if (UVLCreditReportIs(name, "GetTotalMoneyType"))
        value = UVLCreditReportQuoted(GroupTexts(m_totals, {arg1}, QStringLiteral("MoneyType")));
    else if (UVLCreditReportIs(name, "GetObjTypeDisplay") && !arg1.IsNullOrEmpty())
        value = UVLCreditReportQuoted(ObjTypeCaption(arg1.AsInteger()));
}

// ---- export

TCreditReportTableExporter::TCreditReportTableExporter(TCreditReportData *data)
    : TReportDataTableExporter(data)
    , m_objTypes(std::make_shared<TRegistryEnumType>())
    , m_ownAttrs(std::make_unique<TRegistryItem>())
{
    const QString borrowing = DataModule<TdmBorrowingRegistry>()->riRepository->ObjectName;
    const QString lending = DataModule<TdmLendingRegistry>()->riRepository->ObjectName;
    // The enum keys must equal crotBorrowing (0) and crotLending (1), the numbers the query puts
    // into "ObjType".
    m_objTypes->Enums.AddEnum(QStringLiteral("0"), borrowing);
    m_objTypes->Enums.AddEnum(QStringLiteral("1"), lending);
    // One column holds both kinds, so its heading joins the two object names with a slash.
    m_ownAttrs->Attrs()
        .AddAttr(QStringLiteral("ObjType"), Format(u"%s / %s", {borrowing, lending}))
        ->SetAttrType(m_objTypes);
    m_ownAttrs->Attrs()
        .AddAttr(QStringLiteral("Organization"), DataModule<TdmOrganizationRegistry>()->riRepository->ObjectName)
        ->SetAttrType(DataModule<TdmOrganizationRegistry>()->rrtOrganization);
    m_ownAttrs->Attrs()
        .AddAttr(QStringLiteral("TotalCreditSum"), KTr("Сумма"))
        ->SetAttrType(DataModule<TdmRegistryTypes>()->rfMoney);
}

TCreditReportTableExporter::~TCreditReportTableExporter() = default;

QString TCreditReportTableExporter::GetTitle()
{
    return TCreditReportData::Title();
}

QStringList TCreditReportTableExporter::GetColumns()
{
    return {QStringLiteral("ObjType"),   QStringLiteral("Organization"), QStringLiteral("Name"),
            QStringLiteral("TotalCreditSum"), QStringLiteral("Principal"), QStringLiteral("Interest"),
            QStringLiteral("Balance"),   QStringLiteral("MoneyType")};
}

TRegistryAttr *TCreditReportTableExporter::GetFieldAttr(const QString &column)
{
    // The order decides when a name occurs twice: an attribute made in the constructor wins over
    // one of the borrowing payment, and the base class is asked last.
    if (TRegistryAttr *attr = m_ownAttrs->FindAttr(column))
        return attr;
    if (TRegistryAttr *attr = DataModule<TdmBorrowingPaymentRegistry>()->riRepository->FindAttr(column))
        return attr;
    return TReportDataTableExporter::GetFieldAttr(column);
}
