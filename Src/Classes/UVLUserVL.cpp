#include "UVLUserVL.h"

#include "UKCodec.h"
#include "UKHash.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"

namespace {
TId g_currentUserId = 0;
} // namespace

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

TId CurrentUserId()
{
    return g_currentUserId;
}

void SetCurrentUserId(TId id)
{
    g_currentUserId = id;
}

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
