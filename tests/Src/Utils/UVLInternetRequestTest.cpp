// The HTTP client and the service answer format, against local stub servers.
#include "UKObjectAsString.h"
#include "UVLInternetRequest.h"

#include <gtest/gtest.h>

namespace {

TEST(InternetProxyParamsTest, AttributesInStoredOrderSurviveXml)
{
    TInternetProxyParams p;
    const TAttrsInfo &attrs = p.AttrsInfo();
    const QStringList expected{"Mode", "Address", "Port", "UserName", "Password"};
    ASSERT_EQ(attrs.AttrCount(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(attrs.AttrInfo(i)->Name, expected[i]);

    p.SetAttrValue(QStringLiteral("Mode"), qint32(ipmManual));
    p.SetAttrValue(QStringLiteral("Address"), QStringLiteral("proxy.local"));
    p.SetAttrValue(QStringLiteral("Port"), QStringLiteral("3128"));
    p.SetAttrValue(QStringLiteral("UserName"), QStringLiteral("иван"));
    p.SetAttrValue(QStringLiteral("Password"), QStringLiteral("p&<w>"));
    TInternetProxyParams back;
    XmlTextToObject(ObjectToXmlText(&p), &back);
    EXPECT_EQ(back.Mode, ipmManual);
    EXPECT_EQ(back.Address, p.Address);
    EXPECT_EQ(back.Port, p.Port);
    EXPECT_EQ(back.UserName, p.UserName);
    EXPECT_EQ(back.Password, p.Password);
}

} // namespace
