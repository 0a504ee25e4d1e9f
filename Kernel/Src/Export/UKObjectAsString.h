#pragma once
// A coated object as XML text and back: the form of every object kept in a
// text column of the database.

#include "UKCoatedObject.h"

#include <QString>

// The complete document; its declaration names Windows-1251, the bytes it is stored in.
QString ObjectToXmlText(const TCoatedObject *obj);
// Reads into the existing object. Never raises for the text: reading stops at
// the first error and keeps what it had set.
void XmlTextToObject(const QString &text, TCoatedObject *obj);
