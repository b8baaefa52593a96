// Text of identifiers, keys, timecodes and rationals on narrow output
// streams. Identifiers and keys print in dotted hexadecimal, timecodes with
// their drop-frame mark and field-phase digit.
#pragma once

#include <ostream>

namespace Velmora {
namespace KLV {
class Key;
std::ostream& operator<<(std::ostream& out, const Key& key);
} // namespace KLV

namespace Types {
class UniversalLabel;
class UMID32;
class Rational;
std::ostream& operator<<(std::ostream& out, const UniversalLabel& label);
std::ostream& operator<<(std::ostream& out, const UMID32& umid);
// numerator "/" denominator, as stored.
std::ostream& operator<<(std::ostream& out, const Rational& value);
} // namespace Types

namespace Utils {
class TimeCode;
std::ostream& operator<<(std::ostream& out, const TimeCode& timeCode);
} // namespace Utils
} // namespace Velmora
