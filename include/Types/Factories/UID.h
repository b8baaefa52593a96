// New identifiers: RFC 4122 UUIDs (time based or random) and basic UMIDs.
// With the environment variable deterministic_uids set to "true", both come
// from the framework counter "Velmora_Deterministic_Counter" instead: its
// value in bytes 0 to 3 (least significant first), every other byte 01.
#pragma once

namespace Velmora {
namespace Types {
class UUID;
class UMID32;

namespace Factories {
namespace UID {

enum TimeSnapVersion : unsigned int {
    TIME_SNAP_VERSION_1 = 1, // time based
    TIME_SNAP_VERSION_2 = 2, // not implemented
    TIME_SNAP_VERSION_3 = 3, // not implemented
    TIME_SNAP_VERSION_4 = 4  // random
};

// Byte 10 of the UMID; any byte value may be passed.
enum MaterialType : unsigned int {
    MATERIAL_TYPE_PICTURE = 0x01,
    MATERIAL_TYPE_AUDIO = 0x02,
    MATERIAL_TYPE_DATA = 0x03,
    MATERIAL_TYPE_OTHER = 0x04,
    MATERIAL_TYPE_MIXED_GROUP = 0x0d, // the packages the library creates
    MATERIAL_TYPE_NOT_IDENTIFIED = 0x0f
};

// High nibble of byte 11: how the material number (bytes 16 to 31) is made.
enum MaterialNumberType : unsigned int {
    MNMI_NOT_DEFINED = 0x00, // as MNMI_SMPTE
    MNMI_SMPTE = 0x10,       // time, date, time zone, random bytes, node
    MNMI_UUID = 0x20,        // a UUID of the given time-snap version
    MNMI_MASKED = 0x30,      // not implemented
    MNMI_IEEE1394 = 0x40     // time, date, time zone, node as EUI-64
};

// Low nibble of byte 11: how the instance number (bytes 13 to 15) is made.
enum InstanceNumberType : unsigned int {
    INMI_NOT_DEFINED = 0,         // random
    INMI_LOCAL_REGISTRATION = 1,  // bits 8 to 31 of the number
    INMI_PSEUDO_RANDOM_24 = 2,    // random
    INMI_COPY_NUMBER_RANDOM_16 = 3 // low byte of the number, then random
};

// Version 1 or 4; versions 2 and 3 throw Exceptions::NotImplemented.
UUID generateUUID(TimeSnapVersion version);

// A 32-byte basic UMID. `number` feeds the instance number for instance
// types 1 and 3. MNMI_MASKED, and MNMI_UUID with time-snap version 2 or 3,
// throw Exceptions::NotImplemented.
UMID32 generateBasicUMID(MaterialType materialType, MaterialNumberType materialNumberType,
                         InstanceNumberType instanceNumberType, TimeSnapVersion timeSnapVersion,
                         unsigned int number);

} // namespace UID
} // namespace Factories
} // namespace Types
} // namespace Velmora
