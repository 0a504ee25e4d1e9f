#pragma once
// Per-user settings: a settings node streamed to XML and stored under a text
// key in UserSettings, with one UserSettingsCode row per class code that
// occurs in the XML, so that rows that may refer to merged objects can be found.

#include "UKCoatedObjectStreamer.h"
#include "UKCurrentUser.h"
#include "UKParentedObject.h"

#include <QSet>

class TUserSettingsCode : public TStoredObject
{
    K_STORED_RECORD(TUserSettingsCode, TStoredObject)
public:
    qint32 RegCode = 0;
    static void Published(TPublisher<TUserSettingsCode> &p) { p.Field("RegCode", &TUserSettingsCode::RegCode); }
    static QString GetTableName() { return QStringLiteral("UserSettingsCode"); }
};

class TUserSettingsCodes : public TParentedCollection
{
    K_COATED_COLLECTION(TUserSettingsCodes, TParentedCollection, TUserSettingsCode)
public:
    TUserSettingsCode *GetCode(int index) const { return static_cast<TUserSettingsCode *>(GetItem(index)); }
};

class TUserSettings : public TStoredObject
{
    K_STORED_RECORD(TUserSettings, TStoredObject)
public:
    QString Data;
    QString SettingsKey;
    TId UserId = 0;
    std::unique_ptr<TUserSettingsCodes> Codes = std::make_unique<TUserSettingsCodes>(this);

    static void Published(TPublisher<TUserSettings> &p)
    {
        p.Field<pt::TBlob>("Data", &TUserSettings::Data);
        p.Field("SettingsKey", &TUserSettings::SettingsKey);
        p.Field<pt::TSettingsUserId>("UserId", &TUserSettings::UserId);
        p.Field("Codes", &TUserSettings::Codes);
    }
    static void InitAttrInfo(TAttrInfo *info) { SetStringAttrLengths(info, {QStringLiteral("SettingsKey")}, {128}); }
    static QString GetTableName() { return QStringLiteral("UserSettings"); }

    // Writes the node into Data and makes Codes the class codes of the objects written.
    void WriteNode(const TCoatedObject *node);
    // Reads Data into the node; a broken text stops the reading and keeps what was read.
    void ReadNode(TCoatedObject *node) const;
};

// The base of every settings node.
class TUserSettingsNode : public TCoatedObject
{
    K_COATED(TUserSettingsNode, TCoatedObject)
};

// Forwards everything and collects the class code of every object begun.
class TUserSettingsWriteAssistant : public TCoatedObjectHostedWriteAssistant
{
public:
    using TCoatedObjectHostedWriteAssistant::TCoatedObjectHostedWriteAssistant;
    void BeginObject(int localClassNo, quint16 regCode, const TCoatedClass *&objClass,
                     const QString &name) override;
    const QSet<quint16> &Codes() const { return m_codes; }

private:
    QSet<quint16> m_codes;
};

// Reads and writes settings nodes of the settings user (UKCurrentUser.h) as
// it is at each call, so that settings after a login belong to the new user.
class TUserSettingsManager : public TObject
{
    K_CLASS(TUserSettingsManager, TObject)
public:
    explicit TUserSettingsManager(const TStoredRecordClass *settingsClass);

    TId UserId() const;
    // The stored row of (key, user), or a new unsaved one with the key and the user.
    std::unique_ptr<TUserSettings> FindSettings(const QString &key) const;
    void Load(TCoatedObject *node, const QString &key) const;
    bool TryLoad(TCoatedObject *node, const QString &key) const;
    void Save(const TCoatedObject *node, const QString &key) const;

private:
    const TStoredRecordClass *m_settingsClass;
};

TUserSettingsManager *GetUserSettingsManager();

// After a merge of two objects of the stored class: rewrites the settings rows
// that refer to the removed one. Runs inside the merge's transaction.
void RemapUserSettingsReferences(const IStoragePtr &storage, const TStoredRecordClass *storedClass, TId newId,
                                 TId oldId);
// The class under the class code of the first object of an XML text; nil when none is known.
const TCoatedClass *TopObjectClassOfXml(const QString &text);
