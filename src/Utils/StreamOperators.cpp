/*
 * Prints keys, labels, UMIDs and timecodes on narrow streams. Each value's own toString gives wide
 * text, which one shared helper converts and writes.
 */
#include "Utils/StreamOperators.h"

#include "KLV/Key.h"
#include "Platform/Portability.h"
#include "Types/Rational.h"
#include "Types/UMID32.h"
#include "Types/UniversalLabel.h"
#include "Utils/SMPTETimeCode.h"

namespace Velmora {

namespace {

// The converted string is a temporary that lives until the whole expression ends, so the stream
// can still read its c_str().
std::ostream& put(std::ostream& out, const Templates::wstring& text)
{
    return out << Platform::wstringToString(text.c_str()).c_str();
}

} // namespace

std::ostream& KLV::operator<<(std::ostream& out, const Key& key)
{
    return put(out, key.toString(Types::DOTTED_HEX));
}

std::ostream& Types::operator<<(std::ostream& out, const UniversalLabel& label)
{
    return put(out, label.toString(DOTTED_HEX));
}

std::ostream& Types::operator<<(std::ostream& out, const UMID32& umid)
{
    return put(out, umid.toString(DOTTED_HEX));
}

std::ostream& Types::operator<<(std::ostream& out, const Rational& value)
{
    // Nothing is divided, so a zero denominator prints too.
    return out << value.numerator() << '/' << value.denominator();
}

std::ostream& Utils::operator<<(std::ostream& out, const TimeCode& timeCode)
{
    return put(out, timeCode.toString(true, true));
}

} // namespace Velmora
