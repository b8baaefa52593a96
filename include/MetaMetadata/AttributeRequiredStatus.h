// Required status of an attribute and its abbreviated name.
#pragma once

namespace Velmora {
namespace MetaMetadata {

class AttributeRequiredStatus {
protected:
    virtual ~AttributeRequiredStatus();

public:
    enum Status : int {
        REQUIRED = 0,         // "Req"
        ENCODER_REQUIRED = 1, // "E/req"
        DECODER_REQUIRED = 2, // "D/req"
        BEST_EFFORT = 3,      // "B.Effort"
        OPTIONAL = 4          // "Opt"
    };

    // The process-wide converter, created on first use.
    static AttributeRequiredStatus& instance();

    AttributeRequiredStatus() {}
    AttributeRequiredStatus(const AttributeRequiredStatus&) {}
    AttributeRequiredStatus& operator=(const AttributeRequiredStatus&) { return *this; }

    // Exact match of the text; throws NotFound for any other text.
    virtual Status status(const unsigned short* text) const = 0;
    // The stored text of a status; throws NotFound for a value outside the table.
    virtual const unsigned short* name(Status status) const = 0;
};

} // namespace MetaMetadata
} // namespace Velmora
