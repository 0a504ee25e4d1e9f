#pragma once
// The XML text of coated objects: a write assistant that renders the event
// stream as XML (Windows-1251, root "Objects"), a read assistant that parses
// such XML and replays it, and the 80-bit extended float texts of its values.

#include "UKCoatedObjectStreamer.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

// Floats are kept as the 10 bytes of an x87 extended value in memory order
// (significand, then sign and exponent, both little-endian), as 20 upper-case
// hexadecimal digits. The conversions are done on the bits, never through
// long double, whose layout differs between platforms.
QString DoubleToExtendedHex(double value);
// The fixed-point amount divided by 10000, rounded once to the 64-bit significand.
QString CurrencyToExtendedHex(TCurrency value);
// Exactly 20 hexadecimal digits of either case; the value rounded to the
// nearest double (ties to even). False for any other text.
bool TryExtendedHexToDouble(QStringView hex, double &value);
// The extended value times 10000 rounded to the nearest integer, as the FPU
// multiplies and stores it. False for a bad text or a value out of range.
bool TryExtendedHexToCurrency(QStringView hex, TCurrency &value);

// The words of the attribute types in class descriptions, atInteger first.
QString AttrTypeXmlName(TAttrType type);

class TXmlCoatedObjectWriteAssistant : public TCoatedObjectStackBasedWriteAssistant,
                                       public ICoatedObjectWriteMetaDataAssistant
{
public:
    // Writes Windows-1251 bytes to the stream.
    explicit TXmlCoatedObjectWriteAssistant(QIODevice *stream);
    // Writes the text of the document to *text.
    explicit TXmlCoatedObjectWriteAssistant(QString *text);
    ~TXmlCoatedObjectWriteAssistant() override;

    // Ends "Objects" and puts the document out; raises when the stream refuses
    // it or a text has no Windows-1251 form. The destructor finishes an
    // unfinished document and cannot report such failures.
    void Finish();

    void BeginClass(int localClassNo) override;
    void DeclareAttr(const QString &name, int kind, int typeCode) override;
    void EndClass() override;

protected:
    void DoBeginCollection(int localClassNo, quint16 regCode, TCoatedObjectWriteStackItem *item,
                           const TCoatedClass *&objClass, const QString &name) override;
    void DoEndCollection(TCoatedObjectWriteStackItem *item) override;
    void DoBeginObject(int localClassNo, quint16 regCode, TCoatedObjectWriteStackItem *item,
                       const TCoatedClass *&objClass, const QString &name) override;
    void DoEndObject(TCoatedObjectWriteStackItem *item) override;
    void DoWriteValue(const QString &name, const TVariant &value, TCoatedObjectWriteStackItem *item) override;
    std::unique_ptr<TCoatedObjectWriteStackItem> NewStackItem() override;

private:
    struct TImpl;
    std::unique_ptr<TImpl> d;
};

class TXmlCoatedObjectReadAssistant : public ICoatedObjectReadAssistant
{
public:
    // Reads the stream's bytes at once; they are decoded as Windows-1251
    // unless the document declares another encoding.
    explicit TXmlCoatedObjectReadAssistant(QIODevice *stream);
    // A document already decoded.
    explicit TXmlCoatedObjectReadAssistant(const QString &text);

    // Never raises for the document: an error stops the parse where it was
    // found, what was set stays set, and the result is False.
    bool Replay(const ICoatedObjectWriteAssistantPtr &dest) override;
    // The error that stopped the last replay; empty when there was none.
    const QString &ErrorMessage() const { return m_error; }

private:
    QByteArray m_bytes;
    QString m_text;
    bool m_isText = false;
    QString m_error;
};
