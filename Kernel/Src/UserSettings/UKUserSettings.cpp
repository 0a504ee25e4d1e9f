/*
 * Keeps a user's settings objects as XML text in stored rows and finds them again by key and user.
 * Saving looks up the row or prepares a new one, streams the node into it while collecting the
 * class codes met on the way, then stores it; loading takes the same lookup and streams the text
 * back into the node. The collected codes serve as an index: when two stored objects are merged,
 * they narrow the search to rows whose classes can hold such a reference, and only those texts are
 * streamed through the replacement.
 */
#include "UKUserSettings.h"

#include "UKAppException.h"
#include "UKCoatedObjectRegistry.h"
#include "UKCoatedObjectStreamMergeRefs.h"
#include "UKCurrentUser.h"
#include "UKObjectAsString.h"
#include "UKTranslate.h"
#include "UKXmlCoatedObjectStreamer.h"

#include <QXmlStreamReader>
#include <algorithm>
#include <optional>

namespace {
const TCoatedClassRegistrar<TUserSettings> UKUserSettingsRegSettings;
const TCoatedClassRegistrar<TUserSettingsCode> UKUserSettingsRegCode;
// The comma expression exists for its side effect: Register runs during static initialisation, and
// the constant merely gives it a place to run.
const bool UKUserSettingsParentRegistered =
    (GetParentedObjectRegistry().Register(TUserSettingsCode::StaticClass(), QStringLiteral("UserSettings")), true);
} // namespace

// ---------------------------------------------------------------------------

void TUserSettingsWriteAssistant::BeginObject(int localClassNo, quint16 regCode, const TCoatedClass *&objClass,
                                              const QString &name)
{
    // An unregistered class has no code to keep.
    if (regCode != 0)
        m_codes.insert(regCode);
    TCoatedObjectHostedWriteAssistant::BeginObject(localClassNo, regCode, objClass, name);
}

// Brings Codes in line with the new text by difference instead of rebuilding it. With rows for
// codes 5 and 7 and a node that writes 7 and 9, row 5 is deleted, row 7 stays as it is and row 9
// is added.
void TUserSettings::WriteNode(const TCoatedObject *node)
{
    QString text;
    auto xml = std::make_shared<TXmlCoatedObjectWriteAssistant>(&text);
    // The writer talks to the collector, which passes calls on to the XML assistant, so the text
    // and the codes come from one pass over the node.
    auto collector = std::make_shared<TUserSettingsWriteAssistant>(xml);
    TCoatedObjectWriter(collector).Write(node);
    xml->Finish();
    SetAttrValue(QStringLiteral("Data"), text);

    QSet<quint16> codes = collector->Codes();
    // Runs backwards so that a deletion does not shift the indexes still to be visited.
    for (int i = Codes->Count() - 1; i >= 0; --i) {
        const auto code = quint16(Codes->GetCode(i)->RegCode);
        // Taking the code out of the set leaves only the codes without a row at the end; a second
        // row with the same code no longer finds it and is deleted too.
        if (codes.remove(code))
            continue;
        Codes->Delete(i);
    }
    // A QSet has no dependable order; sorting makes new rows appear by ascending code.
    QList<quint16> added(codes.begin(), codes.end());
    std::sort(added.begin(), added.end());
    for (quint16 code : std::as_const(added))
        Codes->Add()->SetAttrValue(QStringLiteral("RegCode"), qint32(code));
}

void TUserSettings::ReadNode(TCoatedObject *node) const
{
    XmlTextToObject(Data, node);
}

// ---------------------------------------------------------------------------

TUserSettingsManager::TUserSettingsManager(const TStoredRecordClass *settingsClass)
    : m_settingsClass(settingsClass)
{
    KernelAssert(settingsClass != nullptr,
                 KTr("Класс настроек пользователя должен быть указан при создании менеджера"));
}

TId TUserSettingsManager::UserId() const
{
    return SettingsUserId();
}

std::unique_ptr<TUserSettings> TUserSettingsManager::FindSettings(const QString &key) const
{
    const TId userId = UserId();
    const IStoragePtr storage = GetStorage();
    // User 0 is looked up as NULL. In SQL a comparison with NULL is never true, so this case needs
    // IS NULL and binds no UserId parameter.
    QString where = QStringLiteral("SettingsKey = :SettingsKey AND ");
    where += userId != 0 ? QStringLiteral("UserId = :UserId") : QStringLiteral("UserId IS NULL");
    const QString sql = storage->GetSQLText(
        IQueryTextPtr(m_settingsClass->CreateSelectQueryText(QString(), where, storage, {QStringLiteral("Id")})));
    std::optional<qint64> foundId;
    {
        const IQueryPtr q = storage->CreateQuery(sql);
        q->SetParamValueByName(QStringLiteral("SettingsKey"), key);
        if (userId != 0)
            q->SetParamValueByName(QStringLiteral("UserId"), userId);
        q->Execute();
        if (q->Next())
            foundId = q->GetValue(0).AsInt64();
    }
    std::unique_ptr<TStoredRecord> record = m_settingsClass->CreateInStorage(storage);
    auto *settings = dynamic_cast<TUserSettings *>(record.get());
    KernelAssert(settings != nullptr, QStringLiteral("%1 is no user settings class").arg(m_settingsClass->ClassName()));
    // Ownership moves only after the cast has been checked; until then the record pointer still
    // frees the object.
    std::unique_ptr<TUserSettings> result(static_cast<TUserSettings *>(record.release()));
    if (foundId) {
        result->LoadById(*foundId);
    } else {
        result->SetAttrValue(QStringLiteral("UserId"), userId);
        result->SetAttrValue(QStringLiteral("SettingsKey"), key);
    }
    return result;
}

// False means no stored row, and the node is left untouched. True says only that a row was found,
// not that its whole text could be read.
bool TUserSettingsManager::TryLoad(TCoatedObject *node, const QString &key) const
{
    std::unique_ptr<TUserSettings> settings = FindSettings(key);
    if (settings->IsNew())
        return false;
    settings->ReadNode(node);
    return true;
}

void TUserSettingsManager::Load(TCoatedObject *node, const QString &key) const
{
    TryLoad(node, key);
}

void TUserSettingsManager::Save(const TCoatedObject *node, const QString &key) const
{
    // Starting from the row already stored makes a repeated save update it instead of adding
    // another for the same key.
    std::unique_ptr<TUserSettings> settings = FindSettings(key);
    settings->WriteNode(node);
    settings->Save();
}

TUserSettingsManager *GetUserSettingsManager()
{
    static TUserSettingsManager manager(TUserSettings::StoredClass());
    return &manager;
}

// ---------------------------------------------------------------------------

const TCoatedClass *TopObjectClassOfXml(const QString &text)
{
    QXmlStreamReader reader(text);
    int depth = 0;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            // Depth 1 is the root element, so objects start at depth 2. An AttrsInfo element there
            // is passed over and the search goes on with its next sibling.
            if (depth == 2 && reader.name() != QLatin1String("AttrsInfo")) {
                bool ok = false;
                const uint code = reader.attributes().value(QLatin1String("RegCode")).toUInt(&ok);
                // A missing or non-numeric attribute leaves ok false. The range check comes before
                // the narrowing, which would otherwise turn 65541 into code 5.
                return ok && code <= 0xFFFF ? FindCoatedClassOfCode(quint16(code)) : nullptr;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    return nullptr;
}

void RemapUserSettingsReferences(const IStoragePtr &storage, const TStoredRecordClass *storedClass, TId newId,
                                 TId oldId)
{
    QStringList codes;
    const TCoatedObjectRegistry &registry = GetCoatedObjectRegistry();
    for (TCoatedObjectClass cls : registry.GetClasses()) {
        const TCoatedClass *coated = FindCoatedClass(cls);
        if (!coated)
            continue;
        const TAttrsInfoPtr info = GetClassAttrsInfo(coated);
        for (int i = 0; i < info->Values.Count(); ++i)
            if (IsRefAttrOf(info->Values.Get(i), storedClass)) {
                codes << QString::number(registry.FindCode(cls));
                break;
            }
    }
    // Without this return the query would end in an empty IN list, which is not valid SQL.
    if (codes.isEmpty())
        return;
    const IStoragePtr st = GetStorage(storage);
    // The codes are numbers of our own, not user text.
    IQueryPtr q = st->CreateQuery(
        QStringLiteral("SELECT DISTINCT UserSettings FROM UserSettingsCode WHERE RegCode IN (%1)").arg(codes.join(", ")));
    q->Execute();
    // The ids are read to the end before the loop starts loading and saving rows through the same
    // storage.
    TIdArray ids;
    while (q->Next())
        ids << q->GetValue(0).AsInt64();
    for (TId id : std::as_const(ids)) {
        try {
            auto settings = TStoredRecord::CreateInStorage<TUserSettings>(st);
            settings->LoadById(id);
            QString text;
            auto xml = std::make_shared<TXmlCoatedObjectWriteAssistant>(&text);
            // The reader's event of the top object carries no class code; the text's top element does.
            const bool changed =
                MergeRefsInStream(std::make_shared<TXmlCoatedObjectReadAssistant>(settings->Data), xml,
                                  TopObjectClassOfXml(settings->Data), newId, oldId, storedClass);
            xml->Finish();
            // A matching code shows only that a class could refer to the merged object, so many
            // texts may come back unchanged; those rows are not saved.
            if (changed) {
                settings->SetAttrValue(QStringLiteral("Data"), text);
                settings->Save();
            }
        } catch (...) {
            // A row that cannot be copied or saved keeps its text.
        }
    }
}
