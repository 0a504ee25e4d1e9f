/*
 * Compiles a display template into a format string with numbered fields, then fills it from
 * whatever source an adapter wraps. For each field, Format tries the alternatives in order, turns
 * the value into text through the registry attribute its path reaches, and keeps the first text
 * that is not empty. Attributes found on the way are kept as plain pointers, so they and the item
 * must outlive the compiled template.
 */
#include "UKObjectDisplayStr.h"

#include "UKCoatedObject.h"
#include "UKException.h"
#include "UKSysUtils.h"
#include "UKUtil.h"

#include <QHash>

int TCoatedObjectDisplayAdapter::GetCount()
{
    return m_object->AttrCount();
}

TVariant TCoatedObjectDisplayAdapter::GetValue(int index)
{
    return m_object->AttrValue(index);
}

TVariant TCoatedObjectDisplayAdapter::GetValueByName(const QString &name)
{
    return m_object->GetAttrValue(name);
}

int TCoatedObjectDisplayAdapter::FieldIndex(const QString &name)
{
    return m_object->FindAttr(name);
}

int TReadDBObjectDisplayAdapter::GetCount()
{
    return m_row->GetMetaData()->FieldCount();
}

TVariant TReadDBObjectDisplayAdapter::GetValue(int index)
{
    return m_row->GetValue(index);
}

TVariant TReadDBObjectDisplayAdapter::GetValueByName(const QString &name)
{
    return m_row->GetValueByName(name);
}

int TReadDBObjectDisplayAdapter::FieldIndex(const QString &name)
{
    return m_row->GetMetaData()->FindFieldIndex(name);
}

QString TObjectDisplayAdapterRemap::Mapped(const QString &name) const
{
    QString mapped;
    // Without a map, or for a name the map lacks, the name goes to the inner adapter unchanged.
    return m_names && m_names->TryGetString(name, mapped) ? mapped : name;
}

TObjectDisplayStr::TObjectDisplayStr(const TRegistryItem *item, const QString &displayTemplate)
    : m_item(item)
{
    if (!m_item)
        RaiseKernelError(QStringLiteral("A display template needs its registry item"));
    // Alternatives stay together here, so "[Name|Code]" takes one number in the format; the loop
    // below splits it for Format.
    CompileDisplayTemplate(displayTemplate, false, m_format, m_fields);
    for (const QString &field : std::as_const(m_fields)) {
        std::vector<TAlternative> &alternatives = m_alternatives.emplace_back();
        for (const QString &path : field.split(QLatin1Char('|')))
            alternatives.push_back({path, nullptr});
    }
}

// A null item is passed on with an empty template, so the other constructor raises the error
// instead of a null being read here.
TObjectDisplayStr::TObjectDisplayStr(const TRegistryItem *item)
    : TObjectDisplayStr(item, item ? item->ObjectDisplayStr : QString())
{
}

void TObjectDisplayStr::CompileDisplayTemplate(const QString &displayTemplate, bool splitAlternatives,
                                               QString &format, QStringList &fields)
{
    QString text = displayTemplate;
    // Doubling has to come before the placeholders are written, since those bring their own "%":
    // "5% [Name]" becomes "5%% %0:s".
    text.replace(QLatin1Char('%'), QStringLiteral("%%"));
    format.clear();
    fields.clear();
    QHash<QString, int> numbers; // upper-cased field -> number
    bool inside = false;
    QString field;
    for (const QChar c : std::as_const(text)) {
        if (!inside) {
            if (c == QLatin1Char('[')) {
                inside = true;
                field.clear();
            } else {
                format += c;
            }
            continue;
        }
        if (c != QLatin1Char(']')) {
            field += c;
            continue;
        }
        inside = false;
        const QStringList parts = splitAlternatives ? field.split(QLatin1Char('|')) : QStringList{field};
        for (const QString &part : parts) {
            const QString key = part.toUpper();
            // A repeated field reuses its number whatever its case: "[Name] ([Num]) [name]" gives
            // "%0:s (%1:s) %0:s" with the fields Name and Num, in the spelling met first.
            int number = numbers.value(key, -1);
            if (number < 0) {
                number = int(fields.size());
                numbers.insert(key, number);
                fields << part;
            }
            format += QLatin1Char('%') + QString::number(number) + QStringLiteral(":s");
        }
    }
}

QStringList TObjectDisplayStr::GetFieldNames()
{
    QStringList names;
    for (const QString &f : std::as_const(m_fields))
        names << f.split(QLatin1Char('|'));
    return names;
}

const TRegistryAttr *TObjectDisplayStr::FindPathAttr(const QString &path) const
{
    static const QStringList operators{QStringLiteral("<-"), QStringLiteral("*-"), QStringLiteral("->"),
                                       QStringLiteral("-*")};
    QList<int> ops;
    const QStringList parts = SplitByDelimiters(path, operators, ops);
    if (parts.isEmpty())
        return nullptr;
    const TRegistryItem *item = m_item;
    for (int i = 0; i + 1 < parts.size() && item; ++i) {
        const QString part = parts.at(i).trimmed();
        // The operators are known by their place in the list: 0 and 1 are "<-" and "*-", where the
        // part names a repository and the item reached so far is dropped.
        if (ops.at(i) <= 1) { // a table, then its rows that refer back
            item = GetRegistry().FindItem(part);
            continue;
        }
        // For "->" and "-*" the part must be a reference attribute: in Account->Name, Account
        // leads to its lookup repository, where Name is then sought. A miss makes the item null,
        // which ends the walk with no attribute.
        const TRegistryAttr *attr = item->FindAttr(part);
        const auto *ref = attr ? dynamic_cast<const TRegistryReferenceType *>(attr->AttrType()) : nullptr;
        item = ref ? ref->LookupRepository() : nullptr;
    }
    return item ? item->FindAttr(parts.last().trimmed()) : nullptr;
}

QString TObjectDisplayStr::Format(IObjectDisplayAdapter &adapter)
{
    QList<TVariant> args;
    args.reserve(qsizetype(m_alternatives.size()));
    for (std::vector<TAlternative> &field : m_alternatives) {
        QString text;
        for (TAlternative &alternative : field) {
            const int index = adapter.FieldIndex(alternative.Path);
            // A field the source lacks counts as null rather than as an error, so the next
            // alternative gets its turn.
            const TVariant value = index < 0 ? TVariant::Null() : adapter.GetValue(index);
            if (!alternative.Attr) // an attribute registered later may still be found
                alternative.Attr = FindPathAttr(alternative.Path);
            text = alternative.Attr ? alternative.Attr->DisplayTextOrDefault(value, QString()) : VariantDisplayText(value);
            if (!text.isEmpty())
                break;
        }
        // An empty text is added too, because the argument's position must match the field number
        // in the format.
        args << text;
    }
    return FormatList(m_format, args);
}
