// The meta-dictionary the host builds: element types by label, static local
// tags, and set definitions by key. Lookups answer null when there is no entry.
#pragma once

#include "KLV/Key.h"
#include "MetaMetadata/LocalTagMap.h"
#include "MetaMetadata/MetaElement.h"
#include "MetaMetadata/MetaMetadataSet.h"
#include "MetaMetadata/UniversalLabelMap.h"
#include "Platform/Memory.h"
#include "Templates/Containers.h"
#include "Templates/auto_ptr.h"
#include "Types/LocalTag.h"
#include "Types/UniversalLabel.h"

namespace Velmora {
namespace MetaMetadata {

class Dictionary : public LocalTagMap, public UniversalLabelMap {
public:
    VELMORA_CLASS_ALLOCATION

    typedef Templates::map<Types::LocalTag, Types::UniversalLabel> LocalTags;
    typedef Templates::map<Types::UniversalLabel, MetaElement*> MetaElements;
    typedef Templates::map<KLV::Key, MetaMetadataSet> MetaMetadataSets;
    typedef LocalTags::const_iterator LocalTag2ULIterator;
    typedef MetaElements::const_iterator MetaElementIterator;
    typedef MetaMetadataSets::const_iterator MetaMetadataSetIterator;
    typedef Templates::vector<const MetaMetadataSet*> MetaMetadataSetList;
    typedef Templates::vector<const MetaElement*> MetaElementList;

    Dictionary();
    ~Dictionary() override;

    // Binds tag to label and label to tag; other bindings stay.
    void add(const Types::LocalTag& tag, const Types::UniversalLabel& label) override;
    const Types::LocalTag* find(const Types::UniversalLabel& label) const override;
    const Types::UniversalLabel* find(const Types::LocalTag& tag) const override;

    // Takes the element (an empty pointer files a null entry). An element it
    // replaces stays alive until the dictionary is destroyed, since attributes
    // may still refer to it.
    void add(const Types::UniversalLabel& label, Templates::auto_ptr<MetaElement> element) override;
    const MetaElement* findMetaElement(const Types::UniversalLabel& label) const override;

    // Stores a copy of the definition, replacing the one under key.
    virtual void add(const KLV::Key& key, const MetaMetadataSet& set);
    virtual const MetaMetadataSet* find(const KLV::Key& key) const;

    LocalTag2ULIterator localTag2ULBegin() const;
    LocalTag2ULIterator localTag2ULEnd() const;
    MetaElementIterator metaElementBegin() const;
    MetaElementIterator metaElementEnd() const;
    MetaMetadataSetIterator metaMetadataSetBegin() const;
    MetaMetadataSetIterator metaMetadataSetEnd() const;

    // Definitions whose own properties bind name to exactly value, in key order.
    MetaMetadataSetList findMetaMetadataSetProperty(const unsigned short* name,
                                                    const unsigned short* value) const;
    // Definitions with at least one attribute binding name to exactly value,
    // each once, in key order.
    MetaMetadataSetList findMetaMetadataSetWithMetaAtributeProperty(const unsigned short* name,
                                                                    const unsigned short* value) const;
    // Elements binding name to exactly value, in label order.
    MetaElementList findMetaElementProperty(const unsigned short* name, const unsigned short* value) const;

private:
    Dictionary(const Dictionary&) = delete;
    Dictionary& operator=(const Dictionary&) = delete;
    struct Impl;
    Impl* impl_;
};

} // namespace MetaMetadata
} // namespace Velmora
