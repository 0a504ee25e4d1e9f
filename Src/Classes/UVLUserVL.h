#pragma once
// The program's users: the password hash, the id of the logged-in user and
// the errors of the login and the password change.

#include "UKException.h"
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
