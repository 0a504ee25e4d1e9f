/*
 * Keeps the registry of stored classes and turns their attribute values into shown texts and a
 * sort order. The registry indexes items by upper-cased name without owning them, while an item
 * owns its attributes and indexes them the same way. Since names are keys, a rename goes through
 * the owner of the index, which checks that the name is free before it changes anything. To show a
 * value, an attribute hands it to its type while that type lives, and a reference type goes on to
 * the lookup of another item.
 */
#include "UKRegistry.h"

#include "UKAppException.h"
#include "UKCollation.h"
#include "UKCoatedObject.h"
#include "UKException.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UKUtil.h"

#include <QCollator>
#include <QLocale>

// ---- Lookups ----

bool TCoatedCollectionLookup::LookupValue(const TVariant &id, const QString &fieldName, TVariant &value)
{
    // Cleared first, so the caller holds null after each return of false.
    value = TVariant::Null();
    if (!m_collection || id.IsNullOrEmpty())
        return false;
    const int index = m_collection->Locate(QStringLiteral("Id"), id, true, false);
    if (index < 0)
        return false;
    TCoatedObject *item = m_collection->GetItem(index);
    if (item->FindAttr(fieldName) < 0)
        return false;
    value = item->GetAttrValue(fieldName);
    return true;
}

Qt::Alignment RegistryAlignmentToAlignment(TRegistryDataAlignment alignment)
{
    switch (alignment) {
    case rdaRight:
        return Qt::AlignRight;
    case rdaCenter:
        return Qt::AlignHCenter;
    case rdaDefault:
    case rdaLeft:
        break;
    }
    return Qt::AlignLeft;
}

// ---- Attribute types ----

QString TRegistryAttrType::DisplayText(const TVariant &value) const
{
    // Going through the virtual DisplayValue lets a type that overrides just that method, as
    // TRegistryEnumType does, get matching text and order.
    return VariantDisplayText(DisplayValue(value));
}

TVariant TRegistryAttrType::DisplayValue(const TVariant &value) const
{
    return value;
}

int TRegistryAttrType::Compare(const TVariant &a, const TVariant &b) const
{
    // The order follows what is shown: enum values sort by their display texts, not by the stored
    // codes.
    return CompareVariants(DisplayValue(a), DisplayValue(b));
}

QString TRegistryAttrType::DisplayTextOrDefault(const TVariant &value, const QString &def) const
{
    // The stored value is tested, not its text: a filled reference whose object is not found gives
    // an empty text, not the default.
    if (!def.isEmpty() && value.AsString().isEmpty())
        return def;
    return DisplayText(value);
}

bool TRegistryReferenceType::LookupDisplayValue(const TVariant &value, TRegistryAttr *&attr,
                                                TVariant &fieldValue) const
{
    // The lock holds the item during this call only; the attribute handed back belongs to the
    // item, so something else must keep the item alive while the caller uses it.
    const TRegistryItemPtr item = m_lookupRepository.lock();
    if (!item || !item->RepositoryLookup())
        return false;
    attr = item->FindAttr(LookupDisplay);
    if (!attr)
        return false;
    return item->RepositoryLookup()->LookupValue(value, LookupDisplay, fieldValue);
}

QString TRegistryReferenceType::DisplayText(const TVariant &value) const
{
    TRegistryAttr *attr = nullptr;
    TVariant fieldValue;
    if (!LookupDisplayValue(value, attr, fieldValue))
        return QString();
    // The shown field is formatted by its own attribute, so when that is a reference too, the
    // chain is followed further.
    return attr->DisplayTextOrDefault(fieldValue, QString());
}

TVariant TRegistryReferenceType::DisplayValue(const TVariant &value) const
{
    TRegistryAttr *attr = nullptr;
    TVariant fieldValue;
    if (!LookupDisplayValue(value, attr, fieldValue))
        return TVariant::Null();
    return attr->DisplayValue(fieldValue);
}

QStringList TRegistryMultiReferenceType::SplitIds(const TVariant &value) const
{
    const QString text = value.AsString();
    if (text.isEmpty())
        return {};
    // Empty parts are kept: with ";" the value "3;;7" gives three ids, and the middle one is shown
    // as an empty text.
    return text.split(ValueSeparator);
}

QString TRegistryMultiReferenceType::DisplayText(const TVariant &value) const
{
    const QStringList ids = SplitIds(value);
    if (ids.isEmpty())
        return NullText;
    QStringList texts;
    for (const QString &id : ids)
        texts << TRegistryReferenceType::DisplayText(id);
    return texts.join(TextSeparator);
}

TVariant TRegistryMultiReferenceType::DisplayValue(const TVariant &value) const
{
    const QStringList ids = SplitIds(value);
    if (ids.isEmpty())
        return TVariant::Null();
    QStringList shown;
    for (const QString &id : ids)
        shown << TRegistryReferenceType::DisplayValue(id).AsString();
    // The shown values are joined by the separator of the stored ids, unlike DisplayText, which
    // uses TextSeparator.
    return shown.join(ValueSeparator);
}

void TRegistryEnum::Assign(const TRegistryEnum &source)
{
    DisplayText = source.DisplayText;
    SetKey(source.Key());
}

TRegistryEnum *TRegistryEnums::AddEnum(const QString &fieldValue, const QString &displayText)
{
    auto *e = static_cast<TRegistryEnum *>(AddItem(std::make_unique<TRegistryEnum>(this)));
    e->DisplayText = displayText;
    e->SetFieldValue(fieldValue);
    return e;
}

TRegistryEnum *TRegistryEnums::FindEnum(const QString &fieldValue) const
{
    return static_cast<TRegistryEnum *>(FindItem(fieldValue));
}

QString TRegistryEnums::DisplayTextOf(const QString &fieldValue) const
{
    const TRegistryEnum *e = FindEnum(fieldValue);
    // A value without an enum item shows as empty, not as the raw value.
    return e ? e->DisplayText : QString();
}

TRegistryEnum *TRegistryEnums::GetEnum(int index) const
{
    // The cast relies on the collection holding TRegistryEnum items only, as AddEnum creates them.
    return static_cast<TRegistryEnum *>(GetItem(index));
}

TVariant TRegistryEnumType::DisplayValue(const TVariant &value) const
{
    return Enums.DisplayTextOf(value.AsString());
}

QString TRegistryFloat::GetDisplayFormat() const
{
    // Digits 2 gives "#,0.00" and 0 gives "#,0"; a negative count gives an empty format, which
    // makes DisplayText use the plain conversion.
    if (Digits >= 1)
        return QStringLiteral("#,0.") + QString(Digits, QLatin1Char('0'));
    if (Digits == 0)
        return QStringLiteral("#,0");
    return QString();
}

QString TRegistryFloat::DisplayText(const TVariant &value) const
{
    if (value.IsNullOrEmpty())
        return QString();
    const QString format = GetDisplayFormat();
    // Currency has its own conversion, so it does not pass through a double.
    if (format.isEmpty())
        return value.Type() == TVarType::Currency ? CurrToStr(value.AsCurrency()) : FloatToStr(value.AsDouble());
    return FormatNumber(format, value);
}

QString TRegistryTime::DisplayText(const TVariant &value) const
{
    if (value.IsNullOrEmpty())
        return QString();
    // The date part is dropped before formatting, so a TimeFormat with date fields would not show
    // the stored date.
    const TDateTime time = TimeOf(value.AsDateTime());
    return TimeFormat.isEmpty() ? TimeToStr(time) : FormatDateTime(TimeFormat, time);
}

int TRegistryString::Compare(const TVariant &a, const TVariant &b) const
{
    // Unlike the base type, this compares the stored texts, by Russian collation.
    const QCollator &collator = RussianCollator(CaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
    const int c = collator.compare(a.AsString(), b.AsString());
    // The collator promises just the sign of its result; callers get exactly -1, 0 or 1.
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// ---- Attributes ----

TRegistryAttr::~TRegistryAttr() = default;

void TRegistryAttr::SetAttrName(const QString &name)
{
    // A change of case alone is ignored, and the old spelling stays.
    if (name.compare(m_attrName, Qt::CaseInsensitive) == 0)
        return;
    // Once attached, the name is a key in the item's map, so the item has to check the new name
    // and move the entry.
    if (m_item) {
        m_item->RenameAttr(this, name);
        return;
    }
    // A column equal to the name follows it: Name in column Name becomes Title in column Title,
    // while a column set apart stays.
    if (DBFieldName == m_attrName)
        DBFieldName = name;
    m_attrName = name;
}

TVariant TRegistryAttr::DisplayValue(const TVariant &value) const
{
    const TRegistryAttrType *type = AttrType();
    return type ? type->DisplayValue(value) : value;
}

QString TRegistryAttr::DisplayTextOrDefault(const TVariant &value, const QString &def) const
{
    // The type is held weakly; when it is gone or was not set, the value is shown by its general
    // text.
    if (const TRegistryAttrType *type = AttrType())
        return type->DisplayTextOrDefault(value, def);
    const QString text = VariantDisplayText(value);
    return value.AsString().isEmpty() ? def : text;
}

QStringList TRegistryAttr::DisplayTexts(const TVariantDynArray &values, const QString &def) const
{
    QStringList texts;
    for (const TVariant &v : values)
        texts << DisplayTextOrDefault(v, def);
    return texts;
}

int TRegistryAttr::Compare(const TVariant &a, const TVariant &b) const
{
    const TRegistryAttrType *type = AttrType();
    return type ? type->Compare(a, b) : CompareVariants(a, b);
}

void TRegistryAttr::Assign(const TRegistryAttr &source)
{
    // The name goes first: a clash raises before another member has changed, and a column moved by
    // the rename is overwritten further down.
    SetAttrName(source.AttrName());
    m_attrType = source.m_attrType;
    Caption = source.Caption;
    DataAlignment = source.DataAlignment;
    DBFieldName = source.DBFieldName;
    HeaderAlignment = source.HeaderAlignment;
    Hidden = source.Hidden;
    SkipOnCopy = source.SkipOnCopy;
}

TRegistryAttr *TRegistryAttrs::AddAttr()
{
    // AttachAttr gives the unnamed attribute its name and puts it last in the list; its
    // DBFieldName stays empty.
    m_item->AttachAttr(std::make_unique<TRegistryAttr>());
    return m_list.back().get();
}

TRegistryAttr *TRegistryAttrs::AddAttr(const QString &name, const QString &caption)
{
    m_item->CheckAttrNameFree(name);
    auto attr = std::make_unique<TRegistryAttr>();
    attr->m_attrName = name;
    attr->DBFieldName = name;
    attr->Caption = caption;
    m_item->AttachAttr(std::move(attr));
    return m_list.back().get();
}

TRegistryAttr *TRegistryAttrs::GetAttr(int index) const
{
    return m_list.at(size_t(CheckIndex(index, 0, Count() - 1))).get();
}

// ---- Items ----

TRegistryItem::TRegistryItem()
    : m_attrs(this)
{
}

TRegistryItem::~TRegistryItem()
{
    try {
        // Leaving here, while the item is still whole, lets listeners read its name and
        // attributes. Listener errors are handled in TellListeners, and the catch keeps others
        // from escaping the destructor.
        SetRegistry(nullptr);
    } catch (...) {
        HandleApplicationException(this);
    }
    // The attributes are destroyed after this body, so their link to the item is cut first.
    for (auto &attr : m_attrs.m_list)
        attr->m_item = nullptr;
}

void TRegistryItem::SetRegistry(TRegistry *registry)
{
    if (registry == m_registry)
        return;
    // Checked before the old registry is left, so that a clash raises with the item still bound
    // where it was.
    if (registry && !m_repositoryName.isEmpty())
        registry->CheckNotRegistered(m_repositoryName);
    // An item without a name is bound but not listed; SetRepositoryName registers it once it gets
    // one.
    if (m_registry && !m_repositoryName.isEmpty())
        m_registry->UnregisterItem(this);
    m_registry = registry;
    if (m_registry && !m_repositoryName.isEmpty())
        m_registry->RegisterItem(this);
}

void TRegistryItem::SetRepositoryName(const QString &name)
{
    if (name.compare(m_repositoryName, Qt::CaseInsensitive) == 0)
        return;
    // A clash has to raise here, while the old name and its registration are still in place.
    if (m_registry && !name.isEmpty())
        m_registry->CheckNotRegistered(name);
    // UnregisterItem takes the key from the item's current name, so it must run before the new
    // name is set.
    if (m_registry && !m_repositoryName.isEmpty())
        m_registry->UnregisterItem(this);
    // An empty name leaves the item bound to its registry but no longer listed there.
    m_repositoryName = name;
    if (m_registry && !m_repositoryName.isEmpty())
        m_registry->RegisterItem(this);
}

TRegistryAttr *TRegistryItem::FindAttr(const QString &attrName) const
{
    return m_attrs.m_map.value(attrName.toUpper(), nullptr);
}

TRegistryAttr *TRegistryItem::FindAttrByMirrorName(const QString &columnName) const
{
    qsizetype end = columnName.size();
    // Strips the number that MakeMirrorName may add: "NAME_MIR12" becomes "NAME_MIR" and then
    // finds NAME. The limit of 128 keeps digits of other scripts, which isDigit accepts as well.
    while (end > 0 && columnName.at(end - 1).isDigit() && columnName.at(end - 1).unicode() < 128)
        --end;
    const QString stem = columnName.left(end);
    static const QString suffix = QStringLiteral("_mir");
    // Five characters are the suffix and at least one of a name, so a bare "_mir" finds nothing.
    if (stem.size() < 5 || !stem.endsWith(suffix, Qt::CaseInsensitive))
        return nullptr;
    return FindAttr(stem.left(stem.size() - suffix.size()));
}

QString TRegistryItem::MakeMirrorName(const QString &attrName) const
{
    const QString base = attrName + QStringLiteral("_mir");
    QString name = base;
    // The plain name is tried first: for Name the candidates are Name_mir, Name_mir1, Name_mir2
    // and so on.
    for (int n = 1; FindAttr(name); ++n)
        name = base + QString::number(n);
    return name;
}

void TRegistryItem::CheckAttrNameFree(const QString &name) const
{
    if (FindAttr(name))
        RaiseKernelErrorFmt(KTr("Атрибут \"%0:s\" уже присутствует в элементе реестра \"%1:s\""),
                            {name, m_repositoryName});
}

void TRegistryItem::AttachAttr(std::unique_ptr<TRegistryAttr> attr)
{
    // The first free number is taken, so with Attr1 and Attr3 present the new attribute becomes
    // Attr2.
    if (attr->m_attrName.isEmpty()) {
        QString name;
        for (int n = 1;; ++n) {
            name = QStringLiteral("Attr") + QString::number(n);
            if (!FindAttr(name))
                break;
        }
        attr->m_attrName = name;
    } else {
        CheckAttrNameFree(attr->m_attrName);
    }
    attr->m_item = this;
    // The map takes the plain pointer before the list takes ownership; after the move attr would
    // be null.
    m_attrs.m_map.insert(attr->m_attrName.toUpper(), attr.get());
    m_attrs.m_list.push_back(std::move(attr));
}

void TRegistryItem::RenameAttr(TRegistryAttr *attr, const QString &name)
{
    // SetAttrName has already turned away a mere change of case, which would clash here with the
    // attribute itself.
    CheckAttrNameFree(name);
    // The old key has to go while the old name is still known. The attribute keeps its place in
    // the list, and pointers to it stay valid.
    m_attrs.m_map.remove(attr->m_attrName.toUpper());
    if (attr->DBFieldName == attr->m_attrName)
        attr->DBFieldName = name;
    attr->m_attrName = name;
    m_attrs.m_map.insert(name.toUpper(), attr);
}

// ---- The registry ----

TRegistry::~TRegistry()
{
    // Items are not owned and may live longer; with the pointer cleared, their destructors do not
    // call a registry that is gone. Listeners are not told.
    for (TRegistryItem *item : std::as_const(m_list))
        item->m_registry = nullptr;
}

TRegistryItem *TRegistry::FindItem(const QString &repositoryName) const
{
    if (repositoryName.isEmpty())
        return nullptr;
    return m_items.value(repositoryName.toUpper(), nullptr);
}

TRegistryAttr *TRegistry::FindAttr(const QString &repositoryName, const QString &attrName) const
{
    const TRegistryItem *item = FindItem(repositoryName);
    return item ? item->FindAttr(attrName) : nullptr;
}

void TRegistry::AddListener(const IRegistryListenerPtr &listener)
{
    m_listeners << listener;
}

void TRegistry::CheckNotRegistered(const QString &repositoryName) const
{
    if (FindItem(repositoryName))
        RaiseKernelErrorFmt(KTr("Элемент реестра репозитория \"%s\" уже зарегистрирован"), {repositoryName});
}

void TRegistry::RegisterItem(TRegistryItem *item)
{
    CheckNotRegistered(item->RepositoryName());
    // Both indexes are filled before the listeners are told, so a listener can already find the
    // item.
    m_items.insert(item->RepositoryName().toUpper(), item);
    m_list << item;
    TellListeners(item, true);
}

void TRegistry::UnregisterItem(TRegistryItem *item)
{
    const QString key = item->RepositoryName().toUpper();
    // A name that is not listed is passed over silently, and listeners hear nothing.
    if (!m_items.contains(key))
        return;
    // Listeners are told after the removal, so FindItem no longer gives the item, though it still
    // carries its old name.
    m_items.remove(key);
    m_list.removeOne(item);
    TellListeners(item, false);
}

void TRegistry::TellListeners(TRegistryItem *item, bool registered)
{
    // A listener that adds listeners is not to disturb this round.
    const QList<IRegistryListenerPtr> listeners = m_listeners;
    for (const IRegistryListenerPtr &listener : listeners) {
        // An error in one listener is handled here, so the rest are still told and the caller can
        // finish its change of name or registry.
        try {
            if (registered)
                listener->ItemRegistered(item);
            else
                listener->ItemUnregistered(item);
        } catch (...) {
            HandleApplicationException(this);
        }
    }
}

TRegistry &GetRegistry()
{
    // Built on the first call, so static initialisers elsewhere can use the registry in whatever
    // order they run.
    static TRegistry registry;
    return registry;
}

namespace {
// The registry exists from start-up on, before any data module binds into it.
const bool registryCreated = (GetRegistry(), true);
} // namespace
