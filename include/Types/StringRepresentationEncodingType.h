// Selector of an identifier's text form.
#pragma once

namespace Velmora {
namespace Types {

enum StringRepresentationEncodingType {
    DOTTED_HEX = 0,  // "06.0e.2b.34..."
    HEXADECIMAL = 1, // "0x060e2b34..."
    OID = 2,         // "1.3.52...."
    RFC4122 = 3,     // "00010203-0405-0607-0809-0a0b0c0d0e0f"
    NATURAL = 4      // the identifier type's own form
};

} // namespace Types
} // namespace Velmora
