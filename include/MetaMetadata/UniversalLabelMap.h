// Element types by label.
#pragma once

#include "MetaMetadata/MetaElement.h"
#include "Templates/auto_ptr.h"
#include "Types/UniversalLabel.h"

namespace Velmora {
namespace MetaMetadata {

class UniversalLabelMap {
public:
    UniversalLabelMap() {}
    UniversalLabelMap(const UniversalLabelMap&) {}
    UniversalLabelMap& operator=(const UniversalLabelMap&) { return *this; }
    virtual ~UniversalLabelMap() {}

    virtual void add(const Types::UniversalLabel& label, Templates::auto_ptr<MetaElement> element) = 0;
    // Null when there is no element for the label.
    virtual const MetaElement* findMetaElement(const Types::UniversalLabel& label) const = 0;
};

} // namespace MetaMetadata
} // namespace Velmora
