/*
 * Defines small coated classes that give the streaming tests something to write and read.
 * TAllTypes is the main subject: it holds plain values, a collection of TLine items and a TDetail
 * sub-object, so one walk over it meets values, collections and nested objects. Published lists
 * the attributes of a class by name, and those names are what the tests set, stream and compare.
 */
#pragma once
// Streamable coated classes of the streaming tests, registered with the
// class-code registry in TestStreamClasses.cpp.

#include "UKAttrInfoTypes.h"
#include "UKCoatedObject.h"

#include "QtPrinters.h"

#include <ostream>


namespace StreamTest {

class TLine : public TCoatedObject
{
    K_COATED(TLine, TCoatedObject)
public:
    QString Caption;
    static void Published(TPublisher<TLine> &p) { p.Field("Caption", &TLine::Caption); }
};

class TLines : public TCoatedCollection
{
    K_COATED_COLLECTION(TLines, TCoatedCollection, TLine)
};

class TDetail : public TCoatedObject
{
    K_COATED(TDetail, TCoatedObject)
public:
    bool Flag = false;
    static void Published(TPublisher<TDetail> &p) { p.Field("Flag", &TDetail::Flag); }
};

// One attribute of every type, a collection and a sub-object.
class TAllTypes : public TCoatedObject
{
    K_COATED(TAllTypes, TCoatedObject)
public:
    qint32 Count = 0;
    qint64 Big = 0;
    bool Active = false;
    QString Name;
    double Ratio = 0;
    TDateTime Moment;
    TCurrency Money;
    QString Data;
    std::unique_ptr<TLines> Lines = std::make_unique<TLines>(this);
    std::unique_ptr<TDetail> Detail = std::make_unique<TDetail>();

    // The order of these calls is the order in which the writer declares and writes the
    // attributes, so the expected event list in UKCoatedObjectStreamerTest.cpp changes with it.
    static void Published(TPublisher<TAllTypes> &p)
    {
        p.Field("Count", &TAllTypes::Count);
        p.Field("Big", &TAllTypes::Big);
        p.Field("Active", &TAllTypes::Active);
        p.Field("Name", &TAllTypes::Name);
        p.Field("Ratio", &TAllTypes::Ratio);
        p.Field("Moment", &TAllTypes::Moment);
        p.Field("Money", &TAllTypes::Money);
        // Data is a QString like Name, so the blob type has to be given explicitly; the writer
        // then declares it as type 7 instead of 3.
        p.Field<pt::TBlob>("Data", &TAllTypes::Data);
        p.Field("Lines", &TAllTypes::Lines);
        p.Field("Detail", &TAllTypes::Detail);
    }
    static void InitAttrInfo(TAttrInfo *info)
    {
        // The cast relies on Count being a qint32 field, described by TIntegerAttrInfo.
        if (info->Name == u"Count") {
            auto *i = static_cast<TIntegerAttrInfo *>(info);
            i->Max = 1000;
            i->Flags = afHasMax;
        }
    }
};

// Shares some attribute names with TAllTypes, and has one read-only.
class TOther : public TCoatedObject
{
    K_COATED(TOther, TCoatedObject)
public:
    QString Name;
    qint32 Count = 0;
    QString Unrelated;
    qint32 Twice() const { return Count * 2; }
    static void Published(TPublisher<TOther> &p)
    {
        p.Field("Name", &TOther::Name);
        p.Field("Count", &TOther::Count);
        p.Field("Unrelated", &TOther::Unrelated);
        p.Property("Big", &TOther::Twice); // same name as in TAllTypes, read-only here
    }
};

} // namespace StreamTest
