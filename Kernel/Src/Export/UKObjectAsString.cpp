/*
 * Converts coated objects to XML text and back through the XML streamer's assistants.
 */
#include "UKObjectAsString.h"

#include "UKXmlCoatedObjectStreamer.h"

QString ObjectToXmlText(const TCoatedObject *obj)
{
    QString text;
    const auto assistant = std::make_shared<TXmlCoatedObjectWriteAssistant>(&text);
    TCoatedObjectWriter writer(assistant);
    writer.Write(obj);
    // The assistant writes into text, so it must finish before the return.
    assistant->Finish();
    return text;
}

void XmlTextToObject(const QString &text, TCoatedObject *obj)
{
    TCoatedObjectReader reader(std::make_shared<TXmlCoatedObjectReadAssistant>(text));
    reader.ReadInto(obj);
}
