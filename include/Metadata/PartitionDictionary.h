// The primer pack of one partition bound to the host's meta-dictionary: which
// label a local tag stands for on reading, which tag a label is written with.
#pragma once

#include "MetaMetadata/Dictionary.h"
#include "Packs/PrimerPack.h"
#include "Platform/Memory.h"
#include "Templates/SharedPtr.h"
#include "Templates/auto_ptr.h"

namespace Velmora {
namespace Types {
class LocalTag;
class UniversalLabel;
} // namespace Types
namespace Metadata {

class PartitionDictionary {
public:
    VELMORA_CLASS_ALLOCATION

    // Shares the dictionary and takes the primer pack out of primer. An empty
    // dictionary pointer or primer throws Exceptions::InvalidValue.
    PartitionDictionary(Templates::SharedPtr<MetaMetadata::Dictionary> dictionary,
                        Templates::auto_ptr<Packs::PrimerPack> primer);
    ~PartitionDictionary();
    PartitionDictionary(const PartitionDictionary&) = delete;
    PartitionDictionary& operator=(const PartitionDictionary&) = delete;

    // The primer's tag for label; Exceptions::LocalTagNotFound when it has none
    // or when the primer gives that tag to another label, or it is 00.00.
    const Types::LocalTag& find(const Types::UniversalLabel& label) const;
    // The label of a tag read from a local set. Throws InvalidLocalTag (00.00),
    // NotFoundInPrimer, LocalTagNotFound or UniversalLabelCollision (strict
    // look-ups of a static tag that the primer redefines).
    const Types::UniversalLabel& find(const Types::LocalTag& tag, bool strict) const;
    // The tag to write label with: the primer's, else the dictionary's static
    // tag, else the next free dynamic tag from 80.00; new pairs go into the
    // primer. Exceptions::InvalidLocalTag "All LocalTags are used" once the
    // dynamic tags are exhausted.
    const Types::LocalTag& findOrGenerate(const Types::UniversalLabel& label);

    Packs::PrimerPack& primer() const;
    Templates::SharedPtr<MetaMetadata::Dictionary> dictionary() const;

private:
    struct Impl;
    Impl* impl_;
};

} // namespace Metadata
} // namespace Velmora
