/*
 * Serves reads, skips and seeks from a buffer as if it ended at visible_, a limit that setVisible
 * moves. The methods together keep position_ <= visible_ <= bytes_.size(), and remaining() relies
 * on that to subtract without wrapping round.
 */
#include "GrowingDataSource.h"

#include <algorithm>
#include <cstring>

namespace VelmoraTest {

GrowingDataSource::GrowingDataSource(std::vector<unsigned char> bytes, unsigned long long visible)
    : bytes_(std::move(bytes)), visible_(std::min<unsigned long long>(visible, bytes_.size()))
{
}

void GrowingDataSource::setVisible(unsigned long long visible)
{
    // With the position at 40, a request for 10 leaves 40 bytes visible, so remaining() becomes 0.
    visible_ = std::max(position_, std::min<unsigned long long>(visible, bytes_.size()));
}

unsigned long long GrowingDataSource::read(unsigned char* buffer, unsigned long long howMuch)
{
    const unsigned long long n = std::min(howMuch, remaining());
    if (n != 0)
        std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    return n;
}

unsigned long long GrowingDataSource::skip(unsigned long long howMuch)
{
    const unsigned long long n = std::min(howMuch, remaining());
    position_ += n;
    return n;
}

unsigned long long GrowingDataSource::seek(unsigned long long position)
{
    // A target beyond the visible part stops at its end; the caller learns the real position from
    // the result.
    position_ = std::min(position, visible_);
    return position_;
}

} // namespace VelmoraTest
