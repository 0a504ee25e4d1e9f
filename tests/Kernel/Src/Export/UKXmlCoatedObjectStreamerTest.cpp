/*
 * Checks the XML form of coated objects in both directions, along with the hexadecimal texts that
 * carry its floating-point and currency values. Writing goes from TCoatedObjectWriter through a
 * write assistant to a string or to Windows-1251 bytes; reading goes from a read assistant through
 * TCoatedObjectReader into an object that already exists. The tests start with the number texts,
 * go on to the exact document layout, then to round trips, and end with hand-written and damaged
 * documents. A failed read returns false but keeps the attributes set before the error, and the
 * message is then taken from the assistant.
 */
#include "TestStreamClasses.h"
#include "UKCodec.h"
#include "UKCoatedObjectRegistry.h"
#include "UKObjectAsString.h"
#include "UKSysUtils.h"
#include "UKXmlCoatedObjectStreamer.h"

#include <QBuffer>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace StreamTest;

namespace {

// Class codes are asked for at run time, so the expected documents hold placeholders and not fixed
// numbers.
QString Code(const TClass *cls)
{
    return QString::number(ClassCodeOf(cls));
}

// Reads into an existing object and returns false on failure, when obj may already be partly
// filled. The assistant is held here as well as by the reader because the error message is fetched
// from it after the read.
bool ReadXml(const QString &text, TCoatedObject *obj, QString *error = nullptr)
{
    const auto assistant = std::make_shared<TXmlCoatedObjectReadAssistant>(text);
    TCoatedObjectReader reader(assistant);
    const bool done = reader.ReadInto(obj);
    if (error)
        *error = assistant->ErrorMessage();
    return done;
}

// Opens each written document. The string form carries it too, although a QString has no byte
// encoding, so that both forms hold the same text.
const QString Decl = QStringLiteral("<?xml version=\"1.0\" encoding=\"Windows-1251\"?>\n");

} // namespace

// ---- 80-bit extended texts ----

TEST(ExtendedHexTest, DoublesGiveTheKnownPatterns)
{
    // Each text is ten bytes, lowest byte first: a 64-bit significand with its leading 1 stored,
    // then sign and exponent. For 1.0 these are 8000000000000000 and 3FFF, hence
    // "0000000000000080" and "FF3F"; 0.5 lowers the exponent to 3FFE. The smallest denormal
    // double, 2^-1074, is an ordinary number here, with exponent 3FFF - 1074 = 3BCD.
    const struct
    {
        double Value;
        const char *Hex;
    } cases[] = {
        {1.0, "0000000000000080FF3F"},  {0.5, "0000000000000080FE3F"},  {-2.0, "000000000000008000C0"},
        {0.0, "00000000000000000000"},  {0.1, "00D0CCCCCCCCCCCCFB3F"},  {-0.0, "00000000000000000080"},
        {std::numeric_limits<double>::infinity(), "0000000000000080FF7F"},
        {std::numeric_limits<double>::denorm_min(), "0000000000000080CD3B"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(DoubleToExtendedHex(c.Value), QLatin1String(c.Hex)) << c.Value;
        // Starts from a value that no case uses, so a call that returns true without storing a
        // result is noticed, even for 0.0.
        double back = 12345;
        ASSERT_TRUE(TryExtendedHexToDouble(QString::fromLatin1(c.Hex), back)) << c.Hex;
        EXPECT_EQ(back, c.Value) << c.Hex;
        // The comparison above holds for 0.0 against -0.0, so the sign needs its own check.
        EXPECT_EQ(std::signbit(back), std::signbit(c.Value)) << c.Hex;
    }
}

TEST(ExtendedHexTest, DoublesSurviveTheRoundTrip)
{
    // Covers the edges of the double range: the smallest normal value, a denormal below it and the
    // largest finite one. Both zero and infinity are in the table of the test above.
    const double values[] = {1.0 / 3, -123456.789, 1e300, -1e-300, 2.2250738585072014e-308, 5e-320,
                             std::numeric_limits<double>::max(), 45658.75};
    for (double v : values) {
        double back = 0;
        ASSERT_TRUE(TryExtendedHexToDouble(DoubleToExtendedHex(v), back)) << v;
        EXPECT_EQ(back, v);
    }
}

TEST(ExtendedHexTest, ExtendedValuesRoundToTheNearestDouble)
{
    double v = 0;
    // The extended 0.1 (more precise than any double) reads as the double 0.1, in either case of digits.
    ASSERT_TRUE(TryExtendedHexToDouble(u"CDCCCCCCCCCCCCCCFB3F", v));
    EXPECT_EQ(v, 0.1);
    ASSERT_TRUE(TryExtendedHexToDouble(u"cdccccccccccccccfb3f", v));
    EXPECT_EQ(v, 0.1);
    // 1 + 2^-53 exactly: a tie, rounded to the even 1.0; one unit more rounds up.
    ASSERT_TRUE(TryExtendedHexToDouble(u"0004000000000080FF3F", v));
    EXPECT_EQ(v, 1.0);
    // A double keeps 53 of the 64 significand bits, so the low eleven are rounded away in steps of
    // 0x800. The tie has 0x400 there, exactly half a step; with 0x401 the remainder is above half
    // and the result moves up to the next double.
    ASSERT_TRUE(TryExtendedHexToDouble(u"0104000000000080FF3F", v));
    EXPECT_EQ(v, std::nextafter(1.0, 2.0));
    // Beyond the double range.
    ASSERT_TRUE(TryExtendedHexToDouble(u"0000000000000080FF7E", v));
    // The exponent is 7EFF, not the 7FFF of infinity, so this is a finite extended number. It is
    // accepted and becomes infinity; the call does not fail.
    EXPECT_TRUE(std::isinf(v));
}

TEST(ExtendedHexTest, MalformedTextsAreRefused)
{
    double v = 0;
    // A valid text has exactly twenty hex digits. The cases are empty, one digit short, one digit
    // too long, a G in the last place and a leading space, which is not trimmed.
    for (const char *bad : {"", "0000000000000080FF3", "0000000000000080FF3F0", "0000000000000080FF3G",
                            " 000000000000080FF3F"})
        EXPECT_FALSE(TryExtendedHexToDouble(QString::fromLatin1(bad), v)) << bad;
}

TEST(ExtendedHexTest, CurrencyIsWrittenAsTheExactQuotient)
{
    // Raw counts ten-thousandths, so 10000 is written as 1.0 and 123400 as 12.34. The division
    // must be done in extended precision: near the limits a double moves in steps of 0.125 and
    // could not tell 922337203685477.5807 from .5808. Extended steps there are about 0.00006, so
    // the two limits get different digits, 2A and 2C in the lowest byte.
    const struct
    {
        qint64 Raw;
        const char *Hex;
    } cases[] = {
        {123400, "A4703D0AD7A370C50240"},
        {-5, "3BDF4F8D976E1283F4BF"},
        {std::numeric_limits<qint64>::max(), "2A6519E25817B7D13040"},
        {std::numeric_limits<qint64>::min(), "2C6519E25817B7D130C0"},
        {0, "00000000000000000000"},
        {10000, "0000000000000080FF3F"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(CurrencyToExtendedHex(TCurrency::FromRaw(c.Raw)), QLatin1String(c.Hex)) << c.Raw;
        TCurrency back;
        ASSERT_TRUE(TryExtendedHexToCurrency(QString::fromLatin1(c.Hex), back)) << c.Hex;
        EXPECT_EQ(back.Raw, c.Raw);
    }
}

TEST(ExtendedHexTest, CurrencyReadsBackFromTheRoundedDoubleText)
{
    // A text made from a double is slightly off, as 0.0001 has no exact binary form. Reading must
    // therefore round to the nearest ten-thousandth: raw 1 comes back as 1, where cutting off
    // could give 0. The same amounts are then checked through the exact currency text.
    for (qint64 raw : {123400LL, 1LL, -1LL, 99999999LL, -4567891234LL, 5LL}) {
        const TCurrency c = TCurrency::FromRaw(raw);
        TCurrency back;
        ASSERT_TRUE(TryExtendedHexToCurrency(DoubleToExtendedHex(c.ToDouble()), back));
        EXPECT_EQ(back.Raw, raw);
        ASSERT_TRUE(TryExtendedHexToCurrency(CurrencyToExtendedHex(c), back));
        EXPECT_EQ(back.Raw, raw);
    }
    TCurrency c;
    EXPECT_FALSE(TryExtendedHexToCurrency(u"0000000000000080FF7F", c)); // infinity
    // 1e30 is far above the highest amount, about 9.2e14. It is refused and not clamped, unlike
    // the reading of doubles, where a value out of range still succeeds as infinity.
    EXPECT_FALSE(TryExtendedHexToCurrency(DoubleToExtendedHex(1e30), c));
    // The positive twin of the lowest amount lies one step above the highest.
    EXPECT_FALSE(TryExtendedHexToCurrency(u"2C6519E25817B7D13040", c));
}

// ---- Writing ----

namespace {

// Gives the round-trip tests values that are easy to lose: a number beyond 32 bits, a fraction
// with no exact binary form, and a name with quotes, markup characters, a line break and a tab.
// Its characters have a Windows-1251 form, so the same object can be written to a stream. The
// caller owns the result.
std::unique_ptr<TAllTypes> FilledSample()
{
    auto obj = std::make_unique<TAllTypes>();
    obj->SetAttrValue(QStringLiteral("Count"), 5);
    obj->SetAttrValue(QStringLiteral("Big"), qint64(1) << 40);
    obj->SetAttrValue(QStringLiteral("Active"), true);
    obj->SetAttrValue(QStringLiteral("Name"), QStringLiteral("Счёт \"№1\" <a&b>\r\nвторая строка\tтаб"));
    obj->SetAttrValue(QStringLiteral("Ratio"), 0.1);
    obj->SetAttrValue(QStringLiteral("Moment"), TDateTime{45658.75});
    obj->SetAttrValue(QStringLiteral("Money"), TCurrency::FromRaw(123400));
    obj->SetAttrNull(QStringLiteral("Data"), true);
    obj->Lines->Add()->SetAttrValue(QStringLiteral("Caption"), QStringLiteral("первая"));
    obj->Lines->Add()->SetAttrValue(QStringLiteral("Caption"), QStringLiteral("second"));
    obj->Detail->SetAttrValue(QStringLiteral("Flag"), true);
    return obj;
}

} // namespace

TEST(XmlCoatedObjectWriterTest, DocumentFollowsTheStoredLayout)
{
    // Filled in part on purpose. Big and Money are never set and appear as empty tags, while the
    // unset booleans appear as False.
    auto obj = std::make_unique<TAllTypes>();
    obj->SetAttrValue(QStringLiteral("Count"), 5);
    obj->SetAttrValue(QStringLiteral("Name"), QStringLiteral("a\r\nb \"q\" 'x' & <y>"));
    obj->SetAttrNull(QStringLiteral("Data"), true);
    obj->SetAttrValue(QStringLiteral("Ratio"), 1.0);
    obj->SetAttrValue(QStringLiteral("Moment"), TDateTime{0.5});
    obj->Lines->Add()->SetAttrValue(QStringLiteral("Caption"), QStringLiteral("Ж"));
    // An AttrsInfo block names the attribute types and comes right before the object it describes;
    // the two are linked by the same Ref, numbered 1, 2, 3 in order of appearance. Items of a
    // collection carry neither Ref nor RegCode, since the collection's tag has them. The carriage
    // return is written as &#xD; because XML parsers turn a plain CR LF into LF, and quotes stay
    // as they are inside element text.
    const QString expected =
        Decl + QStringLiteral("<Objects>\n"
                              "  <AttrsInfo Ref=\"1\">\n"
                              "    <Count>int</Count>\n"
                              "    <Big>int64</Big>\n"
                              "    <Active>bool</Active>\n"
                              "    <Name>str</Name>\n"
                              "    <Ratio>float</Ratio>\n"
                              "    <Moment>dt</Moment>\n"
                              "    <Money>curr</Money>\n"
                              "    <Data>blob</Data>\n"
                              "    <Lines>collection</Lines>\n"
                              "    <Detail>object</Detail>\n"
                              "  </AttrsInfo>\n"
                              "  <Object Ref=\"1\" RegCode=\"%1\">\n"
                              "    <Count>5</Count>\n"
                              "    <Big></Big>\n"
                              "    <Active>False</Active>\n"
                              "    <Name>a&#xD;\nb \"q\" 'x' &amp; &lt;y&gt;</Name>\n"
                              "    <Ratio>0000000000000080FF3F</Ratio>\n"
                              "    <Moment>0000000000000080FE3F</Moment>\n"
                              "    <Money></Money>\n"
                              "    <Data></Data>\n"
                              "    <AttrsInfo Ref=\"2\">\n"
                              "      <Caption>str</Caption>\n"
                              "    </AttrsInfo>\n"
                              "    <Lines Ref=\"2\" RegCode=\"%2\">\n"
                              "      <Object>\n"
                              "        <Caption>Ж</Caption>\n"
                              "      </Object>\n"
                              "    </Lines>\n"
                              "    <AttrsInfo Ref=\"3\">\n"
                              "      <Flag>bool</Flag>\n"
                              "    </AttrsInfo>\n"
                              "    <Detail Ref=\"3\" RegCode=\"%3\">\n"
                              "      <Flag>False</Flag>\n"
                              "    </Detail>\n"
                              "  </Object>\n"
                              "</Objects>\n")
                         .arg(Code(TAllTypes::StaticClass()), Code(TLine::StaticClass()),
                              Code(TDetail::StaticClass()));
    EXPECT_EQ(ObjectToXmlText(obj.get()), expected);

    // The stream form is the same document in Windows-1251 bytes.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The assistant lives in its own block because the bytes are compared after it is gone;
        // nothing here calls Finish. The buffer is declared outside and outlives it, as the
        // assistant is given its address.
        const auto assistant = std::make_shared<TXmlCoatedObjectWriteAssistant>(&buffer);
        TCoatedObjectWriter(assistant).Write(obj.get());
    }
    EXPECT_EQ(buffer.data(), EncodeWin1251(expected));
    // Ж is the single byte C6 in Windows-1251. This check does not depend on EncodeWin1251, which
    // made the expected bytes in the line above.
    EXPECT_TRUE(buffer.data().contains("<Caption>\xC6</Caption>"));
}

TEST(XmlCoatedObjectWriterTest, EmptyCollectionKeepsItsEndTag)
{
    TAllTypes obj;
    const QString text = ObjectToXmlText(&obj);
    // With no items the start tag still carries Ref and RegCode and is followed at once by the end
    // tag. The next check rules out the short form for the whole document.
    EXPECT_TRUE(text.contains(QStringLiteral("<Lines Ref=\"2\" RegCode=\"%1\"></Lines>").arg(Code(TLine::StaticClass()))))
        << qPrintable(text);
    EXPECT_FALSE(text.contains(QStringLiteral("/>")));
}

TEST(XmlCoatedObjectWriterTest, TextWithoutWindows1251FormIsRefused)
{
    TAllTypes obj;
    // These characters do not exist in Windows-1251. Write itself accepts them, and the failure
    // comes at Finish, when the text has to become bytes. The buffer must stay empty then, so no
    // half document or replacement characters reach the stream.
    obj.SetAttrValue(QStringLiteral("Name"), QStringLiteral("日本"));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    const auto assistant = std::make_shared<TXmlCoatedObjectWriteAssistant>(&buffer);
    TCoatedObjectWriter(assistant).Write(&obj);
    EXPECT_THROW(assistant->Finish(), EKernel);
    EXPECT_TRUE(buffer.data().isEmpty());
}

// ---- Round trips ----

TEST(XmlCoatedObjectRoundTripTest, EveryAttributeTypeComesBack)
{
    const auto source = FilledSample();
    const QString text = ObjectToXmlText(source.get());
    TAllTypes target;
    // With this item in place the two that are read become items 1 and 2, for a total of 3. A
    // reader that cleared the list first would leave 2.
    target.Lines->Add(); // reading appends to existing items
    ASSERT_TRUE(ReadXml(text, &target));
    EXPECT_EQ(target.Count, 5);
    EXPECT_EQ(target.Big, qint64(1) << 40);
    EXPECT_TRUE(target.Active);
    EXPECT_EQ(target.Name, source->Name);
    EXPECT_EQ(target.Ratio, 0.1);
    EXPECT_EQ(target.Moment.Value, 45658.75);
    EXPECT_EQ(target.Money.Raw, 123400);
    EXPECT_TRUE(target.IsAttrNull(QStringLiteral("Data")));
    ASSERT_EQ(target.Lines->Count(), 3);
    EXPECT_EQ(static_cast<TLine *>(target.Lines->GetItem(1))->Caption, QStringLiteral("первая"));
    EXPECT_EQ(static_cast<TLine *>(target.Lines->GetItem(2))->Caption, QStringLiteral("second"));
    EXPECT_TRUE(target.Detail->Flag);

    // Through Windows-1251 bytes as well.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        const auto assistant = std::make_shared<TXmlCoatedObjectWriteAssistant>(&buffer);
        TCoatedObjectWriter(assistant).Write(source.get());
    }
    // Opening again for reading moves the position back to the start; after writing it stands at
    // the end, where there is nothing to read.
    buffer.close();
    buffer.open(QIODevice::ReadOnly);
    TAllTypes fromBytes;
    TCoatedObjectReader reader(std::make_shared<TXmlCoatedObjectReadAssistant>(&buffer));
    ASSERT_TRUE(reader.ReadInto(&fromBytes));
    EXPECT_EQ(fromBytes.Name, source->Name);
    // This target had no line of its own, so the count is the two from the document.
    EXPECT_EQ(fromBytes.Lines->Count(), 2);
}

TEST(XmlCoatedObjectRoundTripTest, NullValuesReadBackAsNull)
{
    TAllTypes source;
    for (const char *name : {"Count", "Big", "Active", "Name", "Ratio", "Moment", "Money", "Data"})
        source.SetAttrNull(QLatin1String(name), true);
    const QString text = ObjectToXmlText(&source);
    EXPECT_TRUE(text.contains(u"<Ratio></Ratio>"));
    // The target starts with values, so a reader that skipped empty tags would leave the old ones
    // in place and fail the checks below.
    auto target = FilledSample();
    ASSERT_TRUE(ReadXml(text, target.get()));
    // Null is checked for the text and the blob. For Count and Money the test asks just for zero,
    // in place of the earlier 5 and 12.34.
    for (const char *name : {"Name", "Data"})
        EXPECT_TRUE(target->IsAttrNull(QLatin1String(name))) << name;
    EXPECT_EQ(target->Count, 0);
    EXPECT_EQ(target->Money.Raw, 0);
}

// ---- Reading ----

TEST(XmlCoatedObjectReaderTest, TypesComeFromTheTargetClassWithoutAttrsInfo)
{
    // Neither the object nor its nested parts have Ref, RegCode or a type list before them, so
    // each value must be parsed by the type its attribute has in TAllTypes. The empty AttrsInfo
    // near the end, with a Ref that nothing uses, must not disturb the read.
    const QString text = QStringLiteral("<Objects><Object><Count>7</Count><Active>true</Active>"
                                        "<Money>A4703D0AD7A370C50240</Money><Ratio>0000000000000080FE3F</Ratio>"
                                        "<Lines><Object><Caption>c</Caption></Object></Lines>"
                                        "<Detail><Flag>1</Flag></Detail><AttrsInfo Ref=\"9\"></AttrsInfo>"
                                        "</Object></Objects>");
    TAllTypes obj;
    ASSERT_TRUE(ReadXml(text, &obj));
    EXPECT_EQ(obj.Count, 7);
    EXPECT_TRUE(obj.Active);
    EXPECT_EQ(obj.Money.Raw, 123400);
    EXPECT_EQ(obj.Ratio, 0.5);
    ASSERT_EQ(obj.Lines->Count(), 1);
    EXPECT_TRUE(obj.Detail->Flag);
}

TEST(XmlCoatedObjectReaderTest, BooleansAcceptAnyCaseAndNumbers)
{
    const struct
    {
        const char *Text;
        bool Expected;
    } cases[] = {{"True", true}, {"true", true}, {"TRUE", true}, {"1", true}, {"-1", true},
                 {"False", false}, {"false", false}, {"0", false}};
    for (const auto &c : cases) {
        TAllTypes obj;
        // Starts from the opposite value, so a text that was silently ignored would be noticed. Of
        // the numbers, -1 counts as true like 1, and 0 as false.
        obj.Active = !c.Expected;
        ASSERT_TRUE(ReadXml(QStringLiteral("<Objects><Object><Active>%1</Active></Object></Objects>")
                                .arg(QLatin1String(c.Text)),
                            &obj))
            << c.Text;
        EXPECT_EQ(obj.Active, c.Expected) << c.Text;
    }
}

TEST(XmlCoatedObjectReaderTest, ForeignClassTakesTheNamesItHasAndSkipsTheRest)
{
    // The document describes a TAllTypes, but attributes are matched by name and not by class.
    // Names that TOther lacks are passed over without making the read fail, and attributes that
    // the document does not mention keep their values.
    const auto source = FilledSample();
    TOther other;
    other.Unrelated = QStringLiteral("keep");
    ASSERT_TRUE(ReadXml(ObjectToXmlText(source.get()), &other));
    EXPECT_EQ(other.Name, source->Name);
    EXPECT_EQ(other.Count, 5);
    EXPECT_EQ(other.Unrelated, QStringLiteral("keep"));
}

TEST(XmlCoatedObjectReaderTest, OnlyTheFirstTopObjectIsRead)
{
    TAllTypes obj;
    // The second object is no error but has no effect; if it were read into the same target, Count
    // would be 2.
    ASSERT_TRUE(ReadXml(QStringLiteral("<Objects><Object><Count>1</Count></Object>"
                                       "<Object><Count>2</Count></Object></Objects>"),
                        &obj));
    EXPECT_EQ(obj.Count, 1);
}

TEST(XmlCoatedObjectReaderTest, EntitiesOfTheStoredFormInAnyCase)
{
    TAllTypes obj;
    // Standard XML knows these entity names in lower case only, so a strict parser would reject
    // &LT; or &QUOT;. Numeric references work in both bases: &#xD; is a carriage return and
    // &#1046; is Ж.
    ASSERT_TRUE(ReadXml(QStringLiteral("<Objects><Object><Name>&LT;&gt;&Amp;&apos;&QUOT;&#xD;&#1046;</Name>"
                                       "</Object></Objects>"),
                        &obj));
    EXPECT_EQ(obj.Name, QStringLiteral("<>&'\"\rЖ"));
}

TEST(XmlCoatedObjectReaderTest, DamagedTextKeepsWhatCameBeforeTheError)
{
    // Each document sets Count to 3 before the damage, so the value shows that earlier attributes
    // are kept. In the case with two Count tags the second value is refused and the 3 stays. An
    // empty Error means that the wording is left open, though some message is still required.
    const struct
    {
        const char *Xml;
        const char *Error; // a part of the error message
    } cases[] = {
        {"<Objects><Object><Count>3</Count><Name>x</Nam></Object></Objects>", ""},
        {"<Objects><Object><Count>3</Count><Name>a&foo;b</Name></Object></Objects>", "Неизвестная сущность \"foo\""},
        {"<Objects><Object><Count>3</Count><Ratio>12</Ratio><Name>x</Name></Object></Objects>",
         "Ошибка при установке атрибута \"Ratio\""},
        {"<Objects><Object><Count>3</Count><Count>5000</Count><Name>x</Name></Object></Objects>",
         "Ошибка при установке атрибута \"Count\""},
        {"<Objects><Object><Count>3</Count><Big>12x</Big><Name>x</Name></Object></Objects>",
         "Ошибка при установке атрибута \"Big\""},
        {"<Objects><Object><Count>3</Count><AttrsInfo Ref=\"2\"><X>int</X><Y>text</Y></AttrsInfo>"
         "<Name>x</Name></Object></Objects>",
         "Неизвестный тип атрибута \"text\" в объекте с тэгом \"Y\""},
        {"<Objects><Object><Count>3</Count><Name RegCode=\"10000\">x</Name></Object></Objects>",
         "Для объекта с тэгом \"Name\" не может быть задан тип класса"},
        {"<Objects><Object><Count>3</Count><Unknown><AttrsInfo Ref=\"5\"></AttrsInfo></Unknown>"
         "<Name>x</Name></Object></Objects>",
         "Неизвестный тип объекта с тэгом \"Unknown\""},
        {"<Objects><Object><Count>3</Count><Name>x", ""},
    };
    for (const auto &c : cases) {
        TAllTypes obj;
        obj.Name = QStringLiteral("before");
        QString error;
        EXPECT_FALSE(ReadXml(QString::fromUtf8(c.Xml), &obj, &error)) << c.Xml;
        EXPECT_EQ(obj.Count, 3) << c.Xml;
        // Picks the cases where Name must be untouched: either it follows the error, or its end
        // tag does not match, as with Nam. A value is thus stored only once its element is
        // properly closed. Cases where the error lies in Name itself, or the text breaks off
        // there, are left out.
        if (QByteArray(c.Xml).contains("<Name>x</Name>") || QByteArray(c.Xml).contains("</Nam>")) {
            EXPECT_EQ(obj.Name, QStringLiteral("before")) << c.Xml;
        }
        EXPECT_FALSE(error.isEmpty()) << c.Xml;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.Error))) << c.Xml << " -> " << qPrintable(error);
    }
}

TEST(XmlCoatedObjectReaderTest, WrongRootOrStrayTextReadNothing)
{
    // Here the read fails before the object gets a value, so Count stays 0. The last two cases, an
    // empty text and a root without objects, must fail as well, but any message will do, even
    // none, because an empty string is contained in each string.
    const struct
    {
        const char *Xml;
        const char *Error;
    } cases[] = {
        {"<Things><Object><Count>3</Count></Object></Things>", "Неверное название тэга Things корневого элемента"},
        {"<Objects>stray<Object><Count>3</Count></Object></Objects>", "Невозможно определить принадлежность данных"},
        {"", ""},
        {"<Objects></Objects>", ""},
    };
    for (const auto &c : cases) {
        TAllTypes obj;
        QString error;
        EXPECT_FALSE(ReadXml(QString::fromUtf8(c.Xml), &obj, &error)) << c.Xml;
        EXPECT_EQ(obj.Count, 0) << c.Xml;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.Error))) << c.Xml << " -> " << qPrintable(error);
    }
}

TEST(XmlCoatedObjectReaderTest, XmlTextToObjectNeverRaises)
{
    TAllTypes obj;
    // The text has a bad second Count and no closing tags, and this call has no error channel in
    // the test. It must swallow the failure and leave the object with the 4 read before it.
    EXPECT_NO_THROW(XmlTextToObject(QStringLiteral("<Objects><Object><Count>4</Count><Count>x</Count>"), &obj));
    EXPECT_EQ(obj.Count, 4);
}

TEST(XmlCoatedObjectReaderTest, ReadNewFindsNoClassInXml)
{
    const auto source = FilledSample();
    TCoatedObjectReader reader(std::make_shared<TXmlCoatedObjectReadAssistant>(ObjectToXmlText(source.get())));
    std::unique_ptr<TCoatedObject> created;
    // ReadNew has to learn the class from the data. The written object tag does carry a RegCode,
    // but the XML reader does not use it to create an object, so the call returns false and leaves
    // the pointer null. XML can be read only into an object the caller supplies.
    EXPECT_FALSE(reader.ReadNew(created));
    EXPECT_EQ(created, nullptr);
}

TEST(XmlCoatedObjectReaderTest, StreamIsWindows1251UnlessTheDocumentSaysOtherwise)
{
    // The first two cases hold the same name in Windows-1251 bytes, with and without a
    // declaration. Without one, Windows-1251 is assumed and not the UTF-8 that XML prescribes. The
    // third case declares UTF-8, and the declaration wins.
    const struct
    {
        QByteArray Bytes;
    } cases[] = {
        {QByteArray("<?xml version=\"1.0\" encoding=\"Windows-1251\"?>\n<Objects><Object><Name>\xC8\xE2\xE0\xED</Name>"
                    "</Object></Objects>\n")},
        {QByteArray("<Objects><Object><Name>\xC8\xE2\xE0\xED</Name></Object></Objects>")},
        {QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Objects><Object><Name>") +
         QStringLiteral("Иван").toUtf8() + QByteArray("</Name></Object></Objects>\n")},
    };
    for (const auto &c : cases) {
        QBuffer buffer;
        // The data must be set before the buffer is opened, as QBuffer ignores setData while it is
        // open.
        buffer.setData(c.Bytes);
        buffer.open(QIODevice::ReadOnly);
        TAllTypes obj;
        TCoatedObjectReader reader(std::make_shared<TXmlCoatedObjectReadAssistant>(&buffer));
        ASSERT_TRUE(reader.ReadInto(&obj)) << c.Bytes.constData();
        EXPECT_EQ(obj.Name, QStringLiteral("Иван"));
    }
}
