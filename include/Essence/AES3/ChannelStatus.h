// The 24-byte AES3 channel-status block of one audio channel with typed
// access to its fields, and the loader and dumper that move it one C bit per
// sample frame. Bit n of the block is bit (n mod 8), counted from the least
// significant, of byte (n div 8).
#pragma once

#include "Platform/Memory.h"
#include "Templates/Rational.h"

namespace Velmora {
namespace Essence {
namespace AES3 {

typedef unsigned char ChannelStatusDataFormat[24];

class ChannelStatus {
public:
    VELMORA_CLASS_ALLOCATION

    // Each enumeration holds the raw value of its bit field, named or not.
    // Byte 0 bits 2-4.
    enum AudioSignalEmphasis : int {
        EmphasisNotIndicated = 0,
        NoEmphasis = 4,
        Emphasis50_15 = 6,
        EmphasisCCITTJ17 = 7
    };
    // Byte 1 bits 0-3.
    enum ChannelMode : int {
        ModeNotIndicated = 0,
        TwoChannel = 1,
        SingleChannel = 2,
        PrimarySecondary = 3,
        Stereophonic = 4,
        SingleChannelDoubleRate = 7
    };
    // Byte 1 bits 4-7.
    enum UserBitsManagement : int {
        UserBitsNotIndicated = 0,
        UserBits192BitBlock = 1,
        UserBitsAES18 = 2,
        UserBitsUserDefined = 3
    };
    // Byte 2 bits 0-2: 0 and 2 allow words of up to 20 bits, 4 up to 24.
    enum UseOfAuxiliarySampleBits : int {
        MaximumWordLength20 = 0,
        MaximumWordLength20Coordination = 2,
        MaximumWordLength24 = 4
    };

    // A zeroed block.
    ChannelStatus();
    explicit ChannelStatus(const ChannelStatusDataFormat& data);
    ChannelStatus(const ChannelStatus& other);
    ChannelStatus& operator=(const ChannelStatus& other);
    ~ChannelStatus();

    void reset();
    const unsigned char* rawBuffer() const { return data_; }
    unsigned short serializedSize() const { return sizeof(ChannelStatusDataFormat); }
    // Copies the 24 bytes; throws InvalidLength for a buffer of fewer.
    void serializeData(unsigned char* destination, unsigned long long bufferSize) const;

    bool professionalUse() const;
    void professionalUse(bool value);
    bool linearPCM() const;
    void linearPCM(bool value);
    AudioSignalEmphasis audioSignalEmphasis() const;
    void audioSignalEmphasis(AudioSignalEmphasis value);
    bool lockIndication() const;
    void lockIndication(bool value);
    ChannelMode channelMode() const;
    void channelMode(ChannelMode value);
    UserBitsManagement userBitsManagement() const;
    void userBitsManagement(UserBitsManagement value);
    // Keeps the word length where the new maximum can still express it.
    UseOfAuxiliarySampleBits useOfAuxiliarySampleBits() const;
    void useOfAuxiliarySampleBits(UseOfAuxiliarySampleBits value);
    // 16 to 24 bits within the maximum that the auxiliary bits give; 0 when
    // the auxiliary bits give no maximum. A length the code cannot express
    // stores "not indicated", which reads back as the maximum.
    unsigned char sourceWordLength() const;
    void sourceWordLength(unsigned char length);
    // 32000, 44100, 48000, 22050, 24000, 88200, 96000, 176400 or 192000 Hz,
    // each also scaled by 1000/1001. Not indicated reads as 48000. Any other
    // rate throws InvalidValue and changes nothing.
    Templates::Rational<int> samplingFrequency() const;
    void samplingFrequency(const Templates::Rational<int>& rate);
    unsigned char crc() const;
    void crc(unsigned char value);

    bool isSourceWordLenghtLoaded();

private:
    friend class ChannelStatusLoader;

    Templates::Rational<int> samplingFrequencyFromByte0() const;
    Templates::Rational<int> samplingFrequencyFromByte4() const;
    unsigned char field(int byte, int shift, unsigned char mask) const;
    void field(int byte, int shift, unsigned char mask, unsigned char value);

    unsigned char* data_;
};

// Collects the C bits of successive frames, from the first frame marked as
// block start, until 192 are in; then ignores everything until reset.
class ChannelStatusLoader {
public:
    VELMORA_CLASS_ALLOCATION

    // Zeroes the block; status must outlive the loader.
    explicit ChannelStatusLoader(ChannelStatus& status);
    ChannelStatusLoader(const ChannelStatusLoader&) = delete;
    ChannelStatusLoader& operator=(const ChannelStatusLoader&) = delete;

    // Throws InvalidFormat for a block start inside a block being recorded.
    void push(bool framing, bool bit);
    bool isComplete() const { return complete_; }
    void reset();

private:
    void set(unsigned long long index, bool value);

    ChannelStatus& status_;
    int index_;
    bool recording_;
    bool complete_;
};

// Hands out the C bits of a block frame by frame, for ever, marking bit 0 of
// every cycle as block start.
class ChannelStatusDumper {
public:
    VELMORA_CLASS_ALLOCATION

    // status must outlive the dumper.
    explicit ChannelStatusDumper(const ChannelStatus& status);
    ChannelStatusDumper(const ChannelStatusDumper&) = delete;
    ChannelStatusDumper& operator=(const ChannelStatusDumper&) = delete;

    void pop(bool& framing, bool& bit);

private:
    bool get(unsigned long long index) const;
    void reset();

    const ChannelStatus& status_;
    int index_;
    bool blockStart_;
};

} // namespace AES3
} // namespace Essence
} // namespace Velmora
