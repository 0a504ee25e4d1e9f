#include "UKKernelImages.h"
#include "UKRegistry.h"

#include "../Classes/FinanceTestEnv.h"

#include <gtest/gtest.h>

// Every class the registry describes shows a picture, small and large, under its table name and icon names.
TEST(UVLImagesTest, EveryTableNameHasPictures)
{
    WireRegistryOnce();
    TdmKernelImages &images = GetKernelImages();
    ASSERT_FALSE(GetRegistry().Items().isEmpty());
    for (TRegistryItem *item : GetRegistry().Items()) {
        for (const QString &name : {item->RepositoryName(), item->ObjectSmallIcon, item->ObjectLargeIcon}) {
            if (name.isEmpty())
                continue;
            TStoredImage *image = images.Find(name);
            ASSERT_NE(image, nullptr) << name.toStdString();
            EXPECT_TRUE(image->GetIcon().availableSizes().contains(QSize(16, 16))) << name.toStdString();
            EXPECT_TRUE(image->GetIcon().availableSizes().contains(QSize(32, 32))) << name.toStdString();
        }
    }
}
