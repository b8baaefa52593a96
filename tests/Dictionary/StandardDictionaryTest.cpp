// The standard dictionary against the library's class tables.
#include "StandardDictionary.h"

#include <gtest/gtest.h>

using namespace Velmora;

TEST(StandardDictionary, HoldsTheStructuralCryptographicAndDMS1Sets)
{
    const Templates::SharedPtr<MetaMetadata::Dictionary> dictionary = VelmoraDictionary::standardDictionary();
    unsigned sets = 0;
    for (auto i = dictionary->metaMetadataSetBegin(); i != dictionary->metaMetadataSetEnd(); ++i)
        ++sets;
    EXPECT_EQ(66u, sets);
}
