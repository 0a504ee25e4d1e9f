/*
 * Keeps the program's users: hashes passwords, checks a login against the user table and records
 * who is logged in. Passwords are hashed in one place, HashPassword, and both ChangePassword and
 * LoginUser compare its result with the stored text. The current user's id lives in the kernel's
 * settings user, which LoginUser sets last and DoBeforeDelete reads to refuse deleting one's own
 * account.
 */
#include "UVLUserVL.h"

#include "UKAttrInfoTypeRegistry.h"
#include "UKAttrInfoTypes.h"
#include "UKCodec.h"
#include "UKCoatedObjectRegistry.h"
#include "UKCurrentUser.h"
#include "UKHash.h"
#include "UKStorage.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UVLType.h"

namespace {
// Objects of one source file are initialized from top to bottom, so the class is registered before
// the block below asks for StoredClass().
const TCoatedClassRegistrar<TUserVL> UVLUserVLRegisterUserVL;

const bool UVLUserVLRegistered = [] {
    TAttrInfoTypeRegistry &r = GetAttrInfoTypeRegistry();
    // One initializer object is shared by the single id, the id list and the settings user id, as
    // all three point to the same class.
    const auto reference = std::make_shared<TReferenceAttrInfoInitializer>(TUserVL::StoredClass());
    r.RegisterInitializer(TypeInfoOf<pt::TUserVLId>(), TObject::StaticClass(), reference);
    r.RegisterInitializer(TypeInfoOf<pt::TUserVLIdList>(), TObject::StaticClass(), reference);
    // The kernel's user and default settings belong to users of this class.
    r.RegisterInitializer(TypeInfoOf<pt::TSettingsUserId>(), TObject::StaticClass(), reference);
    return true;
}();
} // namespace

// The second hash takes the Base64 text of the first, not its raw bytes. Callers compare whole
// texts, so a change to either step or to the encoding would make the stored hashes stop matching.
QString HashPassword(const QString &text)
{
    QByteArray bytes;
    try {
        bytes = EncodeWin1251(text);
    } catch (const EKernel &) {
        // The codec's message would show the offending character of the password.
        RaiseGUIError(KTr("Пароль содержит символ, которого нет в кодировке Windows-1251."));
    }
    const QByteArray tiger = TigerHash(bytes).toBase64();
    return QString::fromLatin1(SapphireHash(tiger, 40).toBase64());
}

// One value with the kernel's settings user, so that settings follow the login.
TId CurrentUserId()
{
    return SettingsUserId();
}

void SetCurrentUserId(TId id)
{
    SetSettingsUserId(id);
}

// The text is picked by kind, and Kind is kept so that a handler can tell a failed login from a
// wrong old password without reading the message.
EUserVLIncorrectPassword::EUserVLIncorrectPassword(TIncorrectPasswordKind kind)
    : EGUIException(kind == ipOldPassword ? KTr("Введен неверный старый пароль") : KTr("Введен неверный пароль"))
    , Kind(kind)
{
}

EUserVLIncorrectUserName::EUserVLIncorrectUserName(const QString &message, const QString &userName)
    : EGUIException(message)
    , UserName(userName)
{
}

EUserVLEmptyUserName::EUserVLEmptyUserName()
    : EUserVLIncorrectUserName(KTr("Необходимо ввести имя пользователя"), QString())
{
}

EUserVLUserNameNotFound::EUserVLUserNameNotFound(const QString &userName)
    : EUserVLIncorrectUserName(Format(KTr("Пользователь \"%s\" не найден в списке пользователей"), {userName}),
                               userName)
{
}

TUserVL::TUserVL()
{
    ClearPassword();
}

void TUserVL::InitAttrInfo(TAttrInfo *info)
{
    TNamedObject::InitAttrInfo(info);
    SetStringAttrLengths(info, {QStringLiteral("Name")}, {32});
}

QString TUserVL::GetTableName()
{
    return QStringLiteral("UserVL");
}

// The check for one's own account comes before the settings rows are removed, so a refused delete
// leaves them in place. It also runs when no storage is given.
void TUserVL::DoBeforeDelete(const TStoredRecordClass *cls, const IStoragePtr &storage,
                             const TVariantDynArray &keyValues)
{
    TNamedObject::DoBeforeDelete(cls, storage, keyValues);
    if (!keyValues.isEmpty() && keyValues.first().AsInt64() == CurrentUserId())
        RaiseGUIError(KTr("Нельзя удалить свою учетную запись"));
    // The settings rows are the user's own and their keys forbid the delete while they stay.
    if (keyValues.isEmpty() || !storage)
        return;
    for (const QString &table : {QStringLiteral("UserSettings"), QStringLiteral("DefaultSettings")})
    {
        // A table name cannot be a query parameter, so it is joined into the text from the two
        // constants above; the id is passed as a parameter.
        IQueryPtr q = storage->CreateQuery(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE UserId = :UserId"));
        q->SetParamValueByName(QStringLiteral("UserId"), keyValues.first());
        q->Execute();
    }
}

void TUserVL::SetPassword(const QString &text)
{
    // Set through the attribute rather than the field, so that the change is noticed and stored.
    SetAttrValue(QStringLiteral("PasswordHash"), HashPassword(text));
}

void TUserVL::ClearPassword()
{
    SetPassword(QString());
}

void TUserVL::ChangePassword(const QString &oldText, const QString &newText)
{
    // The old password is checked first, so after the exception PasswordHash still has its
    // previous value.
    if (HashPassword(oldText) != GetAttrValue(QStringLiteral("PasswordHash")).AsString())
        throw EUserVLIncorrectPassword(ipOldPassword);
    SetPassword(newText);
}

void LoginUser(const QString &userName, const QString &password)
{
    if (userName.isEmpty())
        throw EUserVLEmptyUserName();
    // The name travels as a parameter, never inside the SQL text.
    const IQueryPtr q = TUserVL::StoredClass()->CreateSelectQuery(
        QString(), QStringLiteral("Name = :Name"), IStoragePtr(), {QStringLiteral("Id"), QStringLiteral("PasswordHash")});
    q->SetParamValueByName(QStringLiteral("Name"), userName);
    q->Execute();
    if (!q->Next())
        throw EUserVLUserNameNotFound(userName);
    // Column numbers follow the field list of the query: 0 is Id, 1 is PasswordHash.
    if (HashPassword(password) != q->GetValue(1).AsString())
        throw EUserVLIncorrectPassword(ipLogin);
    SetCurrentUserId(q->GetValue(0).AsInt64());
}
