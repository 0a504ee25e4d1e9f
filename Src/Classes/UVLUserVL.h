#pragma once
// The program's users (table UserVL): a name and the hash of an optional
// password; the login, the id of the logged-in user and their errors.

#include "UKAutoRefreshCollection.h"
#include "UKException.h"
#include "UKNamedObject.h"
#include "UKType.h"

#include <QString>

// The stored form of a password: Tiger of its Windows-1251 bytes, as Base64;
// the 40-byte Sapphire II hash of that text, as Base64 (56 characters). It is
// unsalted and fast, but existing databases hold such hashes; never log or
// show it. A password with a character Windows-1251 has no byte for raises
// EGUIException.
QString HashPassword(const QString &text);

// The id of the logged-in user (0 before the login); new operations record it.
TId CurrentUserId();
void SetCurrentUserId(TId id);

// Which check the password failed.
enum TIncorrectPasswordKind { ipLogin, ipOldPassword };

class EUserVLIncorrectPassword : public EGUIException
{
public:
    explicit EUserVLIncorrectPassword(TIncorrectPasswordKind kind = ipLogin);
    TIncorrectPasswordKind Kind;
};

class EUserVLIncorrectUserName : public EGUIException
{
public:
    EUserVLIncorrectUserName(const QString &message, const QString &userName);
    QString UserName;
};

class EUserVLEmptyUserName : public EUserVLIncorrectUserName
{
public:
    EUserVLEmptyUserName();
};

class EUserVLUserNameNotFound : public EUserVLIncorrectUserName
{
public:
    explicit EUserVLUserNameNotFound(const QString &userName);
};

class TUserVL : public TNamedObject
{
    K_STORED_RECORD(TUserVL, TNamedObject)
public:
    // A new user has the hash of the empty password.
    TUserVL();

    QString PasswordHash;

    static void Published(TPublisher<TUserVL> &p) { p.Field<pt::TBlob>("PasswordHash", &TUserVL::PasswordHash); }
    static void InitAttrInfo(TAttrInfo *info);
    static QString GetTableName();
    // Nobody deletes the user he is logged in as.
    static void DoBeforeDelete(const TStoredRecordClass *cls, const IStoragePtr &storage,
                               const TVariantDynArray &keyValues);

    void SetPassword(const QString &text);
    void ClearPassword();
    // EUserVLIncorrectPassword (old password) when the old text does not match; saving is the caller's.
    void ChangePassword(const QString &oldText, const QString &newText);
};

class TUserVLLookupCollection : public TNamedObjectLookupCollection
{
    K_COATED_COLLECTION(TUserVLLookupCollection, TNamedObjectLookupCollection, TUserVL)
};

// Checks the name (exact, as the database compares it) and the password in
// the default storage and makes that user the current one; on failure raises
// EUserVLEmptyUserName, EUserVLUserNameNotFound or EUserVLIncorrectPassword
// and leaves CurrentUserId as it was.
void LoginUser(const QString &userName, const QString &password);
