#pragma once
// Update step 1.4.19: settings XML of older versions becomes the XML text of
// objects.

#include "UVLDBUpdateStep.h"

class TDBUpdate1_4_19 : public TDBUpdateStep
{
public:
    TDBUpdate1_4_19();
    QString GetDescription() override;
    void Execute() override;
};

// The six edits, in the order the step applies them, each a pure text edit.
// 1: "<Object/>", "<Object>" and "</Object>", plain or escaped, wrapped in
// "Objects".
QString WrapObjects(QString text);
// 2: list items "<ItemN>"/"</ItemN>", plain or escaped, become "Object"; other
// tags stay.
QString ListItemsAsObjects(const QString &text);
// 3: "&#xHH;" (or "&amp;#xHH;") of 128..255 becomes the Windows-1251 character
// of that byte.
QString DecodeHighCharacterReferences(const QString &text);
// 4: the declared encoding.
QString DeclareWindows1251(QString text);
// 5: the unclassified group's key becomes its id (GroupKeyAsId of step 1.4.17).
// 6: settings embedded as escaped documents become elements of their new
// names holding the document's object content unescaped.
QString UnwrapEmbeddedDocuments(const QString &text);
// All six in order.
QString ConvertSettingsXml(const QString &text);
