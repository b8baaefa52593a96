/*
 * Derives a partition's status from its metadata and follows the strong references that link
 * metadata sets. The visitor unwraps batches, arrays and single references until it reaches a
 * strong reference, resolves that by instance UID and appends the set found to the caller's list.
 * The recursive walk repeats this one-level step for every set it reaches, passing the same
 * visited UUIDs along so that a repeated reference ends the walk with an exception.
 */
#include "Metadata/PartitionMetadataUtilities.h"

#include "Metadata/ArrayReferenceElement.h"
#include "Metadata/BatchReferenceElement.h"
#include "Metadata/Element.h"
#include "Metadata/MetadataSet.h"
#include "Metadata/MetadataULs.h"
#include "Metadata/PartitionMetadata.h"
#include "Metadata/ReferenceElement.h"
#include "Exceptions/Exceptions.h"
#include "Platform/Portability.h"
#include "Types/Reference.h"
#include "Types/StrongReference.h"

namespace Velmora {
namespace Metadata {

Packs::PartitionPack::PartitionStatus verifyPartitionMetadataStatus(const PartitionMetadata& metadata, bool closing)
{
    Templates::vector<Element*> incomplete;
    metadata.incompleteElements(incomplete);
    int status = incomplete.empty() ? Packs::PartitionPack::OPEN_COMPLETE : Packs::PartitionPack::OPEN_INCOMPLETE;
    if (closing) {
        Templates::vector<Element*> open;
        metadata.openElements(open);
        // Relies on the enumerator numbering: the value after each OPEN status must be its
        // counterpart for metadata without open elements.
        if (open.empty())
            ++status;
    }
    return static_cast<Packs::PartitionPack::PartitionStatus>(status);
}

StrongRefVisitor::StrongRefVisitor(const PartitionMetadata& metadata, Templates::vector<const MetadataSet*>& children,
                                   Templates::set<Types::UUID>& visited)
    : metadata_(metadata), children_(children), visited_(visited)
{
}

StrongRefVisitor::~StrongRefVisitor() {}

void StrongRefVisitor::visit(const BatchReferenceElement& element)
{
    for (int i = 0; i < element.size(); ++i)
        element.at(static_cast<unsigned int>(i)).accept(static_cast<Types::Visitors::Visitor&>(*this));
}

void StrongRefVisitor::visit(const ArrayReferenceElement& element)
{
    for (int i = 0; i < element.size(); ++i)
        element.at(static_cast<unsigned int>(i)).accept(static_cast<Types::Visitors::Visitor&>(*this));
}

void StrongRefVisitor::visit(const ReferenceElement& element)
{
    if (element.value())
        element.value()->accept(static_cast<Types::Visitors::Visitor&>(*this));
}

void StrongRefVisitor::visit(const Types::StrongReference& reference)
{
    // The look-up changes nothing; the owner interface offers it non-const.
    PartitionMetadata& metadata = const_cast<PartitionMetadata&>(metadata_);
    const Templates::vector<MetadataSet*> found = metadata.find(MetadataULs::instanceUID(), reference);
    // A reference that resolves to nothing is skipped before its UUID is recorded, so repeating it
    // is no error either.
    if (found.empty())
        return;
    // insert() reports false for a UUID already present, so a set shared by two parents is
    // rejected just like a loop. Starting at A with nothing visited, A to B to A records B, then
    // A, and throws on meeting B again.
    if (!visited_.insert(reference.uuid()).second) {
        Templates::wstring message = Platform::stringToWstring("Circular reference for this instanceUID: ");
        message += reference.uuid().toString(Types::DOTTED_HEX);
        VELMORA_THROW(InvalidFormat, message.c_str());
    }
    children_.push_back(found.front());
}

void getChildStrongReferences(const PartitionMetadata& metadata, const MetadataSet& set,
                              Templates::vector<const MetadataSet*>& children, Templates::set<Types::UUID>& visited,
                              bool withInvalid)
{
    StrongRefVisitor visitor(metadata, children, visited);
    for (MetadataSet::const_iterator i = set.begin(); i != set.end(); ++i) {
        if (i->second)
            i->second->accept(static_cast<Visitors::ElementVisitor&>(visitor));
    }
    // Invalid elements are held apart from the set's normal entries, so their children come last.
    if (withInvalid) {
        for (Element* const* i = set.invalidBegin(); i != set.invalidEnd(); ++i)
            (*i)->accept(static_cast<Visitors::ElementVisitor&>(visitor));
    }
}

namespace {

// The children of one set and the next of them to descend into.
struct Frame {
    Templates::vector<const MetadataSet*> children;
    std::size_t next;
};

} // namespace

// The starting set itself is not appended. If A refers to B and C, and B to D, depth-first order
// gives B, D, C; otherwise each set's children are appended together, giving B, C, D. After an
// exception, children keeps what was gathered so far.
void getChildStrongReferencesRecursive(const PartitionMetadata& metadata, const MetadataSet& set,
                                       Templates::vector<const MetadataSet*>& children,
                                       Templates::set<Types::UUID>& visited, bool withInvalid, bool depthFirst)
{
    // An explicit stack: a chain of references from a file may be as long as
    // the file has sets.
    Templates::list<Frame> stack;
    const MetadataSet* current = &set;
    for (;;) {
        if (current) {
            stack.push_back(Frame());
            // Filled in place on the stack, which saves copying the child list.
            Frame& frame = stack.back();
            frame.next = 0;
            getChildStrongReferences(metadata, *current, frame.children, visited, withInvalid);
            if (!depthFirst)
                children.insert(children.end(), frame.children.begin(), frame.children.end());
            current = nullptr;
        }
        if (stack.empty())
            return;
        Frame& top = stack.back();
        // This set's children are all done; popping resumes its parent at the next sibling.
        if (top.next == top.children.size()) {
            stack.pop_back();
            continue;
        }
        // The index moves on before the descent, so the return to this frame does not pick the
        // same child again.
        current = top.children[top.next++];
        if (depthFirst)
            children.push_back(current);
    }
}

} // namespace Metadata
} // namespace Velmora
