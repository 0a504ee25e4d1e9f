#pragma once
// Display templates of stored objects ("[Name]", "[Name|Code] ([Num])"):
// compiled once into a format string and a field list, then filled from any
// source of named values (an object in memory, a database row, a renamed source).

#include "UKMap.h"
#include "UKRegistry.h"
#include "UKStorage.h"

#include <QStringList>
#include <memory>
#include <vector>

class TCoatedObject;

class IObjectDisplayAdapter : public IInterface
{
public:
    virtual int GetCount() = 0;
    virtual TVariant GetValue(int index) = 0;
    virtual TVariant GetValueByName(const QString &name) = 0;
    virtual int FieldIndex(const QString &name) = 0; // -1 when the source has no such field
};
using IObjectDisplayAdapterPtr = std::shared_ptr<IObjectDisplayAdapter>;

// The value attributes of a coated object (not owned).
class TCoatedObjectDisplayAdapter : public IObjectDisplayAdapter
{
public:
    explicit TCoatedObjectDisplayAdapter(const TCoatedObject *object)
        : m_object(object)
    {
    }
    int GetCount() override;
    TVariant GetValue(int index) override;
    TVariant GetValueByName(const QString &name) override;
    int FieldIndex(const QString &name) override;

private:
    const TCoatedObject *m_object;
};

// The columns of a row.
class TReadDBObjectDisplayAdapter : public IObjectDisplayAdapter
{
public:
    explicit TReadDBObjectDisplayAdapter(IReadDBObjectPtr row)
        : m_row(std::move(row))
    {
    }
    int GetCount() override;
    TVariant GetValue(int index) override;
    TVariant GetValueByName(const QString &name) override;
    int FieldIndex(const QString &name) override;

private:
    IReadDBObjectPtr m_row;
};

// Another adapter whose fields are asked for under other names: a name the
// map holds as a key is replaced by its value.
class TObjectDisplayAdapterRemap : public IObjectDisplayAdapter
{
public:
    TObjectDisplayAdapterRemap(IObjectDisplayAdapterPtr inner, IStringMapPtr names)
        : m_inner(std::move(inner))
        , m_names(std::move(names))
    {
    }
    int GetCount() override { return m_inner->GetCount(); }
    TVariant GetValue(int index) override { return m_inner->GetValue(index); }
    TVariant GetValueByName(const QString &name) override { return m_inner->GetValueByName(Mapped(name)); }
    int FieldIndex(const QString &name) override { return m_inner->FieldIndex(Mapped(name)); }

private:
    QString Mapped(const QString &name) const;

    IObjectDisplayAdapterPtr m_inner;
    IStringMapPtr m_names;
};

class IObjectDisplayStr : public IInterface
{
public:
    virtual QString Format(IObjectDisplayAdapter &adapter) = 0;
    virtual QStringList GetFieldNames() = 0;
};
using IObjectDisplayStrPtr = std::shared_ptr<IObjectDisplayStr>;

class TObjectDisplayStr : public IObjectDisplayStr
{
public:
    // The item is required; the second form takes the item's ObjectDisplayStr.
    TObjectDisplayStr(const TRegistryItem *item, const QString &displayTemplate);
    explicit TObjectDisplayStr(const TRegistryItem *item);

    // Every "%" survives; each distinct placeholder becomes "%<n>:s". With
    // splitAlternatives the texts between "|" are fields of their own.
    static void CompileDisplayTemplate(const QString &displayTemplate, bool splitAlternatives, QString &format,
                                       QStringList &fields);

    QString Format(IObjectDisplayAdapter &adapter) override;
    // Every field path, alternatives split apart, in order.
    QStringList GetFieldNames() override;

    const QString &FormatString() const { return m_format; }
    const QStringList &Fields() const { return m_fields; }

private:
    // The registry attribute reached by the path from the template's item, or nil.
    const TRegistryAttr *FindPathAttr(const QString &path) const;

    // A field's alternatives with the attributes they reach: a path is
    // followed through the registry once it leads somewhere.
    struct TAlternative
    {
        QString Path;
        const TRegistryAttr *Attr = nullptr;
    };

    const TRegistryItem *m_item;
    QString m_format;
    QStringList m_fields;
    std::vector<std::vector<TAlternative>> m_alternatives; // by field
};
