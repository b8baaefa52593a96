// Work on a whole header metadata: the partition status it allows and the
// walk of the strong-reference tree below a set.
#pragma once

#include "Metadata/Visitors/ElementVisitor.h"
#include "Packs/PartitionPack.h"
#include "Templates/Containers.h"
#include "Types/UUID.h"
#include "Types/Visitors/NullVisitor.h"

namespace Velmora {
namespace Metadata {

class MetadataSet;
class PartitionMetadata;

// Complete when no element is incomplete; closed when closing and no
// element is open.
Packs::PartitionPack::PartitionStatus verifyPartitionMetadataStatus(const PartitionMetadata& metadata, bool closing);

// Appends the sets that set references strongly, in the order of its
// properties (then of its invalid elements, with withInvalid). A reference to
// an identifier already in visited throws Exceptions::InvalidFormat
// "Circular reference for this instanceUID: " and the identifier.
void getChildStrongReferences(const PartitionMetadata& metadata, const MetadataSet& set,
                              Templates::vector<const MetadataSet*>& children, Templates::set<Types::UUID>& visited,
                              bool withInvalid);
// Appends the whole tree below set (set excluded): depth first, each set
// followed by its subtree, or grouped, each set's children together before
// their subtrees. Walks without recursion, however deep the tree.
void getChildStrongReferencesRecursive(const PartitionMetadata& metadata, const MetadataSet& set,
                                       Templates::vector<const MetadataSet*>& children,
                                       Templates::set<Types::UUID>& visited, bool withInvalid, bool depthFirst);

// Appends the target of every strong reference an element holds.
class StrongRefVisitor : public Visitors::NullElementVisitor, public Types::Visitors::NullVisitor {
public:
    StrongRefVisitor(const PartitionMetadata& metadata, Templates::vector<const MetadataSet*>& children,
                     Templates::set<Types::UUID>& visited);
    ~StrongRefVisitor() override;

    using Visitors::NullElementVisitor::visit;
    using Types::Visitors::NullVisitor::visit;
    void visit(const BatchReferenceElement& element) override;
    void visit(const ArrayReferenceElement& element) override;
    void visit(const ReferenceElement& element) override;
    void visit(const Types::StrongReference& reference) override;

private:
    const PartitionMetadata& metadata_;
    Templates::vector<const MetadataSet*>& children_;
    Templates::set<Types::UUID>& visited_;
};

} // namespace Metadata
} // namespace Velmora
